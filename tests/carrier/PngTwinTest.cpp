// A PNG saved back as PNG is its cover's twin: an unchanged picture gives the
// same file, a picture whose samples changed differs only in its image data,
// which is compressed as the cover's was, in a file of the cover's kind.
// The covers (tests/data/png-twins, made by make.sh there) come from two
// common encoders.

#include "carrier/Carrier.h"
#include "carrier/picture/CarrierPicture.h"
#include "carrier/picture/png/PngConvert.h"
#include "carrier/picture/png/PngCover.h"
#include "carrier/picture/png/PngDeflate.h"
#include "carrier/picture/png/PngTwinWriter.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/carrier/support/PngOracle.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::test {
namespace {

using Chunks = std::vector<std::pair<std::string, Bytes>>;

Bytes Cover(const std::string& name)
{
    return ReadFileBytes(std::string(QUILLMERE_PNG_TWINS_DIR) + "/" + name);
}

CarrierPicture Load(const Bytes& png)
{
    CarrierPicture picture;
    const CarrierError error = ReadCarrierPicture(png.data(), png.size(), picture);
    EXPECT_EQ(error, CarrierError::None) << CarrierErrorText(error);
    return picture;
}

Bytes Save(const CarrierPicture& picture, const std::uint8_t* pixels)
{
    Bytes out;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(EncodeCarrierPicture(picture, pixels, CarrierFormat::Png, out, &error)) << CarrierErrorText(error);
    return out;
}

// What embedding does to a buffer: some samples one up or down. A grey
// picture's pixel changes in all three bytes, so that it stays grey.
Bytes Embed(const CarrierPicture& picture, unsigned oneIn, bool keepGrey)
{
    const std::uint8_t* pixels = picture.image.pixels.get();
    Bytes changed(pixels, pixels + picture.image.pixelSize);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i + 2 < changed.size(); i += 3) {
        for (std::size_t c = 0; c < (keepGrey ? 1U : 3U); ++c) {
            state = state * 1103515245U + 12345U;
            if ((state >> 16) % oneIn != 0) {
                continue;
            }
            const std::uint8_t v = changed[i + c];
            const std::uint8_t to = v == 255 ? 254 : (v == 0 ? 1 : ((state >> 8) & 1 ? v + 1 : v - 1));
            if (keepGrey) {
                changed[i] = changed[i + 1] = changed[i + 2] = to;
            } else {
                changed[i + c] = to;
            }
        }
    }
    return changed;
}

Chunks WithoutImageData(const Chunks& chunks)
{
    Chunks out;
    for (const auto& chunk : chunks) {
        if (chunk.first != "IDAT") {
            out.push_back(chunk);
        }
    }
    return out;
}

std::vector<std::size_t> IdatSizes(const Chunks& chunks)
{
    std::vector<std::size_t> sizes;
    for (const auto& chunk : chunks) {
        if (chunk.first == "IDAT") {
            sizes.push_back(chunk.second.size());
        }
    }
    return sizes;
}

std::vector<std::string> Types(const Chunks& chunks)
{
    std::vector<std::string> types;
    for (const auto& chunk : chunks) {
        types.push_back(chunk.first);
    }
    return types;
}

// The file read back holds exactly `pixels` (and the cover's alpha).
void ExpectReadsBack(const Bytes& png, const Bytes& pixels, const CarrierPicture& cover)
{
    const CarrierPicture again = Load(png);
    ASSERT_EQ(again.image.pixelSize, pixels.size());
    EXPECT_EQ(Bytes(again.image.pixels.get(), again.image.pixels.get() + pixels.size()), pixels);
    ASSERT_EQ(again.alpha != nullptr, cover.alpha != nullptr);
    if (cover.alpha) {
        const std::size_t count = pixels.size() / 3;
        EXPECT_EQ(Bytes(again.alpha.get(), again.alpha.get() + count),
                  Bytes(cover.alpha.get(), cover.alpha.get() + count));
    }
}

// A chunk spliced into a file right before the chunk at `offset`.
Bytes InsertChunk(const Bytes& png, std::size_t offset, const std::string& type, const std::string& text)
{
    Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(offset));
    const Bytes chunk = PngChunk(type, Bytes(text.begin(), text.end()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(offset), png.end());
    return out;
}

