#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

class HideTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 64, 48)); }

    test::CliResult Hide(std::vector<std::string> extra, const std::string& password = "pw",
                         const std::string& input = {})
    {
        std::vector<std::string> args{"hide", m_dir.File("plain.bmp"), "-o", m_dir.File("out.bmp")};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::CallCli(args, input, Env{{"QUILLMERE_PASSWORD", password}});
    }

    // The items of out.bmp that `password` unlocks, with their contents.
    std::vector<std::pair<HiddenItem, std::string>> Unlocked(const std::string& path, const std::string& password)
    {
        std::vector<std::pair<HiddenItem, std::string>> found;
        CCarrier carrier;
        if (!carrier.LoadBitmapFile(path)) {
            ADD_FAILURE() << path << " does not load";
            return found;
        }
        static_cast<void>(test::UnlockCount(carrier, password));
        for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i) {
            if (carrier.Item(i).m_bUnlocked) {
                std::vector<std::uint8_t> content;
                EXPECT_TRUE(carrier.ReadItemContent(i, content));
                found.emplace_back(carrier.Item(i), std::string(content.begin(), content.end()));
            }
        }
        return found;
    }

    test::CliTempDir m_dir;
};

TEST_F(HideTest, MessageFromEachTextSource)
{
    ASSERT_TRUE(test::WriteText(m_dir.File("text.txt"), std::string("line 1\r\nline 2\0end", 18)));
    struct Case
    {
        std::vector<std::string> options;
        std::string input;
        std::string content;
    };
    const Case cases[] = {
        {{"--message", "subject"}, "", ""},
        {{"--message", "subject", "--text", "typed text"}, "", "typed text"},
        {{"--message", "subject", "--text-file", m_dir.File("text.txt")}, "", std::string("line 1\r\nline 2\0end", 18)},
        {{"--message=subject", "--text-file", "-"}, "from\nstandard input", "from\nstandard input"},
    };
    for (const Case& c : cases) {
        const auto result = Hide(c.options, "pw", c.input);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        const auto items = Unlocked(m_dir.File("out.bmp"), "pw");
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].first.m_strTitle, "subject");
        EXPECT_EQ(items[0].first.m_nFlags & ITEM_KIND_MASK, ITEM_KIND_MESSAGE);
        EXPECT_EQ(items[0].second, c.content);
    }
}

TEST_F(HideTest, FileIsStoredUnderItsNameWithoutFolder)
{
    std::filesystem::create_directory(m_dir.File("folder"));
    const std::string content("file\0content", 12);
    ASSERT_TRUE(test::WriteText(m_dir.File("folder/report.final.txt"), content));
    const auto result = Hide({"--file", m_dir.File("folder/report.final.txt")}, "fifteen bytes!!");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto items = Unlocked(m_dir.File("out.bmp"), "fifteen bytes!!");
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].first.m_strTitle, "report.final.txt");
    EXPECT_EQ(items[0].first.m_nFlags & ITEM_KIND_MASK, ITEM_KIND_FILE);
    EXPECT_EQ(items[0].second, content);
}

TEST_F(HideTest, OutputMayReplaceTheCarrier)
{
    ASSERT_TRUE(test::WritePicture(m_dir.File("c.bmp"), 64, 48));
    for (const char* subject : {"first", "second"}) {
        const auto result =
            test::CallCli({"hide", m_dir.File("c.bmp"), "-o", m_dir.File("c.bmp"), "--message", subject}, {},
                          Env{{"QUILLMERE_PASSWORD", "pw"}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    const auto items = Unlocked(m_dir.File("c.bmp"), "pw");
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].first.m_strTitle, "first");
    EXPECT_EQ(items[1].first.m_strTitle, "second");
}

TEST_F(HideTest, InvalidInputExitsOneWithTheText)
{
    struct Case
    {
        std::vector<std::string> options;
        std::string password;
        std::string text;
    };
    const Case cases[] = {
        {{"--message", ""}, "pw", "Subject CAN'T be empty!"},
        {{"--message", std::string(256, 's')}, "pw", "longer than 255 bytes"},
        {{"--message", "s"}, "", "Password CAN'T be empty!"},
        {{"--message", "s"}, "sixteen bytes!!!", "longer than 15 bytes"},
        {{}, "pw", "either --message SUBJECT or --file PATH"},
        {{"--message", "s", "--file", "x"}, "pw", "either --message SUBJECT or --file PATH"},
        {{"--message", "s", "--text", "a", "--text-file", "b"}, "pw", "not both"},
        {{"--file", "x", "--text", "a"}, "pw", "--message only"},
        {{"--message", "s", "--text-file", "-", "--password-file", "-"}, "pw", "standard input"},
        {{"--message", "s", "--frobnicate"}, "pw", "unknown option '--frobnicate'"},
        {{"--message", "s", "--message", "t"}, "pw", "given twice"},
        {{"--message"}, "pw", "needs a value"},
    };
    for (const Case& c : cases) {
        const auto result = Hide(c.options, c.password);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(c.options);
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
    }
    // Without -o there is nowhere to save.
    const auto noOut =
        test::CallCli({"hide", m_dir.File("plain.bmp"), "--message", "s"}, {}, Env{{"QUILLMERE_PASSWORD", "pw"}});
    EXPECT_EQ(noOut.exitCode, 1);
    EXPECT_NE(noOut.err.find("usage: quillmere-cli hide"), std::string::npos) << noOut.err;
}

TEST_F(HideTest, SubjectAndPasswordAtTheirLimitsAreAccepted)
{
    const auto result = Hide({"--message", std::string(255, 's')}, "123456789012345");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto items = Unlocked(m_dir.File("out.bmp"), "123456789012345");
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].first.m_strTitle, std::string(255, 's'));
}

