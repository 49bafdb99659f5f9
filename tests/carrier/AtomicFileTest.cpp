// Committing a file without replacing an existing one.
#include "carrier/AtomicFile.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool WriteAll(CAtomicFile& file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file.Stream()) == text.size();
}

std::size_t EntriesIn(const std::filesystem::path& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

TEST(AtomicFileTest, CommitWithoutReplaceCreatesANewFile)
{
    test::TempDir dir;
    const std::string path = dir.File("new.txt");
    CAtomicFile file;
    ASSERT_EQ(file.Open(path), CarrierError::None);
    ASSERT_TRUE(WriteAll(file, "fresh"));
    EXPECT_EQ(file.Commit(false), CarrierError::None);
    EXPECT_EQ(test::ReadFileBytes(path), Bytes("fresh"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u); // no temporary file left
}

TEST(AtomicFileTest, CommitWithoutReplaceKeepsAFileThatAppearedMeanwhile)
{
    test::TempDir dir;
    const std::string path = dir.File("race.txt");
    CAtomicFile file;
    ASSERT_EQ(file.Open(path), CarrierError::None);
    ASSERT_TRUE(WriteAll(file, "ours"));
    // Another program creates the target between the caller's check and the commit.
    ASSERT_TRUE(test::WriteFileBytes(path, Bytes("theirs")));
    EXPECT_EQ(file.Commit(false), CarrierError::TargetExists);
    EXPECT_EQ(test::ReadFileBytes(path), Bytes("theirs"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFileTest, CommitReplacesByDefault)
{
    test::TempDir dir;
    const std::string path = dir.File("old.txt");
    ASSERT_TRUE(test::WriteFileBytes(path, Bytes("old")));
    CAtomicFile file;
    ASSERT_EQ(file.Open(path), CarrierError::None);
    ASSERT_TRUE(WriteAll(file, "new"));
    EXPECT_EQ(file.Commit(), CarrierError::None);
    EXPECT_EQ(test::ReadFileBytes(path), Bytes("new"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

} // namespace
} // namespace quillmere
