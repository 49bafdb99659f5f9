// Inputs are opened once and read no further than what can still fit: FIFOs
// and process substitution work, endless inputs end at once with status 3,
// a password line costs a few bytes at most, a carrier that is no regular
// file is refused without blocking, and memory stays in proportion to the
// picture whatever a file claims.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

constexpr int kExitFailed = 2;
constexpr int kExitNoSpace = 3;
constexpr int kExitMemory = 7;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class BoundedInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writers into FIFOs meet readers that went away; that must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 64, 64));
    }

    test::CliResult Hide(std::vector<std::string> extra, const test::CliRunOptions& options = Quick())
    {
        std::vector<std::string> args{"hide", m_dir.File("plain.bmp"), "-o", m_dir.File("out.bmp")};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::RunCli(args, {}, {{"QUILLMERE_PASSWORD", "pw"}}, options);
    }

    // Whatever hangs is killed after a few seconds, so that a fault fails the test instead of stalling it.
    static test::CliRunOptions Quick()
    {
        test::CliRunOptions options;
        options.timeoutMs = 15000;
        return options;
    }

    // Quick, and (where the address space can be limited) within `limit`: an
    // input read whole or a picture allocated whole would pass it.
    static test::CliRunOptions Within(std::uint64_t limit)
    {
        test::CliRunOptions options = Quick();
        options.addressSpaceLimit = test::kAddressSanitizer ? 0 : limit;
        return options;
    }

    std::string ExtractedText(const std::string& carrierPath)
    {
        const auto result = test::RunCli({"extract", carrierPath, "--item", "0", "-o", "-"}, {},
                                         {{"QUILLMERE_PASSWORD", "pw"}}, Quick());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    test::CliTempDir m_dir;
};

TEST_F(BoundedInput, FifoInputsAreOpenedOnce)
{
    for (const char* option : {"--file", "--text-file"}) {
        const std::string fifo = m_dir.File("fifo");
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The writer opens, writes and goes: a second open by the reader would wait forever.
        std::thread writer([&fifo] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            if (fd >= 0) {
                static_cast<void>(write(fd, "through a fifo", 14));
                close(fd);
            }
        });
        std::vector<std::string> args{std::string(option), fifo};
        if (std::string(option) == "--text-file") {
            args.insert(args.begin(), {"--message", "subject"});
        }
        const auto result = Hide(args);
        if (result.timedOut) {
            // Free the writer, which waits for a reader that never came.
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            close(fd);
        }
        writer.join();
        ASSERT_EQ(result.exitCode, 0) << option << (result.timedOut ? ": hangs" : ": ") << result.err;
        EXPECT_EQ(ExtractedText(m_dir.File("out.bmp")), "through a fifo") << option;
    }
}

TEST_F(BoundedInput, ProcessSubstitutionIsAnInput)
{
    const std::string command = "QUILLMERE_PASSWORD=pw '" + std::string(QUILLMERE_CLI_PATH) + "' hide '" +
                                m_dir.File("plain.bmp") + "' -o '" + m_dir.File("out.bmp") +
                                "' --message s --text-file <(printf 'from a process')";
    ASSERT_EQ(std::system(("bash -c \"" + command + "\"").c_str()), 0);
    EXPECT_EQ(ExtractedText(m_dir.File("out.bmp")), "from a process");
}