// `out`, saved from changed samples, is `png` but for its image data: every
// other chunk, the header's kind included, in its place, the same number of
// IDAT chunks of the cover's size (all but the last), the same zlib header,
// and a file within 1 % of the cover's size.
void ExpectTwin(const Bytes& out, const Bytes& png)
{
    const Chunks before = ListPngChunks(png);
    const Chunks after = ListPngChunks(out);
    EXPECT_EQ(Types(after), Types(before));
    EXPECT_EQ(WithoutImageData(after), WithoutImageData(before));
    const std::vector<std::size_t> coverSizes = IdatSizes(before);
    const std::vector<std::size_t> sizes = IdatSizes(after);
    ASSERT_EQ(sizes.size(), coverSizes.size());
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i], coverSizes[i]);
    }
    const std::size_t first = FindPngChunk(out, "IDAT");
    const std::size_t coverFirst = FindPngChunk(png, "IDAT");
    ASSERT_GT(first, 0U);
    EXPECT_EQ(out[first + 8], png[coverFirst + 8]);
    EXPECT_EQ(out[first + 9], png[coverFirst + 9]);
    EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(png.size()), png.size() * 0.01);
}

struct CoverCase
{
    const char* file;
    bool grey;
};

const CoverCase kCovers[] = {
    {"im-rgb.png", false},   {"im-grey.png", true},   {"im-rgba.png", false},
    {"im-rgb16.png", false}, {"im-grey16.png", true}, {"pil-rgb.png", false},
};

TEST(PngTwinTest, UnchangedPicturesComeBackAsTheSameFile)
{
    for (const char* file : {"im-rgb.png", "im-grey.png", "im-rgba.png", "im-rgb16.png", "im-grey16.png",
                             "im-palette.png", "pil-rgb.png"}) {
        const Bytes png = Cover(file);
        const CarrierPicture picture = Load(png);
        EXPECT_EQ(Save(picture, picture.image.pixels.get()), png) << file;

        // Read from the file in pieces rather than from memory: the same.
        CInputFile input;
        ASSERT_EQ(input.OpenRegular(std::string(QUILLMERE_PNG_TWINS_DIR) + "/" + file), CarrierError::None);
        CarrierPicture fromFile;
        ASSERT_EQ(ReadCarrierPicture(input, fromFile), CarrierError::None) << file;
        EXPECT_EQ(Save(fromFile, fromFile.image.pixels.get()), png) << file;
    }
}

// The setting found for each cover compresses the cover's own rows into its
// very stream: a save of changed samples is made the way the cover was.
TEST(PngTwinTest, CompressionOfCommonEncodersIsReproducedExactly)
{
    for (const CoverCase& c : kCovers) {
        const Bytes png = Cover(c.file);
        PngCover cover;
        ASSERT_TRUE(ReadPngCover(png.data(), png.size(), 1 << 20, cover)) << c.file;
        PngDeflateSetting setting;
        std::vector<std::uint8_t> filters;
        ASSERT_EQ(FindPngDeflateSetting(cover, setting, filters), CarrierError::None) << c.file;
        EXPECT_TRUE(setting.exact) << c.file;
        EXPECT_EQ(filters.size(), cover.Height()) << c.file;

        // A cover whose digest does not match is compressed anew, from the
        // same samples: the 8-bit covers come out byte for byte.
        if (cover.BitDepth() == 8) {
            const CarrierPicture picture = Load(png);
            PngPicture twin{picture.image.width, picture.image.height, picture.image.pixels.get(), picture.alpha.get(),
                            nullptr};
            cover.sampleDigest ^= 1;
            twin.cover = &cover;
            Bytes out;
            const auto append = [](void* context, const std::uint8_t* data, std::size_t size) {
                auto* bytes = static_cast<Bytes*>(context);
                bytes->insert(bytes->end(), data, data + size);
                return true;
            };
            ASSERT_EQ(WritePngTwin(twin, append, &out), CarrierError::None) << c.file;
            EXPECT_EQ(out, png) << c.file;
        }
    }
}

TEST(PngTwinTest, ChangedSamplesChangeOnlyTheImageData)
{
    for (const CoverCase& c : kCovers) {
        SCOPED_TRACE(c.file);
        if (std::strstr(c.file, "16") != nullptr) {
            continue; // SixteenBitSamplesAreWrittenBack
        }
        const Bytes png = Cover(c.file);
        const CarrierPicture picture = Load(png);
        const Bytes changed = Embed(picture, 16, c.grey);
        const Bytes out = Save(picture, changed.data());
        ExpectReadsBack(out, changed, picture);

        ExpectTwin(out, png);
    }
}

