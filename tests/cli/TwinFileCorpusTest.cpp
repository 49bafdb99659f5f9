// Covers as several encoders write them (tests/data/twins): a save that
// changes nothing, or only the samples a stealth item changes, gives back the
// cover's file with those samples changed and every other part as it was, in
// its place. Where the cover's compressed data came from libjpeg-turbo or
// from libpng at its defaults, or is not compressed, an unchanged picture
// comes back byte for byte.

#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/common/FileStructure.h"
#include "tests/common/SampleDifferences.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kPassword = "twin corpus password";
const std::string kText = "met at the old bridge";

enum class Kind
{
    Jpeg,
    Png,
    Bmp,
};

struct Cover
{
    const char* file;
    Kind kind;
    // Whether a save of the unchanged picture must give the very bytes: the
    // encoder's output can be made again (libjpeg-turbo's entropy coding of
    // the same coefficients with the same tables, libpng's defaults, an
    // uncompressed BMP).
    bool sameBytesOnConvert;
    // Huffman tables made for the cover's own coefficients: changed
    // coefficients may need other ones.
    bool tablesOptimised;
    bool stealthRefused; // a palette: no sample can change by one step
};

const Cover kCovers[] = {
    {"cjpeg-baseline.jpg", Kind::Jpeg, true, false, false},
    {"cjpeg-progressive.jpg", Kind::Jpeg, true, true, false},
    {"cjpeg-restart.jpg", Kind::Jpeg, true, false, false},
    {"cjpeg-optimize.jpg", Kind::Jpeg, true, true, false},
    {"pillow-exif.jpg", Kind::Jpeg, true, false, false},
    {"phone-mpf.jpg", Kind::Jpeg, true, false, false},
    {"imagemagick.png", Kind::Png, false, false, false},
    {"pillow.png", Kind::Png, false, false, false},
    {"grey.png", Kind::Png, true, false, false},
    {"grey-alpha.png", Kind::Png, false, false, false},
    {"rgb16.png", Kind::Png, false, false, false},
    {"palette.png", Kind::Png, false, false, true},
    {"v5.bmp", Kind::Bmp, true, false, false},
};

void PrintTo(const Cover& cover, std::ostream* out)
{
    *out << cover.file;
}

std::string TestName(const ::testing::TestParamInfo<Cover>& info)
{
    std::string name = info.param.file;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

std::vector<std::uint8_t> Bytes(const std::string& path)
{
    auto bytes = test::ReadFileBytes(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

// A PNG's bit depth and colour type, from IHDR.
std::pair<int, int> PngDepthAndType(const std::vector<std::uint8_t>& png)
{
    return png.size() < 26 ? std::pair<int, int>{-1, -1} : std::pair<int, int>{png[24], png[25]};
}

class TwinFileCorpusTest : public ::testing::TestWithParam<Cover>
{
protected:
    std::string CoverPath() const { return std::string(QUILLMERE_TWINS_DIR) + "/" + GetParam().file; }

    std::size_t Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        std::string why;
        const auto count = GetParam().kind == Kind::Jpeg ? test::CountDifferentCoefficients(a, b, &why)
                                                         : test::CountDifferentSamples(a, b, &why);
        EXPECT_TRUE(count.has_value()) << why;
        return count.value_or(0);
    }

    test::CliTempDir m_dir;
};

// convert to the cover's own format: no sample changes, and every part of
// the file comes back; the compressed data byte for byte where the encoder's
// output can be made again, else in the same parts.
TEST_P(TwinFileCorpusTest, ConvertToTheSameFormatKeepsTheFile)
{
    const Cover& cover = GetParam();
    const std::string out = m_dir.File(cover.file);
    const auto result = test::CallCli({"convert", CoverPath(), "-o", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto before = Bytes(CoverPath());
    const auto after = Bytes(out);
    const test::FileStructure a = test::ListFileStructure(before);
    const test::FileStructure b = test::ListFileStructure(after);
    ASSERT_EQ(a.error, "") << test::PrintStructure(a);
    EXPECT_EQ(Differences(before, after), 0u);
    if (cover.sameBytesOnConvert) {
        EXPECT_EQ(test::CompareStructure(a, b), "") << test::PrintStructure(b);
        EXPECT_TRUE(before == after) << "the parts match but the bytes do not";
    } else {
        EXPECT_EQ(test::CompareStructure(a, b, {true, {}}), "") << test::PrintStructure(b);
    }
}

// hide --stealth: the item reads back, and only the image data differs from
// the cover (for a PNG the IDAT chunks keep their count and sizes but the
// last; Huffman tables only where the cover's were optimised).
TEST_P(TwinFileCorpusTest, StealthChangesOnlyTheImageData)
{
    const Cover& cover = GetParam();
    const std::string out = m_dir.File(cover.file);
    if (cover.stealthRefused) {
        // Refused for the palette before any password is asked for: without
        // one, a tool that asked would fail for want of it instead.
        const auto refused = test::CallCli({"hide", CoverPath(), "-o", out, "--message", "n", "--stealth"});
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_NE(refused.err.find("palette"), std::string::npos) << refused.err;
        const std::string reason = refused.err.substr(0, refused.err.find('\n'));
        EXPECT_EQ(reason.find("password"), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    const auto hidden =
        test::CallCli({"hide", CoverPath(), "-o", out, "--message", "note", "--text", kText, "--stealth"}, {},
                      Env{{"QUILLMERE_PASSWORD", kPassword}});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    const auto extracted =
        test::CallCli({"extract", out, "--item", "0", "-o", "-"}, {}, Env{{"QUILLMERE_PASSWORD", kPassword}});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(extracted.out, kText);

    const auto before = Bytes(CoverPath());
    const auto after = Bytes(out);
    const test::FileStructure a = test::ListFileStructure(before);
    const test::FileStructure b = test::ListFileStructure(after);
    ASSERT_EQ(a.error, "") << test::PrintStructure(a);
    test::CompareRules rules{true, {}};
    if (cover.tablesOptimised) {
        rules.mayDiffer.push_back("DHT");
    }
    const bool multiPicture = !test::PartLengths(a, "APP2 MPF").empty();
    if (multiPicture) {
        // Its offsets to the pictures after the first follow the first one's new length.
        rules.mayDiffer.push_back("APP2 MPF");
    }
    EXPECT_EQ(test::CompareStructure(a, b, rules), "") << test::PrintStructure(b);
    if (multiPicture) {
        EXPECT_EQ(test::PartLengths(b, "APP2 MPF"), test::PartLengths(a, "APP2 MPF"));
    }

    if (cover.kind == Kind::Png) {
        auto idatBefore = test::PartLengths(a, "IDAT");
        auto idatAfter = test::PartLengths(b, "IDAT");
        ASSERT_FALSE(idatBefore.empty());
        ASSERT_EQ(idatAfter.size(), idatBefore.size());
        idatBefore.pop_back();
        idatAfter.pop_back();
        EXPECT_EQ(idatAfter, idatBefore);
        EXPECT_EQ(PngDepthAndType(after), PngDepthAndType(before)) << "bit depth and colour type";
    }
    // The 16-bit picture's changes may lie below what 8-bit samples show.
    if (std::string(cover.file) != "rgb16.png") {
        EXPECT_GT(Differences(before, after), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Covers, TwinFileCorpusTest, ::testing::ValuesIn(kCovers), TestName);

} // namespace
} // namespace quillmere
