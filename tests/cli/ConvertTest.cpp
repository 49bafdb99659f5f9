// PNG carriers on the command line: convert, and the output format that
// follows the output's name in every command that saves.

#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

class ConvertTest : public ::testing::Test
{
protected:
    test::CliResult Run(const std::vector<std::string>& args, const std::string& password = "pw")
    {
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", password}});
    }

    // What info --json says of the file, as (format, alpha, item count).
    std::string Describe(const std::string& path)
    {
        const auto result = Run({"info", path, "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        if (!parsed) {
            return "unreadable";
        }
        return (*parsed)["format"].text + ((*parsed)["alpha"].boolean ? " alpha " : " opaque ") +
               (*parsed)["item_count"].text;
    }

    std::string Extract(const std::string& path, const std::string& item, const std::string& password = "pw")
    {
        const auto result = Run({"extract", path, "--item", item, "-o", "-"}, password);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    std::string Head(const std::string& path) { return test::ReadText(path).value_or("").substr(0, 8); }

    test::CliTempDir m_dir;
};

// BMP -> PNG -> BMP: the items come through, and the BMP written back is the
// very file that went in.
TEST_F(ConvertTest, ItemsAndPixelsSurviveBothWays)
{
    const std::string bmp = m_dir.File("carrier.bmp");
    ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 80, 60));
    ASSERT_EQ(Run({"hide", m_dir.File("plain.bmp"), "-o", bmp, "--message", "first", "--text", "one"}).exitCode, 0);
    ASSERT_EQ(Run({"hide", bmp, "-o", bmp, "--message", "second", "--text", "two"}, "other").exitCode, 0);

    const std::string png = m_dir.File("carrier.PNG");
    const auto converted = test::CallCli({"convert", bmp, "-o", png});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.out, "");
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(Head(png), kPngSignature);
    EXPECT_EQ(Describe(png), "png opaque 2");
    EXPECT_EQ(Extract(png, "0"), "one");
    EXPECT_EQ(Extract(png, "1", "other"), "two");

    const std::string back = m_dir.File("back.bmp");
    ASSERT_EQ(test::CallCli({"convert", png, "-o", back}).exitCode, 0);
    EXPECT_EQ(test::ReadText(back), test::ReadText(bmp));
}

// A picture that holds no carrier is converted without becoming one.
TEST_F(ConvertTest, PlainPictureStaysPlain)
{
    ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 40, 30));
    ASSERT_EQ(test::CallCli({"convert", m_dir.File("plain.bmp"), "-o", m_dir.File("plain.png")}).exitCode, 0);
    ASSERT_EQ(test::CallCli({"convert", m_dir.File("plain.png"), "-o", m_dir.File("again.bmp")}).exitCode, 0);
    EXPECT_EQ(test::ReadText(m_dir.File("again.bmp")), test::ReadText(m_dir.File("plain.bmp")));
    const auto info = test::CallCli({"info", m_dir.File("plain.png"), "--json"});
    const auto parsed = test::ParseJson(info.out);
    ASSERT_TRUE(parsed.has_value()) << info.out;
    EXPECT_FALSE((*parsed)["digest_valid"].boolean);
}

// Transparency: kept from PNG to PNG, dropped with a warning into BMP, by
// every command that saves.
TEST_F(ConvertTest, TransparencyKeptInPngAndDroppedWithAWarningInBmp)
{
    const std::string clear = m_dir.File("clear.png");
    ASSERT_TRUE(test::WritePngPicture(clear, 48, 32, true));
    ASSERT_EQ(Run({"hide", clear, "-o", clear, "--message", "s", "--text", "kept"}).exitCode, 0);
    EXPECT_EQ(Describe(clear), "png alpha 1");

    const auto toPng = test::CallCli({"convert", clear, "-o", m_dir.File("copy.png")});
    ASSERT_EQ(toPng.exitCode, 0) << toPng.err;
    EXPECT_EQ(toPng.err, "");
    EXPECT_EQ(Describe(m_dir.File("copy.png")), "png alpha 1");

    const std::vector<std::vector<std::string>> toBmp = {
        {"convert", clear, "-o", m_dir.File("flat.bmp")},
        {"hide", clear, "-o", m_dir.File("hidden.bmp"), "--message", "t"},
        {"remove", clear, "--item", "0", "-o", m_dir.File("removed.bmp")},
    };
    for (const auto& args : toBmp) {
        const auto result = Run(args);
        ASSERT_EQ(result.exitCode, 0) << args[0] << ": " << result.err;
        EXPECT_EQ(result.err, "quillmere-cli: warning: " + args[args[0] == "remove" ? 5 : 3] +
                                  ": a BMP file cannot hold transparency; the picture was saved without it\n")
            << args[0];
    }
    EXPECT_EQ(Describe(m_dir.File("flat.bmp")), "bmp opaque 1");
    EXPECT_EQ(Extract(m_dir.File("flat.bmp"), "0"), "kept");
    EXPECT_EQ(Describe(m_dir.File("hidden.bmp")), "bmp opaque 2");
    EXPECT_EQ(Describe(m_dir.File("removed.bmp")), "bmp opaque 0");
}

