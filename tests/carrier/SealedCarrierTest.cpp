// A sealed item inside a carrier that today's engine, which knows only
// classic items, loads, unlocks, removes around and saves: it walks past the
// sealed item by the classic size formula, never lists it, and keeps its
// stored bytes intact wherever the item moves.

#include "carrier/Carrier.h"
#include "carrier/SealedItem.h"
#include "carrier/SealedLayout.h"
#include "crypto/Md5.h"
#include "tests/carrier/ItemTestKit.h"
#include "tests/carrier/SealedTestKit.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

namespace quillmere::test {
namespace {

constexpr std::int32_t kSide = 64;
const char* const kSealedPassword = "a sealed password longer than fifteen bytes";

Bytes StoredBytes(const CCarrier& carrier, std::uint32_t index)
{
    return HiddenBytesAt(carrier.Buffer(), carrier.Item(index).m_nOffset, carrier.ItemSize(index) / 4);
}

SealStatus OpenStored(const CCarrier& carrier, std::uint32_t index, SealedContents& contents)
{
    const Bytes stored = StoredBytes(carrier, index);
    return CSealedItem::Open(kSealedPassword, stored.data(), stored.size(), kTestLimit, contents);
}

// Appends `item` behind the last one and counts it, as a writer that knows
// sealed items would, then loads the result: count and digest are redone.
void AppendStoredItem(CCarrier& carrier, const TempDir& dir, const Bytes& item)
{
    Bytes buffer = BufferCopy(carrier);
    const std::uint32_t offset = carrier.DataEnd();
    ASSERT_LE(offset + 4 * item.size(), buffer.size());
    for (std::size_t i = 0; i < item.size(); ++i) {
        SetHiddenByte(buffer.data(), offset + 4 * i, item[i]);
    }
    SetHiddenInt(buffer.data(), CARRIER_COUNT_OFFSET, carrier.ItemCount() + 1);
    Md5Digest digest{};
    ASSERT_TRUE(ComputeMd5(buffer.data() + CARRIER_COUNT_OFFSET, buffer.size() - CARRIER_COUNT_OFFSET, digest));
    for (std::size_t i = 0; i < digest.size(); ++i) {
        SetHiddenByte(buffer.data(), 4 * i, digest[i]);
    }
    const std::string path = dir.Write("with-sealed.bmp", BuildBmp24(kSide, kSide, buffer));
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
}

TEST(SealedInCarrierTest, ClassicEngineWalksPastNeverListsItAndRemovesAroundIt)
{
    TempDir dir;
    CCarrier carrier;
    ASSERT_NO_FATAL_FAILURE(LoadFreshCarrier(carrier, dir, kSide, kSide));
    ASSERT_TRUE(carrier.AddMessage("first", "alpha content", "alpha"));
    ASSERT_NO_FATAL_FAILURE(SaveAndReload(carrier, dir, "one.bmp"));
    const Bytes sealed = SealCheap(kSealedPassword, ITEM_KIND_MESSAGE, "hidden title", AsBytes("sealed content"));
    const std::uint32_t sealedOffset = carrier.DataEnd();
    ASSERT_NO_FATAL_FAILURE(AppendStoredItem(carrier, dir, sealed));
    ASSERT_TRUE(carrier.AddMessage("third", "gamma content", "gamma"));
    ASSERT_NO_FATAL_FAILURE(SaveAndReload(carrier, dir, "three.bmp"));

    ASSERT_EQ(carrier.ItemCount(), 3u);
    EXPECT_EQ(carrier.Item(1).m_nOffset, sealedOffset);
    EXPECT_EQ(carrier.ItemSize(1), 4 * sealed.size());
    // All a classic reader learns: where it lies, how large it is, the fixed framing.
    const HiddenItem& locked = carrier.Item(1);
    EXPECT_TRUE(IsSealedVerifier(locked.m_key.data()));
    EXPECT_EQ(locked.m_tTime, 0u);
    EXPECT_EQ(locked.m_nFlags, SEALED_FRAMING_FLAGS);

    const std::string password(kSealedPassword);
    for (const std::string& attempt : {password, password.substr(0, 15), password.substr(0, 16), std::string()}) {
        EXPECT_EQ(UnlockCount(carrier, attempt), 0u) << attempt;
    }
    EXPECT_EQ(UnlockCount(carrier, "alpha"), 1u);
    EXPECT_EQ(UnlockCount(carrier, "gamma"), 1u);
    EXPECT_FALSE(carrier.Item(1).m_bUnlocked);
    EXPECT_EQ(StoredBytes(carrier, 1), sealed);

    SealedContents contents;
    EXPECT_EQ(OpenStored(carrier, 0, contents), SealStatus::NotSealed);
    EXPECT_EQ(OpenStored(carrier, 2, contents), SealStatus::NotSealed);
    ASSERT_EQ(OpenStored(carrier, 1, contents), SealStatus::Ok);
    EXPECT_EQ(contents.m_strTitle, "hidden title");

    // The classic item before it goes: the sealed item moves down intact.
    ASSERT_TRUE(carrier.RemoveItem(0));
    EXPECT_EQ(carrier.Item(0).m_nOffset, CARRIER_DATA_START);
    EXPECT_EQ(StoredBytes(carrier, 0), sealed);
    EXPECT_EQ(AsText(ReadContent(carrier, 1)), "gamma content");
    ASSERT_NO_FATAL_FAILURE(SaveAndReload(carrier, dir, "two.bmp"));
    ASSERT_EQ(carrier.ItemCount(), 2u);
    EXPECT_EQ(StoredBytes(carrier, 0), sealed);

    // The sealed item itself goes: the classic one behind it moves down and reads back.
    ASSERT_TRUE(carrier.RemoveItem(0));
    ASSERT_NO_FATAL_FAILURE(SaveAndReload(carrier, dir, "last.bmp"));
    ASSERT_EQ(carrier.ItemCount(), 1u);
    EXPECT_EQ(carrier.Item(0).m_nOffset, CARRIER_DATA_START);
    EXPECT_EQ(UnlockCount(carrier, "gamma"), 1u);
    EXPECT_EQ(AsText(ReadContent(carrier, 0)), "gamma content");
}

// A sealed item that fills the rest of the carrier exactly is found by the
// scan and ends the item area at the buffer's last whole hidden byte.
TEST(SealedInCarrierTest, ScanSizesItLikeAnyItem)
{
    TempDir dir;
    CCarrier carrier;
    ASSERT_NO_FATAL_FAILURE(LoadFreshCarrier(carrier, dir, kSide, kSide));
    const std::uint64_t room = (carrier.BufferSize() - carrier.DataEnd()) / 4;
    // Largest plain content whose item fits: 26 + padded(99 + 1 + C + 17) hidden bytes.
    std::mt19937 rng(3);
    std::size_t content = 0;
    while (SealedItemBytes(SealedBlobLength(1, content + 1)) <= room) {
        ++content;
    }
    const Bytes random = RandomBytes(rng, content); // incompressible: stored as it is
    const Bytes item = SealCheap("fill", ITEM_KIND_FILE, "f", random);
    ASSERT_EQ(item.size(), SealedItemBytes(SealedBlobLength(1, content)));
    ASSERT_NO_FATAL_FAILURE(AppendStoredItem(carrier, dir, item));
    ASSERT_EQ(carrier.ItemCount(), 1u);
    EXPECT_EQ(carrier.DataEnd(), CARRIER_DATA_START + 4 * item.size());
    SealedContents contents;
    const Bytes stored = StoredBytes(carrier, 0);
    ASSERT_EQ(CSealedItem::Open("fill", stored.data(), stored.size(), kTestLimit, contents), SealStatus::Ok);
    EXPECT_EQ(contents.m_content, random);
    EXPECT_LT(carrier.BufferSize() - carrier.DataEnd(), 4u * 16);
}

} // namespace
} // namespace quillmere::test
