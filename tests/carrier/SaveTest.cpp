#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/TempDir.h"
#include "tests/common/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

Bytes PadRows(const Bytes& pixels, std::int32_t width, std::int32_t height)
{
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const std::size_t stored = test::StoredRowBytes(width, 24);
    Bytes out(stored * static_cast<std::size_t>(height), 0);
    for (std::size_t r = 0; r < static_cast<std::size_t>(height); ++r) {
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(r * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>(r * stored));
    }
    return out;
}

Bytes BufferOf(const CCarrier& carrier)
{
    return Bytes(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
}

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class SaveTest : public ::testing::Test
{
protected:
    // Loads a width x height 24-bit picture with its own resolutions and colours-important.
    void Load(std::int32_t width, std::int32_t height)
    {
        test::BmpParams params;
        params.width = width;
        params.height = height;
        params.xPelsPerMeter = 1234;
        params.yPelsPerMeter = 5678;
        params.colorsImportant = 7;
        m_pixels = test::PatternPixels(width, height, 9);
        params.pixelData = PadRows(m_pixels, width, height);
        ASSERT_TRUE(m_carrier.LoadBitmapFile(m_dir.Write("source.bmp", test::BuildBmp(params))));
    }

    test::TempDir m_dir;
    CCarrier m_carrier;
    Bytes m_pixels;
};

TEST_F(SaveTest, WritesThe24BitLayout)
{
    Load(17, 16);
    const std::string path = m_dir.File("out.bmp");
    CarrierError error = CarrierError::FileOpen;
    ASSERT_TRUE(m_carrier.SaveBitmapFile(path, &error));
    EXPECT_EQ(error, CarrierError::None);
    const Bytes file = test::ReadFileBytes(path);
    ASSERT_EQ(file.size(), 886U);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const std::pair<std::size_t, std::uint32_t> fields32[] = {
        {2, 886}, {6, 0},    {10, 54},   {14, 40},   {18, 17}, {22, 16},
        {30, 0},  {34, 832}, {38, 1234}, {42, 5678}, {46, 0},  {50, 7},
    };
    for (const auto& [offset, value] : fields32) {
        EXPECT_EQ(test::ReadLe32(file, offset), value) << "field at " << offset;
    }
    EXPECT_EQ(test::ReadLe16(file, 26), 1);
    EXPECT_EQ(test::ReadLe16(file, 28), 24);

    // The rows are the buffer, 51 bytes each in 52; only the low bits of bytes 0..79 changed.
    const Bytes buffer = BufferOf(m_carrier);
    for (std::size_t r = 0; r < 16; ++r) {
        for (std::size_t i = 0; i < 51; ++i) {
            ASSERT_EQ(file[54 + 52 * r + i], buffer[51 * r + i]) << "row " << r << " byte " << i;
        }
    }
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const std::uint8_t mask = i < CARRIER_DATA_START ? 0xFC : 0xFF;
        ASSERT_EQ(buffer[i] & mask, m_pixels[i] & mask) << "buffer byte " << i;
    }
    EXPECT_FALSE(m_carrier.IsModified());
}

TEST_F(SaveTest, TwoSavesWriteTheSameFile)
{
    Load(20, 18);
    ASSERT_TRUE(m_carrier.AddMessage("subject", "some text", "pw"));
    ASSERT_TRUE(m_carrier.SaveBitmapFile(m_dir.File("a.bmp")));
    ASSERT_TRUE(m_carrier.SaveBitmapFile(m_dir.File("b.bmp")));
    const Bytes a = test::ReadFileBytes(m_dir.File("a.bmp"));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, test::ReadFileBytes(m_dir.File("b.bmp")));
    // Overwriting an existing file replaces it.
    ASSERT_TRUE(m_carrier.SaveBitmapFile(m_dir.File("a.bmp")));
    EXPECT_EQ(a, test::ReadFileBytes(m_dir.File("a.bmp")));
    EXPECT_EQ(Listing(m_dir.Path()), (std::set<std::string>{"a.bmp", "b.bmp", "source.bmp"}));
}

