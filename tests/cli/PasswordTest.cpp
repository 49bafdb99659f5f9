#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/CliTerminal.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <csignal>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

class PasswordTest : public ::testing::Test
{
protected:
    // One message hidden under "right".
    void SetUp() override
    {
        ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 64, 48));
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapFile(m_dir.File("plain.bmp")));
        ASSERT_TRUE(carrier.AddMessage("subject", "the text", "right"));
        ASSERT_TRUE(carrier.SaveBitmapFile(m_dir.File("carrier.bmp")));
    }

    // Whether the password that reaches the tool unlocks the message.
    static bool Unlocked(const test::CliResult& result) { return result.exitCode == 0 && result.out == "the text"; }

    test::CliResult Extract(const std::vector<std::string>& extra, const std::string& input = {}, const Env& env = {},
                            const test::CliRunOptions& options = {})
    {
        std::vector<std::string> args{"extract", m_dir.File("carrier.bmp"), "--item", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::CallCli(args, input, env, options);
    }

    test::CliTempDir m_dir;
};

TEST_F(PasswordTest, FirstLineOfThePasswordFile)
{
    const std::pair<std::string, bool> cases[] = {
        {"right", true},          {"right\n", true},        {"right\r\n", true},
        {"right\nwrong\n", true}, {"right\r\nwrong", true}, {"right \n", false},
        {"\nright\n", false},     {"Right\n", false},       {"right\r\r\n", false},
    };
    for (const auto& [content, unlocks] : cases) {
        ASSERT_TRUE(test::WriteText(m_dir.File("pw.txt"), content));
        const auto result = Extract({"--password-file", m_dir.File("pw.txt")});
        EXPECT_EQ(Unlocked(result), unlocks) << ::testing::PrintToString(content) << result.err;
        if (!unlocks) {
            EXPECT_EQ(result.exitCode, 4);
        }
    }
}

TEST_F(PasswordTest, StandardInputEnvironmentAndTheirOrder)
{
    EXPECT_TRUE(Unlocked(Extract({"--password-file", "-"}, "right\nignored")));
    EXPECT_TRUE(Unlocked(Extract({"--password-file=-"}, "right")));
    EXPECT_TRUE(Unlocked(Extract({}, {}, Env{{"QUILLMERE_PASSWORD", "right"}})));
    // The file comes first, the environment after it.
    ASSERT_TRUE(test::WriteText(m_dir.File("pw.txt"), "right\n"));
    EXPECT_TRUE(Unlocked(Extract({"--password-file", m_dir.File("pw.txt")}, {}, Env{{"QUILLMERE_PASSWORD", "no"}})));
    EXPECT_FALSE(Unlocked(Extract({"--password-file", "-"}, "no\n", Env{{"QUILLMERE_PASSWORD", "right"}})));
}

TEST_F(PasswordTest, PasswordNeverAppearsInTheOutput)
{
    const auto result =
        test::CallCli({"list", m_dir.File("carrier.bmp"), "--json"}, {}, Env{{"QUILLMERE_PASSWORD", "right"}});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.find("right"), std::string::npos) << result.out;
    // Longer than a classic password: it opens nothing. Longer than any password: refused.
    const auto longer = Extract({}, {}, Env{{"QUILLMERE_PASSWORD", "right but longer"}});
    EXPECT_EQ(longer.exitCode, 4);
    EXPECT_EQ(longer.err.find("right"), std::string::npos) << longer.err;
    const auto tooLong = Extract({}, {}, Env{{"QUILLMERE_PASSWORD", "right" + std::string(251, '!')}});
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_NE(tooLong.err.find("longer than 255 bytes"), std::string::npos) << tooLong.err;
    EXPECT_EQ(tooLong.err.find("right"), std::string::npos) << tooLong.err;
}

// Like any other input that cannot be opened.
TEST_F(PasswordTest, UnreadablePasswordFileExitsTwo)
{
    std::filesystem::create_directory(m_dir.File("folder"));
    for (const std::string& path : {m_dir.File("missing.txt"), m_dir.File("folder")}) {
        const auto result = Extract({"--password-file", path});
        EXPECT_EQ(result.exitCode, 2) << path;
        EXPECT_NE(result.err.find("password file"), std::string::npos) << result.err;
    }
}

TEST_F(PasswordTest, NoSourceAndNoTerminalIsAUsageError)
{
    test::CliRunOptions detached;
    detached.newSession = true;
    const std::vector<std::string> commands[] = {
        {"list", m_dir.File("carrier.bmp")},
        {"extract", m_dir.File("carrier.bmp"), "--item", "0"},
        {"remove", m_dir.File("carrier.bmp"), "--item", "0", "-o", m_dir.File("out.bmp")},
        {"hide", m_dir.File("carrier.bmp"), "-o", m_dir.File("out.bmp"), "--message", "s"},
    };
    for (const auto& args : commands) {
        const auto result = test::CallCli(args, {}, {}, detached);
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_NE(result.err.find("no password given"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("usage: quillmere-cli " + args[0]), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
    // The program itself, in a session without a controlling terminal, finds none to ask on.
    const auto program = test::RunCli(commands[3], {}, {}, detached);
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_NE(program.err.find("no password given"), std::string::npos) << program.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
}

TEST_F(PasswordTest, TerminalPromptDoesNotEcho)
{
    const auto result = test::RunCliOnTerminal({"extract", m_dir.File("carrier.bmp"), "--item", "0"}, {"right"});
    ASSERT_FALSE(result.timedOut) << result.screen;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "the text");
    EXPECT_NE(result.screen.find("Password: "), std::string::npos) << result.screen;
    EXPECT_EQ(result.screen.find("right"), std::string::npos) << result.screen;
    EXPECT_TRUE(result.echoAfter);
}

TEST_F(PasswordTest, HideAsksTwiceOnTheTerminal)
{
    const std::string out = m_dir.File("out.bmp");
    const std::vector<std::string> args{"hide", m_dir.File("plain.bmp"), "-o", out, "--message", "s"};
    const struct
    {
        std::vector<std::string> answers;
        int exitCode;
        std::string error;
    } cases[] = {
        {{"secret", "Secret"}, 1, "Password and Confirm are NOT identical!"},
        {{"secret", ""}, 1, "Password CAN'T be empty!"},
        {{"", "secret"}, 1, "Password CAN'T be empty!"},
        {{"sixteen bytes!!!", "sixteen bytes!!!"}, 1, "longer than 15 bytes (a sealed item, --seal"},
        {{"secret", "secret"}, 0, ""},
    };
    for (const auto& c : cases) {
        const auto result = test::RunCliOnTerminal(args, c.answers);
        ASSERT_FALSE(result.timedOut) << result.screen;
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.answers) << result.err;
        EXPECT_NE(result.screen.find("Confirm: "), std::string::npos) << result.screen;
        EXPECT_EQ(result.screen.find("secret"), std::string::npos) << result.screen;
        EXPECT_TRUE(result.echoAfter);
        if (c.exitCode != 0) {
            EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    CCarrier carrier;
    ASSERT_TRUE(carrier.LoadBitmapFile(out));
    EXPECT_EQ(test::UnlockCount(carrier, "secret"), 1U);
}

TEST_F(PasswordTest, SignalAtThePromptRestoresEcho)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const auto result = test::RunCliOnTerminal({"list", m_dir.File("carrier.bmp")}, {}, signal);
        ASSERT_FALSE(result.timedOut) << result.screen;
        EXPECT_EQ(result.termSignal, signal) << result.err;
        EXPECT_TRUE(result.echoAfter) << "signal " << signal;
    }
}

} // namespace
} // namespace quillmere