TEST_F(BoundedInput, EndlessInputsEndAtOnceWithStatusThree)
{
    // Zeros compress best of all, random bytes not at all: both kinds stop early.
    const std::vector<std::vector<std::string>> cases = {
        {"--message", "s", "--text-file", "/dev/zero"},
        {"--file", "/dev/zero"},
        {"--message", "s", "--text-file", "/dev/urandom"},
        {"--file", "/dev/urandom"},
    };
    for (const auto& args : cases) {
        const auto result = Hide(args, Within(512 * kMiB));
        EXPECT_EQ(result.exitCode, kExitNoSpace) << ::testing::PrintToString(args) << ": " << result.err;
        EXPECT_NE(result.err.find("Not enough carrier free space!"), std::string::npos) << result.err;
        if (!test::kAddressSanitizer) {
            EXPECT_LT(result.maxRssKb, 64 * 1024) << ::testing::PrintToString(args);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.bmp")));
}

TEST_F(BoundedInput, PasswordLineIsReadAFewBytesAtMost)
{
    // No line break ever comes: reading stops once the line is longer than a password.
    const std::string sparse = m_dir.File("one-line.txt");
    ASSERT_TRUE(test::WriteText(sparse, ""));
    std::filesystem::resize_file(sparse, 2000 * kMiB);
    for (const std::string& path : {std::string("/dev/zero"), sparse}) {
        const auto result =
            test::RunCli({"list", m_dir.File("plain.bmp"), "--password-file", path}, {}, {}, Within(256 * kMiB));
        EXPECT_EQ(result.exitCode, 1) << path << (result.timedOut ? ": hangs" : "");
        EXPECT_NE(result.err.find("longer than 255 bytes"), std::string::npos) << result.err;
    }
}

TEST_F(BoundedInput, CarrierThatIsNoRegularFileIsRefusedWithoutBlocking)
{
    const std::string fifo = m_dir.File("carrier-fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = m_dir.File("carrier.sock");
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string out = m_dir.File("out.bmp");
    for (const std::string& carrier : {fifo, std::string("/dev/zero"), socketPath, m_dir.Path().string()}) {
        const std::vector<std::vector<std::string>> commands = {
            {"info", carrier},
            {"list", carrier},
            {"extract", carrier, "--item", "0"},
            {"hide", carrier, "-o", out, "--message", "s"},
            {"remove", carrier, "--item", "0", "-o", out},
        };
        for (const auto& args : commands) {
            const auto result = test::RunCli(args, {}, {{"QUILLMERE_PASSWORD", "pw"}}, Quick());
            EXPECT_EQ(result.exitCode, kExitFailed) << args[0] << ' ' << carrier << (result.timedOut ? ": hangs" : "");
            EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
        }
    }
    close(listening);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(BoundedInput, PicturesAreRefusedBeforeTheirMemoryIsTaken)
{
    // A few KB on disk each, claiming pictures whose buffers would take 4 GB.
    const std::string square = m_dir.File("square.bmp");
    const std::string narrow = m_dir.File("narrow.bmp");
    ASSERT_TRUE(test::WriteSparseMonoPicture(square, 37837, 37837));
    ASSERT_TRUE(test::WriteSparseMonoPicture(narrow, 17, 84215045));
    for (const std::string& path : {square, narrow}) {
        const auto result = test::RunCli({"info", path}, {}, {}, Within(512 * kMiB));
        EXPECT_EQ(result.exitCode, kExitFailed) << path;
        EXPECT_NE(result.err.find("picture is too large"), std::string::npos) << result.err;
        if (!test::kAddressSanitizer) {
            EXPECT_LT(result.maxRssKb, 64 * 1024) << path;
        }
    }
}

TEST_F(BoundedInput, WantOfMemoryIsSaidAsItIs)
{
    if (test::kAddressSanitizer) {
        GTEST_SKIP() << "the address space cannot be limited under AddressSanitizer";
    }
    // The largest picture taken needs a 768 MiB buffer: more than the program may have here.
    const std::string largest = m_dir.File("largest.bmp");
    ASSERT_TRUE(test::WriteSparseMonoPicture(largest, 16384, 16384));
    const auto result = test::RunCli({"info", largest}, {}, {}, Within(256 * kMiB));
    EXPECT_EQ(result.exitCode, kExitMemory) << result.err;
    EXPECT_NE(result.err.find(": not enough memory\n"), std::string::npos) << result.err;
}

} // namespace
} // namespace quillmere