TEST_F(SaveTest, ConvertedPicturesSaveAs24BitOfTheSameSize)
{
    struct Case
    {
        std::uint16_t bits;
        std::int32_t width;
        std::vector<std::uint32_t> palette;
    };
    const Case cases[] = {
        {8, 19, {0x000000, 0xFF8040, 0x10E0F0, 0x7F7F7F}},
        {1, 20, {0x123456, 0xABCDEF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        test::BmpParams params;
        params.bitCount = c.bits;
        params.width = c.width;
        params.height = 17;
        params.palette = c.palette;
        params.colorsUsed = static_cast<std::uint32_t>(c.palette.size());
        params.colorsImportant = 2; // not kept for a converted picture
        params.pixelData.resize(test::StoredRowBytes(c.width, c.bits) * 17);
        for (std::size_t i = 0; i < params.pixelData.size(); ++i) {
            params.pixelData[i] = static_cast<std::uint8_t>(c.bits == 8 ? i % 4 : i * 37);
        }
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapFile(m_dir.Write("indexed.bmp", test::BuildBmp(params))));
        EXPECT_EQ(carrier.FileBitCount(), c.bits);
        const std::string path = m_dir.File("converted.bmp");
        ASSERT_TRUE(carrier.SaveBitmapFile(path));
        const Bytes file = test::ReadFileBytes(path);
        ASSERT_EQ(file.size(), 54 + test::StoredRowBytes(c.width, 24) * 17);
        EXPECT_EQ(test::ReadLe32(file, 18), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(test::ReadLe32(file, 22), 17U);
        EXPECT_EQ(test::ReadLe16(file, 28), 24);
        EXPECT_EQ(test::ReadLe32(file, 50), 0U);
        CCarrier reloaded;
        ASSERT_TRUE(reloaded.LoadBitmapFile(path));
        EXPECT_EQ(reloaded.FileBitCount(), 24);
        EXPECT_TRUE(reloaded.DigestValid());
        EXPECT_EQ(BufferOf(reloaded), BufferOf(carrier));
    }
}

TEST_F(SaveTest, KeepsPermissionsAndWritesThroughLinks)
{
    Load(16, 16);
    const mode_t oldMask = umask(027);
    ASSERT_TRUE(m_carrier.SaveBitmapFile(m_dir.File("new.bmp")));
    EXPECT_EQ(ModeOf(m_dir.File("new.bmp")), 0640U);
    umask(oldMask);

    ASSERT_TRUE(test::WriteFileBytes(m_dir.File("old.bmp"), Bytes{1, 2, 3}));
    ASSERT_EQ(chmod(m_dir.File("old.bmp").c_str(), 0604), 0);
    ASSERT_TRUE(m_carrier.SaveBitmapFile(m_dir.File("old.bmp")));
    EXPECT_EQ(ModeOf(m_dir.File("old.bmp")), 0604U);
    const Bytes saved = test::ReadFileBytes(m_dir.File("new.bmp"));
    EXPECT_EQ(test::ReadFileBytes(m_dir.File("old.bmp")), saved);

    fs::create_directory(m_dir.Path() / "real");
    ASSERT_TRUE(test::WriteFileBytes(m_dir.File("real/target.bmp"), Bytes{4, 5}));
    fs::create_symlink("real/target.bmp", m_dir.Path() / "link.bmp");
    ASSERT_TRUE(m_carrier.SaveBitmapFile(m_dir.File("link.bmp")));
    EXPECT_TRUE(fs::is_symlink(m_dir.Path() / "link.bmp"));
    EXPECT_EQ(test::ReadFileBytes(m_dir.File("real/target.bmp")), saved);
    EXPECT_EQ(Listing(m_dir.Path() / "real"), std::set<std::string>{"target.bmp"});
}

// Every failure leaves the old file, no temporary file, a modified carrier and its buffer as they were.
class SaveFailureTest : public SaveTest
{
protected:
    void ExpectFailureChangesNothing(const std::string& path, CarrierError expected, const fs::path& folder)
    {
        if (!m_carrier.IsModified()) {
            ASSERT_TRUE(m_carrier.AddMessage("kept", "in memory only", "pw"));
        }
        const Bytes buffer = BufferOf(m_carrier);
        const auto listing = Listing(folder);
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(m_carrier.SaveBitmapFile(path, &error));
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(m_carrier.IsModified());
        EXPECT_EQ(BufferOf(m_carrier), buffer);
        EXPECT_EQ(Listing(folder), listing);
    }
};

TEST_F(SaveFailureTest, MissingFolder)
{
    Load(16, 16);
    ExpectFailureChangesNothing(m_dir.File("nowhere/out.bmp"), CarrierError::WriteFailed, m_dir.Path());
}

TEST_F(SaveFailureTest, TargetIsAFolderOrADevice)
{
    Load(16, 16);
    fs::create_directory(m_dir.Path() / "folder.bmp");
    ExpectFailureChangesNothing(m_dir.File("folder.bmp"), CarrierError::TargetNotRegularFile, m_dir.Path());
    EXPECT_TRUE(fs::is_directory(m_dir.Path() / "folder.bmp"));
    EXPECT_TRUE(fs::is_empty(m_dir.Path() / "folder.bmp"));
    ExpectFailureChangesNothing("/dev/null", CarrierError::TargetNotRegularFile, m_dir.Path());
    fs::create_symlink("gone.bmp", m_dir.Path() / "dangling.bmp");
    ExpectFailureChangesNothing(m_dir.File("dangling.bmp"), CarrierError::TargetNotRegularFile, m_dir.Path());
}

TEST_F(SaveFailureTest, NotLoaded)
{
    CCarrier carrier;
    CarrierError error = CarrierError::None;
    EXPECT_FALSE(carrier.SaveBitmapFile(m_dir.File("out.bmp"), &error));
    EXPECT_EQ(error, CarrierError::NotLoaded);
    EXPECT_FALSE(fs::exists(m_dir.File("out.bmp")));
}

TEST_F(SaveFailureTest, FullDisk)
{
    const test::SmallTmpfs disk((m_dir.Path() / "tiny").string());
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    const fs::path mountPoint = disk.Path();
    // 160 x 160 pixels: a 76854-byte file does not fit in 64 KiB beside the old file.
    Load(160, 160);
    const std::string target = (mountPoint / "carrier.bmp").string();
    const Bytes old(4000, 0x5A);
    ASSERT_TRUE(test::WriteFileBytes(target, old));
    ExpectFailureChangesNothing(target, CarrierError::WriteFailed, mountPoint);
    EXPECT_EQ(test::ReadFileBytes(target), old);
}

} // namespace
} // namespace quillmere
