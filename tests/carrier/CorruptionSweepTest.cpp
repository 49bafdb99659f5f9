// Every single-bit flip and every truncation of a saved carrier is refused,
// loses the items to the digest, or leaves items that read back exactly:
// never a crash and never an item with wrong content.

#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/TempDir.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

constexpr std::int32_t kWidth = 25; // 75 bytes per row: one padding byte in the file
constexpr std::int32_t kHeight = 16;
constexpr std::size_t kHeaderBytes = 54;
constexpr std::size_t kRowBytes = kWidth * 3;
constexpr std::size_t kStride = 76;

struct Expected
{
    std::string title;
    std::uint32_t kind;
    std::string content;
    std::string password;
};

// Messages and a file under two passwords; the third item is stored compressed.
const std::vector<Expected>& Items()
{
    static const std::vector<Expected> items = {
        {"hello", ITEM_KIND_MESSAGE, "a short message", "alpha"},
        {"x", ITEM_KIND_MESSAGE, "", "beta"},
        {std::string(40, 's'), ITEM_KIND_MESSAGE, std::string(200, 'r'), "beta"},
        {"notes.txt", ITEM_KIND_FILE, "thirty-seven bytes of a hidden file..", "alpha"},
    };
    return items;
}

enum class Outcome
{
    Refused,
    NoItems,
    Intact,
};

class CorruptionSweep : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapFile(
            s_dir->Write("picture.bmp", BuildBmp24(kWidth, kHeight, PatternPixels(kWidth, kHeight, 7)))));
        for (const Expected& item : Items()) {
            if (item.kind == ITEM_KIND_FILE) {
                const std::string path = s_dir->Write(item.title, Bytes(item.content.begin(), item.content.end()));
                ASSERT_TRUE(carrier.AddFile(path, item.password));
            } else {
                ASSERT_TRUE(carrier.AddMessage(item.title, item.content, item.password));
            }
        }
        ASSERT_EQ(carrier.Item(2).m_nFlags, ITEM_TITLE_COMPRESSED | ITEM_CONTENT_COMPRESSED);
        const std::string saved = s_dir->File("carrier.bmp");
        ASSERT_TRUE(carrier.SaveBitmapFile(saved));
        s_pristine = ReadFileBytes(saved);
        ASSERT_EQ(s_pristine.size(), kHeaderBytes + kStride * kHeight);
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Loads `bytes` as the bytes of a picture file and checks whatever items it
    // yields. From memory: thousands of files would make the sweep wait on the
    // disk (a file loads through the same reader, see BmpReaderTest).
    static Outcome Examine(const Bytes& bytes, const std::string& what)
    {
        CCarrier carrier;
        CarrierError error = CarrierError::None;
        if (!carrier.LoadBitmapMemory(bytes.data(), bytes.size(), &error)) {
            EXPECT_NE(error, CarrierError::None) << what;
            EXPECT_FALSE(carrier.IsLoaded()) << what;
            return Outcome::Refused;
        }
        if (carrier.ItemCount() == 0) {
            EXPECT_EQ(carrier.DataEnd(), CARRIER_DATA_START) << what;
            return Outcome::NoItems;
        }
        const std::vector<Expected>& items = Items();
        EXPECT_EQ(carrier.ItemCount(), items.size()) << what;
        if (carrier.ItemCount() != items.size()) {
            return Outcome::Intact;
        }
        std::map<std::string, std::uint32_t> perPassword;
        for (const Expected& item : items) {
            ++perPassword[item.password];
        }
        for (const auto& [password, count] : perPassword) {
            EXPECT_EQ(test::UnlockCount(carrier, password), count) << what << ", password " << password;
        }
        std::vector<std::uint8_t> content;
        for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i) {
            const HiddenItem& item = carrier.Item(i);
            EXPECT_TRUE(item.m_bUnlocked) << what << ", item " << i;
            EXPECT_EQ(item.m_strTitle, items[i].title) << what << ", item " << i;
            EXPECT_EQ(item.m_nFlags & ITEM_KIND_MASK, items[i].kind) << what << ", item " << i;
            content.clear();
            EXPECT_TRUE(carrier.ReadItemContent(i, content)) << what << ", item " << i;
            EXPECT_EQ(std::string(content.begin(), content.end()), items[i].content) << what << ", item " << i;
        }
        return Outcome::Intact;
    }

    static TempDir* s_dir;
    static Bytes s_pristine;
};

TempDir* CorruptionSweep::s_dir = nullptr;
Bytes CorruptionSweep::s_pristine;

// What a flip of bit `bit` of file byte `offset` must lead to, where the file
// layout makes that certain; nullopt where any clean outcome will do (headers).
std::optional<Outcome> RequiredOutcome(std::size_t offset, int bit)
{
    if (offset < kHeaderBytes) {
        return std::nullopt;
    }
    const std::size_t row = (offset - kHeaderBytes) / kStride;
    const std::size_t column = (offset - kHeaderBytes) % kStride;
    if (column >= kRowBytes) {
        return Outcome::Intact; // row padding carries nothing
    }
    const std::size_t bufferOffset = row * kRowBytes + column;
    if (bufferOffset < CARRIER_COUNT_OFFSET && bit >= 2) {
        return Outcome::Intact; // the picture bits of the digest's own bytes are covered by nothing
    }
    return Outcome::NoItems; // the digest or the bytes it covers
}

TEST_F(CorruptionSweep, EveryBitFlipIsRefusedOrDetectedOrHarmless)
{
    ASSERT_FALSE(s_pristine.empty());
    ASSERT_EQ(Examine(s_pristine, "pristine file"), Outcome::Intact);
    std::map<Outcome, int> seen;
    for (std::size_t offset = 0; offset < s_pristine.size(); ++offset) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes damaged = s_pristine;
            damaged[offset] ^= static_cast<std::uint8_t>(1u << bit);
            const std::string what = "bit " + std::to_string(bit) + " of byte " + std::to_string(offset);
            const Outcome outcome = Examine(damaged, what);
            ++seen[outcome];
            if (const auto required = RequiredOutcome(offset, bit)) {
                EXPECT_EQ(outcome, *required) << what;
            }
            if (::testing::Test::HasFailure()) {
                return; // one damaged file explains the fault; thousands of repeats do not
            }
        }
    }
    // Some header flips must be refused, or the sweep is not reaching the reader's checks.
    EXPECT_GT(seen[Outcome::Refused], 0);
}

TEST_F(CorruptionSweep, EveryTruncationIsRefusedOrHarmless)
{
    ASSERT_FALSE(s_pristine.empty());
    const std::size_t lastPixel = kHeaderBytes + kStride * (kHeight - 1) + kRowBytes;
    for (std::size_t length = 0; length < s_pristine.size(); ++length) {
        const Bytes truncated(s_pristine.begin(), s_pristine.begin() + static_cast<std::ptrdiff_t>(length));
        const std::string what = "file cut to " + std::to_string(length) + " bytes";
        const Outcome outcome = Examine(truncated, what);
        if (length < lastPixel) {
            EXPECT_EQ(outcome, Outcome::Refused) << what;
        } else {
            EXPECT_NE(outcome, Outcome::NoItems) << what; // only the last row's padding is missing
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace quillmere::test