// Through the carrier: a stealth item hidden in each common encoder's PNG
// gives a twin file from which the item opens.
TEST(PngTwinTest, StealthSaveIsTheCoversTwin)
{
    TempDir dir;
    for (const char* file : {"im-rgb.png", "pil-rgb.png", "im-rgba.png"}) {
        SCOPED_TRACE(file);
        const Bytes png = Cover(file);
        CCarrier carrier;
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.LoadBitmapMemory(png.data(), png.size(), &error)) << CarrierErrorText(error);
        ASSERT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
        ASSERT_TRUE(carrier.AddMessage("twin", "hidden in a file like any other", "twin password",
                                       ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        const std::string path = dir.File("stealth.png");
        ASSERT_TRUE(carrier.SaveBitmapFile(path, CarrierFormat::Png, &error)) << CarrierErrorText(error);
        const Bytes out = ReadFileBytes(path);
        EXPECT_NE(out, png);
        ExpectTwin(out, png);

        CCarrier loaded;
        ASSERT_TRUE(loaded.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(loaded.SetStealthCosts(SEAL_MIN_COSTS));
        UnlockReport report;
        ASSERT_TRUE(loaded.UnlockItems("twin password", UnlockOptions(), report, &error)) << CarrierErrorText(error);
        EXPECT_EQ(report.m_nUnlocked, 1U);
    }
}

// Unknown chunks before and after the image data: one an editor may copy
// whatever it changed, one it may copy only while the image is unchanged.
TEST(PngTwinTest, UnknownChunksFollowTheirCopyBit)
{
    Bytes png = Cover("im-rgb.png");
    png = InsertChunk(png, FindPngChunk(png, "IDAT"), "quIk", "safe before");
    png = InsertChunk(png, FindPngChunk(png, "IDAT"), "quIK", "unsafe before");
    png = InsertChunk(png, FindPngChunk(png, "IEND"), "afTr", "safe after");
    png = InsertChunk(png, FindPngChunk(png, "IEND"), "afTR", "unsafe after");
    const CarrierPicture picture = Load(png);
    EXPECT_EQ(Save(picture, picture.image.pixels.get()), png);

    const Bytes changed = Embed(picture, 16, false);
    Chunks expected = WithoutImageData(ListPngChunks(png));
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const auto& chunk) { return chunk.first == "quIK" || chunk.first == "afTR"; }),
                   expected.end());
    const Bytes out = Save(picture, changed.data());
    EXPECT_EQ(WithoutImageData(ListPngChunks(out)), expected);
    const std::vector<std::string> types = Types(ListPngChunks(out));
    EXPECT_EQ(std::find(types.begin(), types.end(), "quIk") - types.begin(),
              std::find(types.begin(), types.end(), "IDAT") - types.begin() - 1);
    EXPECT_EQ(types[types.size() - 2], "afTr");
}

TEST(PngTwinTest, GreyPictureWithColouredPixelsBecomesRgbWithoutLoss)
{
    const Bytes png = Cover("im-grey.png");
    const CarrierPicture picture = Load(png);
    Bytes changed = Embed(picture, 16, true);
    changed[7 * 3 + 1] ^= 1; // one pixel no longer grey, as a classic item may leave it
    const Bytes out = Save(picture, changed.data());
    ExpectReadsBack(out, changed, picture);
    const Chunks chunks = ListPngChunks(out);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].second[9], 2); // RGB
    // The background follows the new kind: the grey value three times.
    const Bytes coverBackground = ListPngChunks(png)[2].second;
    ASSERT_EQ(ListPngChunks(png)[2].first, "bKGD");
    for (const auto& chunk : chunks) {
        if (chunk.first == "bKGD") {
            EXPECT_EQ(chunk.second, (Bytes{coverBackground[0], coverBackground[1], coverBackground[0],
                                           coverBackground[1], coverBackground[0], coverBackground[1]}));
        }
    }
}

TEST(PngTwinTest, ChangedPaletteBecomesRgbWithoutItsPalette)
{
    const Bytes png = Cover("im-palette.png");
    const CarrierPicture picture = Load(png);
    const Bytes changed = Embed(picture, 16, false);
    const Bytes out = Save(picture, changed.data());
    ExpectReadsBack(out, changed, picture);
    const std::vector<std::string> types = Types(ListPngChunks(out));
    EXPECT_EQ(std::count(types.begin(), types.end(), "PLTE"), 0);
    EXPECT_EQ(ListPngChunks(out)[0].second[9], 2);
}

