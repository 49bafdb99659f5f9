// What a carrier says cannot steer the machine: a stored name never writes
// through a symbolic link, control characters in stored names and in text
// shown on a terminal are replaced, and the tool's memory (passwords, keys)
// stays out of core dumps.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/CliTerminal.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

const std::string kReplacement = "\xEF\xBF\xBD";

class NamesAndSecrets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 128, 96));
        fs::create_directory(m_dir.File("work"));
    }

    // A carrier with one item under "pw": a file item when `file`, else a message.
    std::string CarrierWith(const std::string& title, const std::string& content, bool file)
    {
        CCarrier carrier;
        EXPECT_TRUE(carrier.LoadBitmapFile(m_dir.File("plain.bmp")));
        EXPECT_TRUE(carrier.AddMessage(title, content, "pw"));
        if (file) {
            test::ForgeItemHeader(carrier, 0, carrier.Item(0).m_nFlags | ITEM_KIND_FILE, carrier.Item(0).m_tTime);
        }
        const std::string path = m_dir.File("carrier.bmp");
        EXPECT_TRUE(carrier.SaveBitmapFile(path));
        return path;
    }

    test::CliResult ExtractInWork(const std::string& carrier, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"extract", carrier, "--item", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        test::CliRunOptions options;
        options.workingDir = m_dir.File("work");
        return test::CallCli(args, {}, {{"QUILLMERE_PASSWORD", "pw"}}, options);
    }

    test::CliTempDir m_dir;
};

TEST_F(NamesAndSecrets, StoredNameNeverWritesThroughALink)
{
    const std::string carrier = CarrierWith("report.txt", "from the carrier", true);
    const std::string outside = m_dir.File("outside.txt");
    ASSERT_TRUE(test::WriteText(outside, "must stay"));
    fs::create_symlink("../outside.txt", m_dir.File("work/report.txt"));

    const auto kept = ExtractInWork(carrier);
    EXPECT_EQ(kept.exitCode, 5) << kept.err;
    EXPECT_TRUE(fs::is_symlink(m_dir.File("work/report.txt")));

    // With --force the link itself is replaced by the file; what it pointed to stays.
    const auto forced = ExtractInWork(carrier, {"--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_FALSE(fs::is_symlink(m_dir.File("work/report.txt")));
    EXPECT_EQ(test::ReadText(m_dir.File("work/report.txt")), "from the carrier");
    EXPECT_EQ(test::ReadText(outside), "must stay");
}

TEST_F(NamesAndSecrets, ControlCharactersInStoredNamesAreReplaced)
{
    const std::string carrier = CarrierWith("evil\nname\x1b[31m\x7f\xc2\x9b.txt", "content", true);
    const auto result = ExtractInWork(carrier);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir.File("work"))) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"evil_name_[31m__.txt"});
}

TEST_F(NamesAndSecrets, TextOnATerminalIsShownWithoutItsControlCharacters)
{
    const std::string text = "line one\r\nred \x1b]0;title\x07\x1b[31mtext\tend\xff\xc2\x9b";
    const std::string carrier = CarrierWith("note", text, false);
    const std::vector<std::string> args{"extract", carrier, "--item", "0"};
    const auto shown = test::RunCliOnTerminal(args, {}, 0, {{"QUILLMERE_PASSWORD", "pw"}}, true);
    ASSERT_FALSE(shown.timedOut);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The terminal turns each line break into CR LF.
    EXPECT_EQ(shown.screen, "line one\r\nred " + kReplacement + "]0;title" + kReplacement + kReplacement +
                                "[31mtext\tend" + kReplacement + kReplacement);

    // Into a pipe or a file the bytes go unchanged.
    const auto piped = test::CallCli(args, {}, {{"QUILLMERE_PASSWORD", "pw"}});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, text);
}

// Whether /proc shows the process as protected: no core file, not dumpable
// (its /proc entries then belong to root, not to the user it runs as).
bool Protected(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream limits(proc + "/limits");
    std::string line;
    bool noCore = false;
    while (std::getline(limits, line)) {
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            noCore = soft == "0";
        }
    }
    struct stat info
    {};
    return noCore && stat((proc + "/environ").c_str(), &info) == 0 && info.st_uid == 0;
}

TEST_F(NamesAndSecrets, NoCoreDumpHoldsThePassword)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the tool as another user";
    }
    // Core files allowed for what the test starts, so that only the tool itself can turn them off.
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &unlimited), 0);
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
    const std::string fifo = m_dir.File("text-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // The tool waits for the FIFO's writer with the password in its environment.
    test::CliRunOptions options;
    options.userId = 65534;
    test::CliProcess process;
    ASSERT_TRUE(process.Start(
        {"hide", m_dir.File("plain.bmp"), "-o", m_dir.File("out.bmp"), "--message", "s", "--text-file", fifo}, {},
        {{"QUILLMERE_PASSWORD", "secret"}}, options));
    bool isProtected = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!isProtected && std::chrono::steady_clock::now() < deadline) {
        isProtected = Protected(process.Pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(process.Pid(), SIGKILL);
    static_cast<void>(process.Wait());
    EXPECT_TRUE(isProtected) << "the tool can dump core or be read by others of its user";
}

} // namespace
} // namespace quillmere
