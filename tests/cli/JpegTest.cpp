// JPEG pictures on the command line: info, convert between JPEG and the
// lossless formats, items in a JPEG's pixels saved losslessly only, and every
// command refusing a JPEG it cannot read whole.

#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;
using Bytes = std::vector<std::uint8_t>;

std::string CorpusPath(const std::string& name)
{
    return std::string(QUILLMERE_JPEG_DIR) + "/" + name;
}

Bytes FileBytes(const std::string& path)
{
    const std::string text = test::ReadText(path).value_or("");
    return Bytes(text.begin(), text.end());
}

JpegPicture ReadJpegFile(const std::string& path)
{
    const Bytes bytes = FileBytes(path);
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(bytes.data(), bytes.size(), picture), CarrierError::None) << path;
    return picture;
}

class JpegTest : public ::testing::Test
{
protected:
    test::CliResult Run(const std::vector<std::string>& args, const std::string& password = "pw")
    {
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", password}});
    }

    test::CliTempDir m_dir;
};

TEST_F(JpegTest, InfoNamesTheFormatQualityAndCoding)
{
    const auto plain = Run({"info", CorpusPath("q75-420.jpg")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("Format:         JPEG\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("Quality:        75 (estimated from the quantisation tables)\n"), std::string::npos);
    EXPECT_NE(plain.out.find("Progressive:    no\n"), std::string::npos);
    EXPECT_NE(plain.out.find("Bits per pixel: 24\n"), std::string::npos);

    const struct
    {
        const char* name;
        const char* quality;
        bool progressive;
        const char* bits;
    } cases[] = {{"progressive-420.jpg", "80", true, "24"}, {"gray.jpg", "85", false, "8"}};
    for (const auto& c : cases) {
        const auto json = Run({"info", CorpusPath(c.name), "--json"});
        ASSERT_EQ(json.exitCode, 0) << json.err;
        const auto parsed = test::ParseJson(json.out);
        ASSERT_TRUE(parsed.has_value()) << json.out;
        EXPECT_EQ((*parsed)["format"].text, "jpeg");
        EXPECT_EQ((*parsed)["jpeg_quality"].text, c.quality);
        EXPECT_EQ((*parsed)["progressive"].boolean, c.progressive);
        EXPECT_EQ((*parsed)["bits_per_pixel"].text, c.bits);
    }
}

TEST_F(JpegTest, ConvertToJpegKeepsTheFileAndPointsOutItsLocation)
{
    const std::string source = CorpusPath("metadata.jpg"); // its Exif has a GPS directory
    const std::string same = m_dir.File("same.jpg");
    const std::string old = m_dir.File("old.JPEG");
    const std::string nowhere = m_dir.File("nowhere.jpg");
    const auto kept = Run({"convert", source, "-o", same});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.err, "quillmere-cli: note: " + source +
                            " records where it was taken (GPS); --strip-location removes it, which an observer may "
                            "notice\n");
    EXPECT_EQ(test::ReadText(same), test::ReadText(source));
    // Scripts written for the old default still run: everything is kept.
    ASSERT_EQ(Run({"convert", source, "-o", old, "--keep-metadata"}).exitCode, 0);
    EXPECT_EQ(test::ReadText(old), test::ReadText(source));

    const auto stripped = Run({"convert", source, "-o", nowhere, "--strip-location"});
    ASSERT_EQ(stripped.exitCode, 0) << stripped.err;
    EXPECT_EQ(stripped.err, "");
    const JpegPicture original = ReadJpegFile(source);
    const JpegPicture written = ReadJpegFile(nowhere);
    ASSERT_EQ(written.components.size(), original.components.size());
    for (std::size_t i = 0; i < original.components.size(); ++i) {
        EXPECT_TRUE(written.components[i].SameCoefficients(original.components[i]));
    }
    EXPECT_FALSE(JpegRecordsLocation(written));
    const std::string text = test::ReadText(nowhere).value_or("");
    EXPECT_NE(text.find("taken at home"), std::string::npos);
    EXPECT_NE(text.find("Acme"), std::string::npos);
    EXPECT_NE(text.find("ICC_PROFILE"), std::string::npos);
    EXPECT_EQ(text.size(), test::ReadText(source).value_or("").size());

    // Nothing to point out in a photo without a location, nor for a PNG.
    const auto plain = Run({"convert", CorpusPath("q75-420.jpg"), "-o", m_dir.File("plain.jpg")});
    EXPECT_EQ(plain.err, "");
    const auto png = Run({"convert", source, "-o", m_dir.File("pixels.png")});
    EXPECT_EQ(png.err, "");
}

TEST_F(JpegTest, JpegToLosslessGivesDecodedPixelsAndLosslessToJpegIsRefused)
{
    const std::string png = m_dir.File("photo.png");
    ASSERT_EQ(Run({"convert", CorpusPath("q90-440.jpg"), "-o", png}).exitCode, 0);
    EXPECT_EQ(test::ReadText(png).value_or("").substr(1, 3), "PNG");
    const auto info = Run({"info", png, "--json"});
    const auto parsed = test::ParseJson(info.out);
    ASSERT_TRUE(parsed.has_value()) << info.out;
    EXPECT_EQ((*parsed)["format"].text, "png");
    EXPECT_EQ((*parsed)["width"].text, "64");

    const auto refused = Run({"convert", png, "-o", m_dir.File("back.jpg")});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_NE(refused.err.find("a BMP or PNG picture cannot be saved as JPEG"), std::string::npos) << refused.err;
    EXPECT_FALSE(test::ReadText(m_dir.File("back.jpg")).has_value());
}

TEST_F(JpegTest, AJpegTaggedToBeTurnedIsShownAndConvertedUpright)
{
    // 61 x 45 as stored, tagged to be turned a quarter (orientation 6).
    const std::string source = CorpusPath("metadata.jpg");
    const std::string png = m_dir.File("upright.png");
    const std::string bmp = m_dir.File("upright.bmp");
    const std::string jpeg = m_dir.File("same.jpg");
    ASSERT_EQ(Run({"convert", source, "-o", png}).exitCode, 0);
    ASSERT_EQ(Run({"hide", source, "-o", bmp, "--message", "subject", "--text", "upright"}).exitCode, 0);
    ASSERT_EQ(Run({"convert", source, "-o", jpeg}).exitCode, 0);
    for (const std::string& path : {source, png, bmp, jpeg}) {
        const auto info = Run({"info", path, "--json"});
        const auto parsed = test::ParseJson(info.out);
        ASSERT_TRUE(parsed.has_value()) << info.out << info.err;
        EXPECT_EQ((*parsed)["width"].text, "45") << path;
        EXPECT_EQ((*parsed)["height"].text, "61") << path;
    }
    // The JPEG itself keeps its coefficients as stored, and the tag with them.
    const JpegPicture resaved = ReadJpegFile(jpeg);
    EXPECT_EQ(resaved.width, 61u);
    EXPECT_EQ(resaved.height, 45u);
}

TEST_F(JpegTest, ItemsInAJpegAreSavedAsPngOrBmpOnly)
{
    const std::string source = CorpusPath("q75-420.jpg");
    ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 64, 64));
    // Refused before a password is asked or anything hidden.
    const std::vector<std::vector<std::string>> refusals = {
        {"hide", source, "-o", m_dir.File("out.jpg"), "--message", "s", "--text", "t"},
        {"remove", m_dir.File("plain.bmp"), "--item", "0", "-o", m_dir.File("out.JPEG")},
        {"seal", source, "--item", "0", "-o", m_dir.File("out.jpg")},
    };
    for (const auto& args : refusals) {
        const auto refused = test::CallCli(args);
        EXPECT_EQ(refused.exitCode, 1) << args[0];
        EXPECT_NE(refused.err.find("cannot be saved as JPEG, which would change the pixels: save as PNG or BMP"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("no password given"), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(test::ReadText(m_dir.File("out.jpg")).has_value());

    for (const char* name : {"out.png", "out.bmp"}) {
        const std::string out = m_dir.File(name);
        ASSERT_EQ(Run({"hide", source, "-o", out, "--message", "subject", "--text", "in a JPEG"}).exitCode, 0);
        const auto extracted = Run({"extract", out, "--item", "0", "-o", "-"});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
        EXPECT_EQ(extracted.out, "in a JPEG");
    }
}

TEST_F(JpegTest, EveryCommandRefusesAJpegItCannotReadWhole)
{
    const struct
    {
        const char* name;
        const char* reason;
    } files[] = {
        {"truncated.jpg", "file is truncated"},
        {"bad-huffman.jpg", "JPEG file is damaged"},
        {"many-scans.jpg", "too many progressive scans"},
        {"cmyk.jpg", "only greyscale and YCbCr"},
    };
    for (const auto& file : files) {
        const std::string path = CorpusPath(file.name);
        const std::vector<std::vector<std::string>> commands = {
            {"info", path},
            {"list", path},
            {"convert", path, "-o", m_dir.File("x.png")},
            {"hide", path, "-o", m_dir.File("x.png"), "--message", "s"},
        };
        for (const auto& args : commands) {
            const auto result = Run(args);
            EXPECT_EQ(result.exitCode, 2) << file.name << " " << args[0] << ": " << result.err;
            EXPECT_NE(result.err.find(file.reason), std::string::npos) << result.err;
        }
    }
    EXPECT_FALSE(test::ReadText(m_dir.File("x.png")).has_value());
}

} // namespace
} // namespace quillmere