// A 16-bit picture as the reader gives it with its 16-bit samples (taken
// here from libpng, so that this does not depend on the reader filling them).
CarrierPicture LoadWithSamples16(const Bytes& png, bool grey, OraclePicture& oracle)
{
    CarrierPicture picture = Load(png);
    oracle = DecodeWithLibpng(png);
    EXPECT_TRUE(oracle.ok) << oracle.error;
    picture.samples16.clear();
    for (std::size_t row = 0; row < oracle.height; ++row) {
        const std::size_t y = oracle.height - 1 - row;
        for (std::size_t x = 0; x < oracle.width; ++x) {
            const std::uint16_t* rgba = &oracle.rgba[(y * oracle.width + x) * 4];
            if (grey) {
                picture.samples16.push_back(rgba[0]);
            } else {
                picture.samples16.insert(picture.samples16.end(), {rgba[2], rgba[1], rgba[0]});
            }
        }
    }
    return picture;
}

// The 16-bit sample of channel `channel` (0 red) of buffer pixel `at`.
std::uint16_t Sample16(const OraclePicture& picture, std::size_t at, int channel)
{
    const std::size_t row = picture.height - 1 - at / picture.width;
    return picture.rgba[(row * picture.width + at % picture.width) * 4 + static_cast<std::size_t>(channel)];
}

// 16-bit files are written in 16 bits: samples changed in 16 bits (as
// embedding changes them) as they are, samples changed only in the 8-bit
// buffer (as a classic item changes them) as that byte widened.
TEST(PngTwinTest, SixteenBitSamplesAreWrittenBack)
{
    for (const CoverCase& c : {CoverCase{"im-rgb16.png", false}, CoverCase{"im-grey16.png", true}}) {
        SCOPED_TRACE(c.file);
        const Bytes png = Cover(c.file);
        OraclePicture oracle;
        CarrierPicture picture = LoadWithSamples16(png, c.grey, oracle);
        const std::size_t pixels = std::size_t{oracle.width} * oracle.height;
        const std::size_t perPixel = c.grey ? 1 : 3;
        ASSERT_EQ(picture.samples16.size(), pixels * perPixel);

        // Embedding: low bytes one up or down, the buffer holding the reductions.
        Bytes buffer(picture.image.pixels.get(), picture.image.pixels.get() + pixels * 3);
        for (std::size_t i = 0; i < picture.samples16.size(); i += 16) {
            std::uint16_t& v = picture.samples16[i];
            v = v == 0xFFFF ? 0xFFFE : static_cast<std::uint16_t>(v + 1);
            const std::size_t at = i / perPixel;
            for (std::size_t k = c.grey ? 0 : i % 3; k < (c.grey ? 3 : i % 3 + 1); ++k) {
                buffer[at * 3 + k] = ReducePngSample16(v);
            }
        }
        const Bytes out = Save(picture, buffer.data());
        ExpectTwin(out, png);
        const OraclePicture written = DecodeWithLibpng(out);
        ASSERT_TRUE(written.ok) << written.error;
        for (std::size_t i = 0; i < picture.samples16.size(); ++i) {
            const int channel = c.grey ? 0 : 2 - static_cast<int>(i % 3);
            ASSERT_EQ(Sample16(written, i / perPixel, channel), picture.samples16[i]) << i;
        }

        // A classic change in the buffer alone: that sample becomes the byte widened, the rest stay.
        const std::size_t at = pixels / 2;
        for (std::size_t k = 0; k < 3; ++k) {
            buffer[at * 3 + k] = static_cast<std::uint8_t>(buffer[at * 3 + k] ^ 1);
        }
        const Bytes classic = Save(picture, buffer.data());
        ExpectReadsBack(classic, buffer, picture);
        const OraclePicture again = DecodeWithLibpng(classic);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(Sample16(again, at, 0), buffer[at * 3 + 2] * 257U);
        EXPECT_EQ(Sample16(again, at + 1, 0), Sample16(written, at + 1, 0));
    }
}

// Without its 16-bit samples a 16-bit picture is written in 8 bits, read back exactly.
TEST(PngTwinTest, SixteenBitPictureWithoutSamplesIsWrittenInEightBits)
{
    const Bytes png = Cover("im-rgb16.png");
    CarrierPicture picture = Load(png);
    picture.samples16.clear();
    const Bytes changed = Embed(picture, 16, false);
    const Bytes out = Save(picture, changed.data());
    ExpectReadsBack(out, changed, picture);
    EXPECT_EQ(ListPngChunks(out)[0].second[8], 8);
}

} // namespace
} // namespace quillmere::test
