// The carrier notices when the file it was loaded from, or last saved to, has
// changed on disk since, so that the program can ask before saving over it.

#include "carrier/Carrier.h"
#include "tests/carrier/ItemTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillmere::test {
namespace {

TEST(ChangedOnDiskTest, OnlyAnotherWritersChangeCounts)
{
    TempDir dir;
    const std::string opened = dir.Write("opened.bmp", BuildBmp24(32, 32, PatternPixels(32, 32, 4)));
    const std::string other = dir.Write("other.bmp", BuildBmp24(32, 32, PatternPixels(32, 32, 5)));
    CCarrier carrier;
    ASSERT_TRUE(carrier.LoadBitmapFile(opened));
    EXPECT_FALSE(carrier.ChangedOnDisk(opened));
    EXPECT_FALSE(carrier.ChangedOnDisk(other)) << "a file this carrier never read";
    EXPECT_FALSE(carrier.ChangedOnDisk(dir.File("missing.bmp")));

    // Our own saves are no change.
    ASSERT_TRUE(carrier.AddMessage("one", "first", "pw"));
    ASSERT_TRUE(carrier.SaveBitmapFile(opened));
    EXPECT_FALSE(carrier.ChangedOnDisk(opened));
    ASSERT_TRUE(carrier.SaveBitmapFile(other));
    EXPECT_FALSE(carrier.ChangedOnDisk(other));

    // Another program replaces the file (as a save does) or rewrites it in place.
    CCarrier writer;
    ASSERT_TRUE(writer.LoadBitmapFile(opened));
    ASSERT_TRUE(writer.AddMessage("two", "second", "pw"));
    ASSERT_TRUE(writer.SaveBitmapFile(opened));
    EXPECT_TRUE(carrier.ChangedOnDisk(opened));
    EXPECT_TRUE(carrier.ChangedOnDisk(dir.Path().string() + "/./opened.bmp")) << "another spelling of the name";
    Bytes bytes = ReadFileBytes(other);
    bytes.back() ^= 1;
    ASSERT_TRUE(WriteFileBytes(other, bytes));
    EXPECT_TRUE(carrier.ChangedOnDisk(other));

    // Saving over it anyway makes the file ours again.
    ASSERT_TRUE(carrier.SaveBitmapFile(opened));
    EXPECT_FALSE(carrier.ChangedOnDisk(opened));
}

} // namespace
} // namespace quillmere::test
