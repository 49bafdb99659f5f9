#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <gtest/gtest.h>

#include <map>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

class RoundTripTest : public ::testing::Test
{
protected:
    test::CliResult Run(const std::vector<std::string>& args, const std::string& password)
    {
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", password}});
    }

    // Title of each listed item by directory index.
    std::map<std::uint32_t, std::string> List(const std::string& carrier, const std::string& password)
    {
        std::map<std::uint32_t, std::string> titles;
        const auto result = Run({"list", carrier, "--json"}, password);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        EXPECT_TRUE(parsed.has_value()) << result.out;
        if (parsed) {
            for (const auto& item : (*parsed)["items"].array) {
                titles[static_cast<std::uint32_t>(item["index"].number)] = item["title"].text;
            }
        }
        return titles;
    }

    test::CliTempDir m_dir;
};

TEST_F(RoundTripTest, HideListExtractRemoveWithSeveralPasswords)
{
    const std::string carrier = m_dir.File("c.bmp");
    ASSERT_TRUE(test::WritePicture(carrier, 120, 90));
    ASSERT_TRUE(test::WriteText(m_dir.File("one.bin"), std::string(700, '1') + "x"));
    ASSERT_TRUE(test::WriteText(m_dir.File("two.bin"), "two"));
    const struct
    {
        std::vector<std::string> what;
        std::string password;
        std::string content;
    } hidden[] = {
        {{"--message", "m-a", "--text", "text a"}, "alpha", "text a"},
        {{"--file", m_dir.File("one.bin")}, "beta", std::string(700, '1') + "x"},
        {{"--message", "m-b", "--text", ""}, "alpha", ""},
        {{"--file", m_dir.File("two.bin")}, "gamma", "two"},
        {{"--message", "m-c", "--text", "text c"}, "beta", "text c"},
    };
    for (const auto& item : hidden) {
        std::vector<std::string> args{"hide", carrier, "-o", carrier};
        args.insert(args.end(), item.what.begin(), item.what.end());
        ASSERT_EQ(Run(args, item.password).exitCode, 0);
    }
    using Titles = std::map<std::uint32_t, std::string>;
    EXPECT_EQ(List(carrier, "alpha"), (Titles{{0, "m-a"}, {2, "m-b"}}));
    EXPECT_EQ(List(carrier, "beta"), (Titles{{1, "one.bin"}, {4, "m-c"}}));
    EXPECT_EQ(List(carrier, "gamma"), (Titles{{3, "two.bin"}}));
    for (std::uint32_t i = 0; i < std::size(hidden); ++i) {
        const auto out = Run({"extract", carrier, "--item", std::to_string(i), "-o", "-"}, hidden[i].password);
        ASSERT_EQ(out.exitCode, 0) << i << out.err;
        EXPECT_EQ(out.out, hidden[i].content) << i;
    }

    // Removing beta's first item moves the items behind it down one index;
    // every other item still reads back as before.
    const std::string removed = m_dir.File("removed.bmp");
    ASSERT_EQ(Run({"remove", carrier, "--item", "1", "-o", removed}, "beta").exitCode, 0);
    EXPECT_EQ(List(removed, "alpha"), (Titles{{0, "m-a"}, {1, "m-b"}}));
    EXPECT_EQ(List(removed, "beta"), (Titles{{3, "m-c"}}));
    EXPECT_EQ(List(removed, "gamma"), (Titles{{2, "two.bin"}}));
    EXPECT_EQ(Run({"extract", removed, "--item", "2", "-o", "-"}, "gamma").out, "two");
    EXPECT_EQ(Run({"extract", removed, "--item", "3", "-o", "-"}, "beta").out, "text c");
    // The source carrier is unchanged.
    EXPECT_EQ(List(carrier, "beta"), (Titles{{1, "one.bin"}, {4, "m-c"}}));

    // In place, down to an empty carrier.
    for (const auto& [index, password] : std::vector<std::pair<std::string, std::string>>{
             {"3", "beta"}, {"0", "alpha"}, {"0", "alpha"}, {"0", "gamma"}}) {
        const auto result = Run({"remove", removed, "--item", index, "-o", removed}, password);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    const auto info = test::CallCli({"info", removed, "--json"});
    const auto parsed = test::ParseJson(info.out);
    ASSERT_TRUE(parsed.has_value()) << info.out;
    EXPECT_EQ((*parsed)["item_count"].text, "0");
    EXPECT_EQ((*parsed)["data_end"].text, "80");
}

TEST_F(RoundTripTest, RemoveRefusals)
{
    const std::string carrier = m_dir.File("c.bmp");
    ASSERT_TRUE(test::WritePicture(carrier, 64, 48));
    ASSERT_EQ(Run({"hide", carrier, "-o", carrier, "--message", "s"}, "pw").exitCode, 0);
    const auto before = test::ReadText(carrier);

    const auto otherPassword = Run({"remove", carrier, "--item", "0", "-o", carrier}, "nope");
    EXPECT_EQ(otherPassword.exitCode, 4);
    EXPECT_NE(otherPassword.err.find("no item 0 unlocked by this password"), std::string::npos);
    EXPECT_EQ(Run({"remove", carrier, "--item", "1", "-o", carrier}, "pw").exitCode, 4);

    const std::vector<std::string> usage[] = {
        {"remove", carrier, "--item", "0"},
        {"remove", carrier, "-o", carrier},
        {"remove", carrier, "--item", "zero", "-o", carrier},
        {"remove", "--item", "0", "-o", carrier},
    };
    for (const auto& args : usage) {
        const auto result = Run(args, "pw");
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args);
        EXPECT_NE(result.err.find("usage: quillmere-cli remove"), std::string::npos) << result.err;
    }
    const auto unwritable = Run({"remove", carrier, "--item", "0", "-o", m_dir.File("none/c.bmp")}, "pw");
    EXPECT_EQ(unwritable.exitCode, 5);
    EXPECT_NE(unwritable.err.find("Error Saving File!"), std::string::npos) << unwritable.err;
    EXPECT_EQ(Run({"remove", m_dir.File("none.bmp"), "--item", "0", "-o", carrier}, "pw").exitCode, 2);
    EXPECT_EQ(test::ReadText(carrier), before);
}

TEST(CliHelpTest, EveryCommandHasItsUsage)
{
    const auto overview = test::CallCli({"--help"});
    ASSERT_EQ(overview.exitCode, 0);
    for (const char* command : {"extract", "hide", "info", "list", "remove"}) {
        EXPECT_NE(overview.out.find(std::string("  ") + command + ' '), std::string::npos) << command;
        const auto help = test::CallCli({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("usage: quillmere-cli ") + command + ' ', 0), 0U) << help.out;
    }
}

} // namespace
} // namespace quillmere
