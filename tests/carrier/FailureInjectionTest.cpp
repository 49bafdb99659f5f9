// Saving where the file system says no: every failure is reported, leaves any
// existing file as it was and no temporary file behind, and the carrier keeps
// its unsaved changes and its buffer.

#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/TempDir.h"
#include "tests/common/SmallTmpfs.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class SaveFailure : public ::testing::Test
{
protected:
    // A loaded carrier with one unsaved item.
    void MakeModifiedCarrier(CCarrier& carrier, std::int32_t width, std::int32_t height)
    {
        ASSERT_TRUE(carrier.LoadBitmapFile(
            m_dir.Write("picture.bmp", BuildBmp24(width, height, PatternPixels(width, height, 3)))));
        ASSERT_TRUE(carrier.AddMessage("unsaved", "this item exists only in memory", "alpha"));
        ASSERT_TRUE(carrier.IsModified());
    }

    // Saves to `target`, which must fail, and checks what a failed save promises.
    // `watched` is the folder in which no file may appear or change.
    void ExpectFailedSave(CCarrier& carrier, const std::string& target, const fs::path& watched)
    {
        const std::set<std::string> before = Listing(watched);
        const Bytes oldFile = fs::is_regular_file(target) ? ReadFileBytes(target) : Bytes{};
        const Bytes head(carrier.Buffer(), carrier.Buffer() + CARRIER_DATA_START);
        const std::uint32_t count = carrier.ItemCount();

        CarrierError error = CarrierError::None;
        EXPECT_FALSE(carrier.SaveBitmapFile(target, &error));
        EXPECT_NE(error, CarrierError::None);

        EXPECT_TRUE(carrier.IsModified());
        EXPECT_EQ(carrier.ItemCount(), count);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), carrier.Buffer())) << "count and digest bytes were rewritten";
        EXPECT_EQ(Listing(watched), before) << "a file was left behind or removed";
        if (!oldFile.empty()) {
            EXPECT_EQ(ReadFileBytes(target), oldFile) << "the existing file was changed";
        }
    }

    TempDir m_dir;
};

TEST_F(SaveFailure, IntoAMissingFolder)
{
    CCarrier carrier;
    MakeModifiedCarrier(carrier, 25, 16);
    ExpectFailedSave(carrier, m_dir.File("no-such-folder/carrier.bmp"), m_dir.Path());
    EXPECT_FALSE(fs::exists(m_dir.File("no-such-folder")));
}

TEST_F(SaveFailure, OverAFolderOrAPipe)
{
    CCarrier carrier;
    MakeModifiedCarrier(carrier, 25, 16);

    const std::string folder = m_dir.File("folder");
    fs::create_directory(folder);
    m_dir.Write("folder/inside.txt", Bytes{1, 2, 3});
    ExpectFailedSave(carrier, folder, m_dir.Path());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadFileBytes(m_dir.File("folder/inside.txt")), (Bytes{1, 2, 3}));

    // A reader keeps the pipe open, so a wrong write cannot block the test.
    const std::string pipe = m_dir.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ExpectFailedSave(carrier, pipe, m_dir.Path());
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "data was written into the pipe";
    close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(SaveFailure, OnAFullDisk)
{
    const test::SmallTmpfs disk(m_dir.File("small"));
    if (!disk.Mounted()) {
        GTEST_SKIP() << "mounting a 64 KiB tmpfs needs root";
    }
    const std::string& mountPoint = disk.Path();

    // An earlier, small carrier fits; a 150 x 150 one (about 66 KiB) does not.
    const std::string target = mountPoint + "/carrier.bmp";
    CCarrier small;
    MakeModifiedCarrier(small, 16, 16);
    ASSERT_TRUE(small.SaveBitmapFile(target));

    CCarrier large;
    MakeModifiedCarrier(large, 150, 150);
    ExpectFailedSave(large, target, mountPoint);

    // The carrier is still whole: it saves elsewhere and its item comes back.
    const std::string elsewhere = m_dir.File("elsewhere.bmp");
    ASSERT_TRUE(large.SaveBitmapFile(elsewhere));
    CCarrier reloaded;
    ASSERT_TRUE(reloaded.LoadBitmapFile(elsewhere));
    EXPECT_EQ(test::UnlockCount(reloaded, "alpha"), 1u);
}

// Writes into a folder without write permission. Root ignores permissions, so
// as root the save runs in a child that has given up root first.
TEST_F(SaveFailure, IntoAReadOnlyFolder)
{
    CCarrier carrier;
    MakeModifiedCarrier(carrier, 25, 16);
    const std::string folder = m_dir.File("read-only");
    fs::create_directory(folder);
    const std::string target = folder + "/carrier.bmp";
    {
        CCarrier old;
        MakeModifiedCarrier(old, 16, 16);
        ASSERT_TRUE(old.SaveBitmapFile(target));
    }
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
    struct Restore
    {
        std::string path;
        ~Restore() { chmod(path.c_str(), 0755); }
    } restore{folder};

    if (geteuid() != 0) {
        ExpectFailedSave(carrier, target, folder);
        return;
    }
    const std::set<std::string> before = Listing(folder);
    const Bytes oldFile = ReadFileBytes(target);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr int kCannotDropRoot = 77;
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(kCannotDropRoot);
        }
        ExpectFailedSave(carrier, target, folder);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot drop root in a child process";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save in the unprivileged child broke a promise (see its output above)";
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(ReadFileBytes(target), oldFile);
}

} // namespace
} // namespace quillmere::test
