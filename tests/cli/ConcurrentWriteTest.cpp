// Two writers of one carrier: the second waits for the first and starts from
// its result, so no item is lost; a writer that does not let go in time makes
// the other give up with status 5, leaving the carrier as it was.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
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

} // namespace
} // namespace quillmere
