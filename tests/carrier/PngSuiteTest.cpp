// Every file of the public PNG test corpus is either decoded to the pixels
// libpng gives (with the 16-to-8-bit rule applied here, independently) or
// refused with the expected reason; every decoded one survives a write and a
// second read unchanged, keeping its colour chunks and nothing else.
#include "carrier/picture/png/PngReader.h"
#include "carrier/picture/png/PngWriter.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/carrier/support/PngOracle.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using E = CarrierError;

const fs::path kSuite = fs::path(QUILLMERE_PNGSUITE_DIR) / "png";

// The corrupted files and why each is refused; every other file is valid.
const std::map<std::string, CarrierError> kRefused = {
    {"xc1n0g08.png", E::PngBadHeader}, // colour type 1
    {"xc9n2c08.png", E::PngBadHeader}, // colour type 9
    {"xcrn0g04.png", E::NotPng},       // signature with its line ends rewritten
    {"xcsn0g01.png", E::PngChecksum},  // IDAT CRC
    {"xd0n2c08.png", E::PngBadHeader}, // bit depth 0
    {"xd3n2c08.png", E::PngBadHeader}, // bit depth 3
    {"xd9n2c08.png", E::PngBadHeader}, // bit depth 99
    {"xdtn0g01.png", E::PngDamaged},   // no IDAT at all
    {"xhdn0g08.png", E::PngChecksum},  // IHDR CRC
    {"xlfn0g04.png", E::NotPng},       // signature with its line feeds rewritten
    {"xs1n0g01.png", E::NotPng},       // signature byte 1
    {"xs2n0g01.png", E::NotPng},       // signature byte 2
    {"xs4n0g01.png", E::NotPng},       // signature byte 4
    {"xs7n0g01.png", E::NotPng},       // signature byte 7
};

std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kSuite, ec)) {
        if (entry.path().extension() == ".png") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::uint8_t Rule16To8(std::uint16_t v)
{
    return static_cast<std::uint8_t>(std::lround(v * 255.0 / 65535.0));
}

// The corpus is part of the repository: a missing one is a failure, never a skip.
TEST(PngSuite, CorpusIsPresentAndEveryCorruptFileIsListed)
{
    ASSERT_TRUE(fs::is_directory(kSuite)) << "no PNG corpus at " << kSuite;
    const std::vector<std::string> names = SuiteFiles();
    for (const auto& [name, error] : kRefused) {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << "missing from the corpus: " << name;
    }
    for (const std::string& name : names) {
        if (name[0] == 'x') {
            EXPECT_EQ(kRefused.count(name), 1U) << "corrupt file without an expected error: " << name;
        }
    }
    // A few of each kind, so that a half-copied corpus is noticed.
    for (const char* name : {"basn0g01.png", "basi6a16.png", "tbbn3p08.png", "s40i3p04.png", "z09n2c08.png"}) {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << "missing from the corpus: " << name;
    }
}

class PngSuiteFile : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        m_bytes = test::ReadFileBytes((kSuite / GetParam()).string());
        ASSERT_FALSE(m_bytes.empty()) << "cannot read " << GetParam();
    }

    Bytes m_bytes;
};

