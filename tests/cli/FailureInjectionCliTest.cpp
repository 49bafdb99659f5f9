// Extracting where the output cannot be written: exit status 5 and nothing
// partial left behind, whether the disk is full, the folder is read-only or
// standard output refuses the bytes.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/common/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr int kExitWrite = 5;
constexpr std::size_t kFileBytes = 200000; // more than the 64 KiB disk below; compresses to little

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class ExtractFailure : public ::testing::Test
{
protected:
    // Item 0: a message; item 1: a large, very compressible file "big.dat".
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0); // reachable by the unprivileged child below
        ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 64, 64));
        std::string content;
        for (std::size_t i = 0; content.size() < kFileBytes; ++i) {
            content += "row " + std::to_string(i % 100) + "\n";
        }
        content.resize(kFileBytes);
        ASSERT_TRUE(test::WriteBytes(m_dir.File("big.dat"), std::vector<std::uint8_t>(content.begin(), content.end())));
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapFile(m_dir.File("plain.bmp")));
        ASSERT_TRUE(carrier.AddMessage("note", "a message of some length", "pw"));
        ASSERT_TRUE(carrier.AddFile(m_dir.File("big.dat"), "pw"));
        ASSERT_TRUE(carrier.SaveBitmapFile(m_dir.File("carrier.bmp")));
        fs::remove(m_dir.File("big.dat"));
    }

    test::CliResult Extract(std::vector<std::string> extra, const std::string& workingDir = {})
    {
        std::vector<std::string> args{"extract", m_dir.File("carrier.bmp")};
        args.insert(args.end(), extra.begin(), extra.end());
        test::CliRunOptions options;
        options.workingDir = workingDir.empty() ? m_dir.Path().string() : workingDir;
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", "pw"}}, options);
    }

    test::CliTempDir m_dir;
};

TEST_F(ExtractFailure, OnAFullDiskLeavesNothing)
{
    const test::SmallTmpfs disk(m_dir.File("small"));
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a 64 KiB tmpfs needs root";
    }
    const std::string& mountPoint = disk.Path();

    const auto full = Extract({"--item", "1", "-o", mountPoint + "/big.dat"});
    EXPECT_EQ(full.exitCode, kExitWrite) << full.err;
    EXPECT_NE(full.err.find("CAN'T save the file!"), std::string::npos) << full.err;
    EXPECT_TRUE(Listing(mountPoint).empty()) << "a partial or temporary file was left";

    // The same extraction to a roomy folder works: the failure was the disk's.
    const auto roomy = Extract({"--item", "1", "-o", m_dir.File("big.dat")});
    ASSERT_EQ(roomy.exitCode, 0) << roomy.err;
    EXPECT_EQ(fs::file_size(m_dir.File("big.dat")), kFileBytes);
}

TEST_F(ExtractFailure, ToAFullStandardOutput)
{
    // Standard output on a device that always reports a full disk.
    const std::string carrier = m_dir.File("carrier.bmp");
    std::vector<char*> argv;
    std::string program = QUILLMERE_CLI_PATH;
    std::string command = "extract";
    std::string path = carrier;
    std::string item = "--item";
    std::string index = "0";
    for (std::string* word : {&program, &command, &path, &item, &index}) {
        argv.push_back(word->data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_RDWR);
        if (full < 0 || null < 0 || dup2(full, 1) < 0 || dup2(null, 0) < 0) {
            _exit(126);
        }
        setenv("QUILLMERE_PASSWORD", "pw", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitWrite);
}

// Root ignores permissions, so as root the tool runs in a child that has given
// up root first.
TEST_F(ExtractFailure, IntoAReadOnlyFolderLeavesTheOldFile)
{
    const std::string folder = m_dir.File("read-only");
    fs::create_directory(folder);
    const std::string existing = folder + "/big.dat";
    ASSERT_TRUE(test::WriteBytes(existing, {'o', 'l', 'd'}));
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    struct Restore
    {
        std::string path;
        ~Restore() { chmod(path.c_str(), 0755); }
    } restore{folder};
    const std::set<std::string> before = Listing(folder);

    // Named output (replacing the old file) and the stored name in the working folder.
    const auto attempts = [this, &folder, &existing] {
        const test::CliResult named = Extract({"--item", "1", "-o", existing, "--force"});
        const test::CliResult stored = Extract({"--item", "1", "--force"}, folder);
        return named.exitCode == kExitWrite && stored.exitCode == kExitWrite;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(attempts());
    } else {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(77);
            }
            _exit(attempts() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) {
            GTEST_SKIP() << "cannot drop root in a child process";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "an extraction into the read-only folder did not exit with status 5";
    }
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(fs::file_size(existing), 3u) << "the old file was changed";
}

} // namespace
} // namespace quillmere
