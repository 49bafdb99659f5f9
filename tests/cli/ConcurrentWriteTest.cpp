// Two writers of one carrier: the second waits for the first and starts from
// its result (also when the first rewrote the file in place), so no item is
// lost; a writer that does not let go in time makes the other give up with
// status 5, leaving the carrier as it was. Programs that only read the carrier
// share it.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

std::vector<std::string> Titles(const std::string& path, const std::string& password)
{
    std::vector<std::string> titles;
    CCarrier carrier;
    if (!carrier.LoadBitmapFile(path)) {
        ADD_FAILURE() << path << " does not load";
        return titles;
    }
    static_cast<void>(test::UnlockCount(carrier, password));
    for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i) {
        titles.push_back(carrier.Item(i).m_strTitle);
    }
    return titles;
}

// Whether the process runs the tool (not the test's fork before it) and has `path` open.
bool ToolHasOpen(pid_t pid, const std::string& path)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    char exe[PATH_MAX] = {};
    const ssize_t length = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
    const std::string name = "/quillmere-cli";
    if (length < static_cast<ssize_t>(name.size()) || std::string(exe).substr(length - name.size()) != name) {
        return false;
    }
    const std::vector<std::string> targets = test::OpenFileTargets(pid);
    return std::find(targets.begin(), targets.end(), path) != targets.end();
}

class ConcurrentWrite : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::WritePicture(m_dir.File("carrier.bmp"), 200, 150)); }

    std::vector<std::string> HideArgs(const std::string& subject)
    {
        return {"hide",   m_dir.File("carrier.bmp"), "-o", m_dir.File("carrier.bmp"), "--message", subject,
                "--text", "written by " + subject};
    }

    test::CliTempDir m_dir;
};

TEST_F(ConcurrentWrite, TwoWritersBothKeepTheirItems)
{
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(test::WritePicture(m_dir.File("carrier.bmp"), 200, 150));
        test::CliProcess first;
        test::CliProcess second;
        ASSERT_TRUE(first.Start(HideArgs("first"), {}, {{"QUILLMERE_PASSWORD", "pw"}}));
        ASSERT_TRUE(second.Start(HideArgs("second"), {}, {{"QUILLMERE_PASSWORD", "pw"}}));
        const test::CliResult a = first.Wait();
        const test::CliResult b = second.Wait();
        ASSERT_EQ(a.exitCode, 0) << "round " << round << ": " << a.err;
        ASSERT_EQ(b.exitCode, 0) << "round " << round << ": " << b.err;
        const std::vector<std::string> titles = Titles(m_dir.File("carrier.bmp"), "pw");
        ASSERT_EQ(titles.size(), 2u) << "round " << round << ": an item was lost";
        EXPECT_NE(titles[0], titles[1]);
    }
}

// The first writer rewrites the file in place (as where no new file can be
// made beside it), and the PNG of a smooth picture grows by the item it gains:
// the waiting writer reads the file as it is once the lock is its own, not at
// the size it had when opened.
TEST_F(ConcurrentWrite, WriterWaitsForARewriteInPlaceAndReadsItWhole)
{
    ASSERT_TRUE(test::WriteFlatPicture(m_dir.File("flat.bmp"), 300, 300));
    const std::string target = m_dir.File("carrier.png");
    ASSERT_EQ(test::CallCli({"convert", m_dir.File("flat.bmp"), "-o", target}).exitCode, 0);
    CCarrier first;
    ASSERT_TRUE(first.LoadBitmapFile(target));
    ASSERT_TRUE(first.AddMessage("first", std::string(20000, 'f'), "pw"));
    ASSERT_TRUE(first.SaveBitmapFile(m_dir.File("grown.png")));
    const auto grown = test::ReadText(m_dir.File("grown.png"));
    ASSERT_TRUE(grown.has_value());
    ASSERT_GT(grown->size(), test::ReadText(target).value_or("").size());

    // The first writer holds the lock while the second starts and opens the file.
    const int holder = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    test::CliProcess second;
    ASSERT_TRUE(second.Start({"hide", target, "-o", target, "--message", "second", "--text", "written by second"}, {},
                             {{"QUILLMERE_PASSWORD", "pw"}}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ToolHasOpen(second.Pid(), target) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ToolHasOpen(second.Pid(), target)) << "the second writer never opened the carrier";
    // Rewritten in place: the same file, longer.
    ASSERT_EQ(ftruncate(holder, 0), 0);
    ASSERT_EQ(pwrite(holder, grown->data(), grown->size(), 0), static_cast<ssize_t>(grown->size()));
    close(holder);

    const test::CliResult result = second.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Titles(target, "pw"), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ConcurrentWrite, WriterThatDoesNotLetGoMakesTheOtherGiveUp)
{
    // Another program holds the carrier's write lock and keeps it.
    const int holder = open(m_dir.File("carrier.bmp").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const auto before = test::ReadText(m_dir.File("carrier.bmp"));
    const auto result = test::RunCli(HideArgs("blocked"), {}, {{"QUILLMERE_PASSWORD", "pw"}});
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.err.find("another program is writing this file"), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadText(m_dir.File("carrier.bmp")), before);
    // Readers do not wait for writers: they see the last complete file.
    const auto listed = test::RunCli({"info", m_dir.File("carrier.bmp")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    close(holder);
}

// Hides that only read the cover, each into a file of its own, do not wait
// for each other, however long one of them takes (here: waiting for its
// password from a FIFO); a save over the cover still waits for them.
TEST_F(ConcurrentWrite, ReadersOfOneCoverDoNotWaitForEachOther)
{
    const std::string cover = m_dir.File("carrier.bmp");
    const std::string fifo = m_dir.File("password");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    test::CliProcess first;
    ASSERT_TRUE(first.Start(
        {"hide", cover, "-o", m_dir.File("a.bmp"), "--message", "first", "--text", "a", "--password-file", fifo}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ToolHasOpen(first.Pid(), cover) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ToolHasOpen(first.Pid(), cover)) << "the first hide never opened the cover";

    const auto second = test::RunCli({"hide", cover, "-o", m_dir.File("b.bmp"), "--message", "second", "--text", "b"},
                                     {}, {{"QUILLMERE_PASSWORD", "pw"}});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    const auto before = test::ReadText(cover);
    const auto inPlace = test::RunCli(HideArgs("in place"), {}, {{"QUILLMERE_PASSWORD", "pw"}});
    EXPECT_EQ(inPlace.exitCode, 5) << inPlace.err;
    EXPECT_EQ(test::ReadText(cover), before);

    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "pw\n", 3), 3);
    close(writer);
    const test::CliResult a = first.Wait();
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(Titles(m_dir.File("a.bmp"), "pw"), std::vector<std::string>{"first"});
    EXPECT_EQ(Titles(m_dir.File("b.bmp"), "pw"), std::vector<std::string>{"second"});
}

} // namespace
} // namespace quillmere
