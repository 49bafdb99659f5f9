// The fit queries answer exactly as hiding would, without changing the carrier.
#include "carrier/Carrier.h"
#include "tests/carrier/ItemTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace quillmere::test {
namespace {

// Content of n bytes that compresses well (a few words repeated) or not at all.
Bytes Content(bool compressible, std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    if (!compressible) {
        return RandomBytes(rng, n);
    }
    static const char* const kWords[] = {"north ", "gate ", "at ", "nine "};
    Bytes out;
    while (out.size() < n) {
        for (const char c : std::string(kWords[rng() % 4])) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
    }
    out.resize(n);
    return out;
}

class FitTest : public ::testing::Test
{
protected:
    // 24 x 24: 1728 buffer bytes, 1648 free after the digest and the count.
    void SetUp() override { LoadFreshCarrier(m_carrier, m_dir, 24, 24); }

    TempDir m_dir;
    CCarrier m_carrier;
};

// Around the largest item that fits, the query and the add agree on every size,
// plain and compressible, message and file; the query changes nothing.
TEST_F(FitTest, QueriesAgreeWithTheAddAroundTheLimit)
{
    for (const bool compressible : {false, true}) {
        // Plain content fits up to 1648 - 104 - 64 = 1480 buffer bytes: 370 hidden bytes, 23 blocks = 368.
        const std::size_t from = compressible ? 300 : 330;
        const std::size_t to = compressible ? 4000 : 400;
        const std::size_t step = compressible ? 37 : 1;
        int fits = 0;
        int refused = 0;
        for (std::size_t n = from; n <= to; n += step) {
            const Bytes content = Content(compressible, n, static_cast<std::uint32_t>(n));
            const Bytes before = BufferCopy(m_carrier);
            const bool messageFits = m_carrier.MessageFits("Subject", AsText(content));
            const std::string path = m_dir.Write("item.bin", content);
            CarrierError error = CarrierError::None;
            const bool fileFits = m_carrier.FileFits(path, &error);
            EXPECT_TRUE(before == BufferCopy(m_carrier));
            EXPECT_FALSE(m_carrier.IsModified());
            EXPECT_EQ(error, fileFits ? CarrierError::None : CarrierError::NotEnoughSpace) << n;

            CCarrier messageTarget;
            LoadFreshCarrier(messageTarget, m_dir, 24, 24);
            EXPECT_EQ(messageFits, messageTarget.AddMessage("Subject", AsText(content), "pw")) << n;
            CCarrier fileTarget;
            LoadFreshCarrier(fileTarget, m_dir, 24, 24);
            EXPECT_EQ(fileFits, fileTarget.AddFile(path, "pw")) << n;
            (messageFits ? fits : refused)++;
        }
        // Both sides of the limit were seen.
        EXPECT_GT(fits, 0) << compressible;
        EXPECT_GT(refused, 0) << compressible;
    }
}

TEST_F(FitTest, ItemsAlreadyHiddenTakeTheirSpace)
{
    const std::string text = AsText(Content(false, 300, 3));
    ASSERT_TRUE(m_carrier.MessageFits("one", text));
    ASSERT_TRUE(m_carrier.AddMessage("one", text, "pw"));
    EXPECT_FALSE(m_carrier.MessageFits("two", text));
    EXPECT_TRUE(m_carrier.MessageFits("two", ""));
}

TEST_F(FitTest, FilesThatCannotBeReadOrNeverFitAreSaidSo)
{
    std::filesystem::create_directory(m_dir.File("folder"));
    // Sparse: compressible enough in principle, but not a thousandfold into this carrier.
    const std::string hopeless = m_dir.Write("hopeless.bin", {});
    std::filesystem::resize_file(hopeless, std::uintmax_t{1} << 28);
    const std::string huge = m_dir.Write("huge.bin", {});
    std::filesystem::resize_file(huge, (std::uintmax_t{1} << 32) + 5);
    struct Case
    {
        std::string path;
        CarrierError error;
    };
    const Case cases[] = {
        {m_dir.File("missing.bin"), CarrierError::SourceFileUnreadable},
        {m_dir.File("folder"), CarrierError::SourceFileUnreadable},
        {hopeless, CarrierError::NotEnoughSpace},
        {huge, CarrierError::NotEnoughSpace},
    };
    for (const Case& c : cases) {
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(m_carrier.FileFits(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    CCarrier unloaded;
    CarrierError error = CarrierError::None;
    EXPECT_FALSE(unloaded.FileFits(m_dir.Write("small.bin", {1, 2, 3}), &error));
    EXPECT_EQ(error, CarrierError::NotLoaded);
    EXPECT_FALSE(unloaded.MessageFits("s", "t"));
}

} // namespace
} // namespace quillmere::test