TEST_F(HideTest, PasswordWithZeroByteIsRefused)
{
    // Read back from an item's key, the password would end at the zero byte.
    ASSERT_TRUE(test::WriteText(m_dir.File("pw.txt"), std::string("ab\0cd\n", 6)));
    const auto result = Hide({"--message", "s", "--password-file", m_dir.File("pw.txt")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("zero byte"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
}

TEST_F(HideTest, UnopenableInputsExitTwo)
{
    std::filesystem::create_directory(m_dir.File("folder"));
    ASSERT_TRUE(test::WriteText(m_dir.File("text.bmp"), "not a picture"));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--file", m_dir.File("missing.txt")}, "File NOT exist or CAN'T be opened!"},
        {{"--file", m_dir.File("folder")}, "File NOT exist or CAN'T be opened!"},
        {{"--message", "s", "--text-file", m_dir.File("missing.txt")}, "File NOT exist or CAN'T be opened!"},
    };
    for (const auto& [options, text] : cases) {
        const auto result = Hide(options);
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(options);
        EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
    }
    for (const char* carrier : {"missing.bmp", "text.bmp"}) {
        const auto result = test::CallCli({"hide", m_dir.File(carrier), "-o", m_dir.File("out.bmp"), "--message", "s"},
                                          {}, Env{{"QUILLMERE_PASSWORD", "pw"}});
        EXPECT_EQ(result.exitCode, 2) << carrier;
        EXPECT_NE(result.err.find("Error Open File!"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }
}

TEST_F(HideTest, NotEnoughSpaceWritesNothing)
{
    // 64 x 48 holds 2284 hidden bytes; 3000 random bytes do not compress.
    std::vector<std::uint8_t> noise(3000);
    std::uint32_t state = 7;
    for (auto& b : noise) {
        state = state * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    ASSERT_TRUE(test::WriteBytes(m_dir.File("noise.bin"), noise));
    ASSERT_TRUE(test::WriteText(m_dir.File("existing.bmp"), "keep me"));
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"out.bmp", {"--file", m_dir.File("noise.bin")}},
        {"existing.bmp", {"--message", "s", "--text-file", m_dir.File("noise.bin")}},
    };
    for (const auto& [out, options] : cases) {
        std::vector<std::string> args{"hide", m_dir.File("plain.bmp"), "-o", m_dir.File(out)};
        args.insert(args.end(), options.begin(), options.end());
        const auto result = test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", "pw"}});
        EXPECT_EQ(result.exitCode, 3) << out;
        EXPECT_EQ(result.err, "quillmere-cli: Not enough carrier free space!\n");
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
    EXPECT_TRUE(test::ReadText(m_dir.File("existing.bmp")) == "keep me");
}

TEST_F(HideTest, UnwritableOutputExitsFiveAndLeavesNothing)
{
    std::filesystem::create_directory(m_dir.File("folder"));
    for (const std::string& out : {m_dir.File("no/such/folder/out.bmp"), m_dir.File("folder")}) {
        const auto result = test::CallCli({"hide", m_dir.File("plain.bmp"), "-o", out, "--message", "s"}, {},
                                          Env{{"QUILLMERE_PASSWORD", "pw"}});
        EXPECT_EQ(result.exitCode, 5) << out;
        EXPECT_NE(result.err.find("Error Saving File!"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("folder")));
}

} // namespace
} // namespace quillmere
