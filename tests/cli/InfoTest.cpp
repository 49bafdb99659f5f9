#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

namespace quillmere {
namespace {

using test::JsonValue;

class InfoTest : public ::testing::Test
{
protected:
    // A 64 x 48 carrier (9216 buffer bytes) saved with a message and a file hidden in it.
    void SetUp() override
    {
        ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 64, 48));
        ASSERT_TRUE(test::WriteBytes(m_dir.File("note.txt"), std::vector<std::uint8_t>(300, 'x')));
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapFile(m_dir.File("plain.bmp")));
        m_before = static_cast<std::uint32_t>(std::time(nullptr));
        ASSERT_TRUE(carrier.AddMessage("hello", "a short text", "pw"));
        ASSERT_TRUE(carrier.AddFile(m_dir.File("note.txt"), "other"));
        m_after = static_cast<std::uint32_t>(std::time(nullptr));
        ASSERT_TRUE(carrier.SaveBitmapFile(m_dir.File("carrier.bmp")));
        for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i) {
            m_sizes.push_back(carrier.ItemSize(i));
        }
    }

    test::CliTempDir m_dir;
    std::uint32_t m_before = 0;
    std::uint32_t m_after = 0;
    std::vector<std::uint32_t> m_sizes;
};

TEST_F(InfoTest, JsonDescribesCarrierAndItems)
{
    const auto result = test::CallCli({"info", m_dir.File("carrier.bmp"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto parsed = test::ParseJson(result.out);
    ASSERT_TRUE(parsed.has_value()) << result.out;
    const JsonValue& info = *parsed;
    ASSERT_EQ(info.kind, JsonValue::Kind::Object);

    std::set<std::string> keys;
    for (const auto& member : info.object) {
        keys.insert(member.first);
    }
    EXPECT_EQ(keys,
              (std::set<std::string>{"format", "alpha", "width", "height", "bits_per_pixel", "buffer_size", "data_end",
                                     "item_count", "capacity", "free", "stealth_capacity", "digest_valid", "items"}));
    EXPECT_EQ(info["format"].text, "bmp");
    EXPECT_EQ(info["alpha"].kind, JsonValue::Kind::Bool);
    EXPECT_FALSE(info["alpha"].boolean);
    EXPECT_EQ(info["width"].text, "64");
    EXPECT_EQ(info["height"].text, "48");
    EXPECT_EQ(info["bits_per_pixel"].text, "24");
    EXPECT_EQ(info["buffer_size"].text, "9216");
    EXPECT_EQ(info["capacity"].text, "2284");
    EXPECT_EQ(info["item_count"].text, "2");
    EXPECT_EQ(info["digest_valid"].kind, JsonValue::Kind::Bool);
    EXPECT_TRUE(info["digest_valid"].boolean);

    const JsonValue& items = info["items"];
    ASSERT_EQ(items.kind, JsonValue::Kind::Array);
    ASSERT_EQ(items.array.size(), 2U);
    ASSERT_EQ(m_sizes.size(), 2U);
    double offset = CARRIER_DATA_START;
    const std::uint32_t kinds[] = {ITEM_KIND_MESSAGE, ITEM_KIND_FILE};
    for (std::size_t i = 0; i < 2; ++i) {
        const JsonValue& item = items.array[i];
        EXPECT_EQ(item.object.size(), 4U);
        EXPECT_EQ(item["offset"].number, offset) << "item " << i;
        EXPECT_EQ(item["size"].number, m_sizes[i]) << "item " << i;
        EXPECT_EQ(static_cast<std::uint32_t>(item["flags"].number) & ITEM_KIND_MASK, kinds[i]);
        EXPECT_GE(item["time"].number, m_before);
        EXPECT_LE(item["time"].number, m_after);
        offset += item["size"].number;
    }
    // The 300 repeated bytes are stored compressed.
    EXPECT_NE(static_cast<std::uint32_t>(items.array[1]["flags"].number) & ITEM_CONTENT_COMPRESSED, 0U);
    EXPECT_EQ(info["data_end"].number, offset);
    EXPECT_EQ(info["free"].number, static_cast<double>(static_cast<std::uint32_t>(9216 - offset) / 4));
}

TEST_F(InfoTest, JsonOfPictureWithoutItems)
{
    ASSERT_TRUE(test::WriteIndexedPicture(m_dir.File("indexed.bmp"), 21, 16));
    const auto result = test::CallCli({"info", "--json", m_dir.File("indexed.bmp")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto parsed = test::ParseJson(result.out);
    ASSERT_TRUE(parsed.has_value()) << result.out;
    const JsonValue& info = *parsed;
    EXPECT_EQ(info["bits_per_pixel"].text, "8");
    EXPECT_EQ(info["buffer_size"].text, "1008");
    EXPECT_EQ(info["data_end"].text, "80");
    EXPECT_EQ(info["item_count"].text, "0");
    EXPECT_EQ(info["capacity"].text, "232");
    EXPECT_EQ(info["free"].text, "232");
    EXPECT_FALSE(info["digest_valid"].boolean);
    EXPECT_EQ(info["digest_valid"].kind, JsonValue::Kind::Bool);
    EXPECT_EQ(info["items"].kind, JsonValue::Kind::Array);
    EXPECT_TRUE(info["items"].array.empty());
}

TEST_F(InfoTest, PlainSummary)
{
    const auto result = test::CallCli({"info", m_dir.File("carrier.bmp")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::uint32_t used = (m_sizes[0] + m_sizes[1]) / 4;
    const std::string expected[] = {
        "Format:         BMP\n",
        "Width:          64 pixels\n",
        "Height:         48 pixels\n",
        "Bits per pixel: 24\n",
        "Capacity:       2284 bytes\n",
        "Items:          2\n",
        "Used:           " + std::to_string(used) + " bytes\n",
        "Free:           " + std::to_string(2284 - used) + " bytes\n",
    };
    for (const std::string& line : expected) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "in:\n" << result.out;
    }
    EXPECT_EQ(result.out.find("Alpha:"), std::string::npos) << "a BMP is never transparent";
}

// The same table for PNG carriers: the format, and whether the picture is transparent.
TEST_F(InfoTest, PngCarriersSayFormatAndAlpha)
{
    for (const bool transparent : {false, true}) {
        const std::string path = m_dir.File(transparent ? "clear.PNG" : "opaque.png");
        ASSERT_TRUE(test::WritePngPicture(path, 64, 48, transparent));
        const auto plain = test::CallCli({"info", path});
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        const std::string lines[] = {
            "Format:         PNG\n",
            std::string("Bits per pixel: ") + (transparent ? "32" : "24") + "\n",
            std::string("Alpha:          ") + (transparent ? "yes" : "no") + "\n",
            "Capacity:       2284 bytes\n",
        };
        for (const std::string& line : lines) {
            EXPECT_NE(plain.out.find(line), std::string::npos) << line << "in:\n" << plain.out;
        }
        const auto json = test::CallCli({"info", path, "--json"});
        ASSERT_EQ(json.exitCode, 0) << json.err;
        const auto parsed = test::ParseJson(json.out);
        ASSERT_TRUE(parsed.has_value()) << json.out;
        EXPECT_EQ((*parsed)["format"].text, "png");
        EXPECT_EQ((*parsed)["alpha"].kind, JsonValue::Kind::Bool);
        EXPECT_EQ((*parsed)["alpha"].boolean, transparent);
    }
}

TEST_F(InfoTest, UnreadableFilesFailWithReason)
{
    ASSERT_TRUE(test::WriteIndexedPicture(m_dir.File("rle.bmp"), 16, 16, true));
    ASSERT_TRUE(test::WriteBytes(m_dir.File("text.bmp"), {'h', 'e', 'l', 'l', 'o'}));
    // A JPEG under a PNG's name: read as the JPEG it is (here cut short), whatever its name.
    ASSERT_TRUE(test::WriteBytes(m_dir.File("photo.png"), {0xFF, 0xD8, 0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0}));
    ASSERT_TRUE(test::WriteBytes(m_dir.File("cut.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0}));
    const std::pair<std::string, std::string> cases[] = {
        {m_dir.File("photo.png"), "file is truncated"},
        {m_dir.File("cut.png"), "truncated"},
        {m_dir.File("rle.bmp"), "RLE-compressed BMP is not supported"},
        {m_dir.File("missing.bmp"), "the file cannot be opened"},
        {m_dir.File("text.bmp"), "not a BMP or PNG picture"},
    };
    for (const auto& [path, reason] : cases) {
        for (const char* json : {"", "--json"}) {
            std::vector<std::string> args{"info", path};
            if (*json != '\0') {
                args.emplace_back(json);
            }
            const auto result = test::CallCli(args);
            EXPECT_EQ(result.exitCode, 2) << path;
            EXPECT_EQ(result.out, "") << path;
            EXPECT_NE(result.err.find("Error Open File!"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        }
    }
}

TEST(CliUsageTest, BadCommandLinesExitOne)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"info"}, {"info", "a.bmp", "b.bmp"}, {"info", "--verbose", "a.bmp"}, {"frobnicate", "a.bmp"},
    };
    for (const auto& args : cases) {
        const auto result = test::CallCli(args);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: quillmere-cli"), std::string::npos) << result.err;
    }
}

TEST(CliUsageTest, HelpAndVersionGoToStandardOutput)
{
    for (const char* help : {"--help", "-h"}) {
        const auto result = test::CallCli({help});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("usage: quillmere-cli", 0), 0U) << result.out;
        EXPECT_NE(result.out.find("info CARRIER [--json]"), std::string::npos);
    }
    const auto info = test::CallCli({"info", "--help"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.out.rfind("usage: quillmere-cli info CARRIER [--json]\n", 0), 0U) << info.out;

    const auto version = test::CallCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("quillmere-cli ", 0), 0U) << version.out;
    EXPECT_GT(version.out.size(), std::string("quillmere-cli \n").size());
}

} // namespace
} // namespace quillmere