// hide and remove write what the output's name says, whatever they read.
TEST_F(ConvertTest, SavesFollowTheOutputName)
{
    ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 40, 30));
    ASSERT_EQ(Run({"hide", m_dir.File("plain.bmp"), "-o", m_dir.File("a.Png"), "--message", "s"}).exitCode, 0);
    EXPECT_EQ(Head(m_dir.File("a.Png")), kPngSignature);
    ASSERT_EQ(Run({"hide", m_dir.File("a.Png"), "-o", m_dir.File("b.img"), "--message", "t"}).exitCode, 0);
    EXPECT_EQ(Head(m_dir.File("b.img")).substr(0, 2), "BM");
    ASSERT_EQ(Run({"remove", m_dir.File("b.img"), "--item", "0", "-o", m_dir.File("c.png")}).exitCode, 0);
    EXPECT_EQ(Head(m_dir.File("c.png")), kPngSignature);
    EXPECT_EQ(Describe(m_dir.File("c.png")), "png opaque 1");
    // In place, PNG over PNG.
    ASSERT_EQ(test::CallCli({"convert", m_dir.File("c.png"), "-o", m_dir.File("c.png")}).exitCode, 0);
    EXPECT_EQ(Describe(m_dir.File("c.png")), "png opaque 1");
}

TEST_F(ConvertTest, RefusalsAndUsage)
{
    ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 40, 30));
    ASSERT_TRUE(test::WriteBytes(m_dir.File("photo.png"), {0xFF, 0xD8, 0xFF, 0xDB, 0, 0x43, 0, 1, 2, 3, 4, 5}));
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    } kCases[] = {
        {{"convert", m_dir.File("plain.bmp")}, 1, "no output file given (-o OUT)"},
        {{"convert", m_dir.File("plain.bmp"), "-o", "-"}, 1, "cannot be written to standard output"},
        {{"convert", m_dir.File("plain.bmp"), "-o", m_dir.File("x.png"), "--password-file", "pw"},
         1,
         "--password-file"},
        {{"convert", "-o", m_dir.File("x.png")}, 1, "no carrier file given"},
        {{"convert", m_dir.File("missing.bmp"), "-o", m_dir.File("x.png")}, 2, "the file cannot be opened"},
        {{"convert", m_dir.File("photo.png"), "-o", m_dir.File("x.bmp")}, 2, "file is truncated"},
        {{"convert", m_dir.File("plain.bmp"), "-o", m_dir.File("nowhere/x.png")}, 5, "Error Saving File!"},
    };
    for (const auto& c : kCases) {
        const auto result = test::CallCli(c.args);
        EXPECT_EQ(result.exitCode, c.status) << ::testing::PrintToString(c.args) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(test::ReadText(m_dir.File("x.png")).has_value());
    EXPECT_FALSE(test::ReadText(m_dir.File("x.bmp")).has_value());

    const auto help = test::CallCli({"convert", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: quillmere-cli convert CARRIER -o OUT [--strip-location]\n", 0), 0U) << help.out;
    EXPECT_EQ(help.out.find("--password-file"), std::string::npos) << "convert takes no password";
}

} // namespace
} // namespace quillmere