TEST_P(PngSuiteFile, DecodesLikeLibpngOrIsRefused)
{
    PngImage image;
    const CarrierError error = ReadPng(m_bytes.data(), m_bytes.size(), image);
    const auto refused = kRefused.find(GetParam());
    if (refused != kRefused.end()) {
        EXPECT_EQ(error, refused->second);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_FALSE(test::DecodeWithLibpng(m_bytes).ok) << "libpng takes a file the table calls corrupt";
        return;
    }
    const test::OraclePicture oracle = test::DecodeWithLibpng(m_bytes);
    ASSERT_TRUE(oracle.ok) << oracle.error;
    // Valid pictures below 16 x 16 (the size tests, some chunk tests) are
    // refused as carriers; their pixels are checked all the same.
    if (oracle.width < 16 || oracle.height < 16) {
        EXPECT_EQ(error, E::TooSmall);
        PngLimits anySize;
        anySize.minSide = 1;
        ASSERT_EQ(ReadPng(m_bytes.data(), m_bytes.size(), image, anySize), E::None);
    } else {
        ASSERT_EQ(error, E::None);
    }
    ASSERT_EQ(static_cast<std::uint32_t>(image.width), oracle.width);
    ASSERT_EQ(static_cast<std::uint32_t>(image.height), oracle.height);
    EXPECT_EQ(image.fileBitDepth, oracle.bitDepth);
    EXPECT_EQ(static_cast<int>(image.fileColorType), oracle.colorType);
    EXPECT_EQ(image.fileInterlaced, oracle.interlaced);
    EXPECT_EQ(image.pixelSize, oracle.width * oracle.height * 3);
    ASSERT_EQ(image.alpha != nullptr, oracle.hasAlpha);

    std::size_t mismatches = 0;
    for (std::uint32_t y = 0; y < oracle.height && mismatches < 5; ++y) {
        const std::size_t bufferRow = oracle.height - 1 - y; // the buffer is bottom-up
        for (std::uint32_t x = 0; x < oracle.width && mismatches < 5; ++x) {
            const std::uint16_t* want = oracle.rgba.data() + (std::size_t{y} * oracle.width + x) * 4;
            const std::size_t at = bufferRow * oracle.width + x;
            const std::uint8_t* got = image.pixels.get() + at * 3;
            const bool same = got[0] == Rule16To8(want[2]) && got[1] == Rule16To8(want[1]) &&
                              got[2] == Rule16To8(want[0]) &&
                              (image.alpha == nullptr || image.alpha[at] == Rule16To8(want[3]));
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs from libpng's";
            }
        }
    }
}

// The chunks that describe a picture apart from its samples: a save keeps
// them, in their order, whatever it did to the pixels.
const std::set<std::string> kKept = {"sRGB", "gAMA", "cHRM", "iCCP", "pHYs", "tEXt", "zTXt", "iTXt", "tIME"};

std::vector<std::pair<std::string, Bytes>> KeptChunks(const Bytes& png)
{
    std::vector<std::pair<std::string, Bytes>> kept;
    for (const auto& chunk : test::ListPngChunks(png)) {
        if (kKept.count(chunk.first) != 0) {
            kept.push_back(chunk);
        }
    }
    return kept;
}

// Written back unchanged, each file is itself again; with one pixel
// changed (staying grey, or not), it reads back as exactly the new pixels
// and the old transparency, with the descriptive chunks as they were.
TEST_P(PngSuiteFile, WritesBackTheSameFileOrTheChangedPixels)
{
    PngLimits anySize;
    anySize.minSide = 1;
    PngImage image;
    if (ReadPng(m_bytes.data(), m_bytes.size(), image, anySize) != E::None) {
        ASSERT_EQ(kRefused.count(GetParam()), 1U);
        return;
    }
    Bytes written;
    ASSERT_EQ(EncodePng(PngPictureOf(image), written), E::None);
    EXPECT_EQ(written, m_bytes);

    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey change" : "colour change");
        Bytes changed(image.pixels.get(), image.pixels.get() + image.pixelSize);
        changed[0] ^= 1;
        if (grey) {
            changed[1] = changed[2] = changed[0];
        }
        PngPicture picture = PngPictureOf(image);
        picture.pixels = changed.data();
        ASSERT_EQ(EncodePng(picture, written), E::None);
        PngImage again;
        ASSERT_EQ(ReadPng(written.data(), written.size(), again, anySize), E::None);
        EXPECT_EQ(again.width, image.width);
        EXPECT_EQ(again.height, image.height);
        ASSERT_EQ(again.pixelSize, image.pixelSize);
        EXPECT_TRUE(std::equal(changed.begin(), changed.end(), again.pixels.get()));
        ASSERT_EQ(again.alpha != nullptr, image.alpha != nullptr);
        if (image.alpha) {
            const std::size_t count = image.pixelSize / 3;
            EXPECT_TRUE(std::equal(image.alpha.get(), image.alpha.get() + count, again.alpha.get()));
        }
        EXPECT_EQ(KeptChunks(written), KeptChunks(m_bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, PngSuiteFile, ::testing::ValuesIn(SuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& file) {
                             return file.param.substr(0, file.param.size() - 4);
                         });

} // namespace
} // namespace quillmere
