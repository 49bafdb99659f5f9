// Stealth items through the carrier: round trips over saving and loading,
// transparency, the capacity's edge, the refusals of a mix with classic and
// sealed items, wrong passwords and damage, pictures too small or too flat,
// the digest of a picture as loaded, removing, and the unlock's progress.

#include "carrier/Carrier.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/JpegFixture.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

const std::string kPassword = "stealth password one";
const std::string kOther = "stealth password two";

// Key derivations at the least cost: the tests are about the payload, not Argon2id.
void Cheap(CCarrier& carrier)
{
    ASSERT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
}

void LoadBmp(CCarrier& carrier, std::int32_t width, std::int32_t height, const Bytes& pixels)
{
    const Bytes file = BuildBmp24(width, height, pixels);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapMemory(file.data(), file.size(), &error)) << CarrierErrorText(error);
    Cheap(carrier);
}

void LoadNoise(CCarrier& carrier, std::int32_t side = 128, std::uint32_t seed = 7)
{
    LoadBmp(carrier, side, side, PatternPixels(side, side, seed));
}

// Saves `carrier` and loads the file into `into`.
void Reload(CCarrier& carrier, CCarrier& into, const TempDir& dir, CarrierFormat format = CarrierFormat::Bmp)
{
    const std::string path = dir.File(format == CarrierFormat::Png ? "out.png" : "out.bmp");
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.SaveBitmapFile(path, format, &error)) << CarrierErrorText(error);
    ASSERT_TRUE(into.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
    Cheap(into);
}

std::uint32_t Unlock(CCarrier& carrier, const std::string& password, UnlockReport* out = nullptr)
{
    UnlockReport report;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.UnlockItems(password, UnlockOptions(), report, &error)) << CarrierErrorText(error);
    if (out != nullptr) {
        *out = report;
    }
    return report.m_nUnlocked;
}

std::string Content(const CCarrier& carrier, std::uint32_t index)
{
    std::vector<std::uint8_t> bytes;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.ReadItemContent(index, bytes, &error)) << CarrierErrorText(error);
    return {bytes.begin(), bytes.end()};
}

std::string RandomText(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) {
        c = static_cast<char>(rng());
    }
    return out;
}

std::size_t ChangedBytes(const CCarrier& a, const Bytes& original)
{
    std::size_t changed = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        changed += a.Buffer()[i] != original[i] ? 1 : 0;
    }
    return changed;
}

TEST(StealthCarrier, RoundTripsOverSizesAndKinds)
{
    struct Case
    {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"random", RandomText(300, 1)},
        {"compressible", std::string(20000, 'a')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier carrier;
        LoadNoise(carrier);
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.AddMessage("subject", c.content, kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        const std::string file = dir.Write("note.txt", Bytes{'h', 'i'});
        ASSERT_TRUE(carrier.AddFile(file, kPassword, ItemProtection::Stealth, &error)) << CarrierErrorText(error);
        ASSERT_EQ(carrier.ItemCount(), 2U);

        CCarrier loaded;
        Reload(carrier, loaded, dir);
        EXPECT_EQ(loaded.ItemCount(), 0U);
        EXPECT_FALSE(loaded.DigestValid());
        ASSERT_EQ(Unlock(loaded, kPassword), 2U);
        ASSERT_EQ(loaded.ItemCount(), 2U);
        const HiddenItem message = loaded.Item(0);
        EXPECT_EQ(message.m_strTitle, "subject");
        EXPECT_EQ(message.m_protection, ItemProtection::Stealth);
        EXPECT_EQ(message.m_nFlags & ITEM_KIND_MASK, ITEM_KIND_MESSAGE);
        EXPECT_EQ(message.m_tTime, carrier.Item(0).m_tTime);
        EXPECT_EQ(Content(loaded, 0), c.content);
        EXPECT_EQ(loaded.ContentLength(0), c.content.size());
        EXPECT_EQ(loaded.Item(1).m_strTitle, "note.txt");
        EXPECT_EQ(loaded.Item(1).m_nFlags & ITEM_KIND_MASK, ITEM_KIND_FILE);
        EXPECT_EQ(Content(loaded, 1), "hi");
    }
}

// Pixels of a noise picture, flat (grey) outside the left `busyColumns` columns of the top `busyRows` rows.
Bytes PartlyBusy(std::int32_t side, std::int32_t busyColumns, std::int32_t busyRows)
{
    Bytes pixels(static_cast<std::size_t>(side) * side * 3, 0x80);
    const Bytes noise = PatternPixels(side, side, 13);
    for (std::size_t y = 0; y < static_cast<std::size_t>(busyRows); ++y) {
        const std::size_t row = y * static_cast<std::size_t>(side) * 3;
        std::copy(noise.begin() + static_cast<std::ptrdiff_t>(row),
                  noise.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(busyColumns) * 3),
                  pixels.begin() + static_cast<std::ptrdiff_t>(row));
    }
    return pixels;
}

// The room offered is the room the hide takes, to the byte, also where only
// part of the picture is busy enough to change.
TEST(StealthCarrier, CapacityIsExactForIncompressibleContent)
{
    struct Case
    {
        const char* name;
        std::int32_t side;
        Bytes pixels;
    };
    const Case cases[] = {
        {"noise", 128, PatternPixels(128, 128, 7)},
        {"busy left half", 192, PartlyBusy(192, 96, 192)},
        {"busy top-left quarter", 192, PartlyBusy(192, 96, 96)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier carrier;
        LoadBmp(carrier, c.side, c.side, c.pixels);
        const std::uint64_t capacity = carrier.StealthCapacity();
        ASSERT_GT(capacity, 100U);
        EXPECT_EQ(carrier.StealthRefusal(), CarrierError::None);
        const std::string title = "t";
        const std::string full = RandomText(capacity - title.size(), 2);
        const std::string over = RandomText(capacity - title.size() + 1, 2);
        EXPECT_FALSE(carrier.MessageFits(title, over, ItemProtection::Stealth));
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(carrier.AddMessage(title, over, kPassword, ItemProtection::Stealth, &error));
        EXPECT_EQ(error, CarrierError::NotEnoughSpace);
        EXPECT_TRUE(carrier.MessageFits(title, full, ItemProtection::Stealth));
        ASSERT_TRUE(carrier.AddMessage(title, full, kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        // Full: not even an empty second item fits.
        EXPECT_FALSE(carrier.MessageFits("u", "", ItemProtection::Stealth));

        TempDir dir;
        CCarrier loaded;
        Reload(carrier, loaded, dir);
        ASSERT_EQ(Unlock(loaded, kPassword), 1U);
        EXPECT_EQ(Content(loaded, 0), full);
    }
}

// What the payload takes and what it leaves are exact: an item of the free
// bytes fits beside it, one byte more does not; full, the reason is the payload.
TEST(StealthCarrier, UsedAndFreeBytesFollowThePayload)
{
    CCarrier carrier;
    LoadNoise(carrier);
    const std::uint64_t capacity = carrier.StealthCapacity();
    ASSERT_GT(capacity, 200U);
    EXPECT_EQ(carrier.StealthUsedBytes(), 0U);
    EXPECT_EQ(carrier.StealthFreeBytes(), capacity);
    EXPECT_EQ(carrier.StealthRefusal(), CarrierError::None);

    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("t", RandomText(100, 3), kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    // The payload's head, one item's framing, its title and content.
    const std::uint64_t used = STEALTH_PLAINTEXT_HEAD_BYTES + STEALTH_ITEM_FRAMING_BYTES + 1 + 100;
    EXPECT_EQ(carrier.StealthUsedBytes(), used);
    const std::uint64_t free = carrier.StealthFreeBytes();
    EXPECT_EQ(free, capacity - (used - STEALTH_PLAINTEXT_HEAD_BYTES));
    EXPECT_TRUE(carrier.MessageFits("u", RandomText(free - 1, 4), ItemProtection::Stealth));
    EXPECT_FALSE(carrier.MessageFits("u", RandomText(free, 4), ItemProtection::Stealth));

    ASSERT_TRUE(carrier.AddMessage("u", RandomText(free - 1, 4), kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    EXPECT_EQ(carrier.StealthFreeBytes(), 0U);
    EXPECT_EQ(carrier.StealthRefusal(), CarrierError::NotEnoughSpace);
    ASSERT_TRUE(carrier.RemoveItem(1, &error)) << CarrierErrorText(error);
    EXPECT_EQ(carrier.StealthUsedBytes(), used);
    EXPECT_EQ(carrier.StealthFreeBytes(), free);
    ASSERT_TRUE(carrier.RemoveItem(0, &error)) << CarrierErrorText(error);
    EXPECT_EQ(carrier.StealthUsedBytes(), 0U);
    EXPECT_EQ(carrier.StealthRefusal(), CarrierError::None);
}

// Why no stealth item can be added, whatever its size.
TEST(StealthCarrier, RefusalSaysWhyNothingFits)
{
    CCarrier empty;
    EXPECT_EQ(empty.StealthRefusal(), CarrierError::NotLoaded);

    CCarrier small;
    LoadNoise(small, 16);
    EXPECT_EQ(small.StealthFreeBytes(), 0U);
    EXPECT_EQ(small.StealthRefusal(), CarrierError::PictureTooFlat);

    CCarrier mixed;
    LoadNoise(mixed);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(mixed.AddMessage("c", "classic", "password", &error)) << CarrierErrorText(error);
    EXPECT_EQ(mixed.StealthRefusal(), CarrierError::StealthMix);
    EXPECT_EQ(mixed.StealthFreeBytes(), 0U);
    EXPECT_EQ(mixed.StealthUsedBytes(), 0U);
}

TEST(StealthCarrier, LimitScalesCapacityAndIsChecked)
{
    CCarrier carrier;
    LoadNoise(carrier);
    EXPECT_DOUBLE_EQ(carrier.StealthPayloadLimit(), STEALTH_DEFAULT_LIMIT);
    const std::uint64_t atDefault = carrier.StealthCapacity();
    ASSERT_TRUE(carrier.SetStealthPayloadLimit(0.4));
    EXPECT_GT(carrier.StealthCapacity(), 3 * atDefault);
    for (const double bad : {0.0, -0.1, 1.01}) {
        EXPECT_FALSE(carrier.SetStealthPayloadLimit(bad)) << bad;
    }
    EXPECT_DOUBLE_EQ(carrier.StealthPayloadLimit(), 0.4);
}

// An RGBA PNG whose first `transparentColumns` columns are fully transparent.
Bytes RgbaPng(std::uint32_t side, std::uint32_t transparentColumns)
{
    Bytes raw;
    std::mt19937 rng(5);
    for (std::uint32_t y = 0; y < side; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < side; ++x) {
            for (int c = 0; c < 3; ++c) {
                raw.push_back(static_cast<std::uint8_t>(rng()));
            }
            raw.push_back(x < transparentColumns ? 0 : 255);
        }
    }
    return PngFile(
        {PngChunk("IHDR", IhdrData(side, side, 8, 6)), PngChunk("IDAT", ZlibCompress(raw)), PngChunk("IEND", {})});
}

// An RGBA PNG whose left half is fully transparent.
Bytes HalfTransparentPng(std::uint32_t side)
{
    return RgbaPng(side, side / 2);
}

TEST(StealthCarrier, TransparentPixelsCarryNothing)
{
    const Bytes png = HalfTransparentPng(128);
    CCarrier carrier;
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapMemory(png.data(), png.size(), &error)) << CarrierErrorText(error);
    Cheap(carrier);
    ASSERT_TRUE(carrier.HasAlpha());
    CCarrier opaque;
    LoadNoise(opaque);
    // Half the usable bytes: less than half the capacity, the header's share being fixed.
    EXPECT_LT(carrier.StealthCapacity(), opaque.StealthCapacity() / 2);
    EXPECT_GT(carrier.StealthCapacity(), 0U);

    const Bytes before(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
    ASSERT_TRUE(carrier.AddMessage("s", "hidden beside transparency", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    std::size_t changed = 0;
    for (std::size_t row = 0; row < 128; ++row) {
        for (std::size_t x = 0; x < 128; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t at = (row * 128 + x) * 3 + c;
                if (x < 64) {
                    ASSERT_EQ(carrier.Buffer()[at], before[at]) << "transparent byte " << at;
                }
                changed += carrier.Buffer()[at] != before[at] ? 1 : 0;
            }
        }
    }
    EXPECT_GT(changed, 0U);

    TempDir dir;
    CCarrier loaded;
    Reload(carrier, loaded, dir, CarrierFormat::Png);
    ASSERT_EQ(Unlock(loaded, kPassword), 1U);
    EXPECT_EQ(Content(loaded, 0), "hidden beside transparency");
}

// A BMP has no alpha: its reader would count every pixel as carrying the
// payload and no longer find it. Such a save is refused; the carrier stays as
// it was and still saves as PNG.
TEST(StealthCarrier, TransparentPictureKeepsItsPayloadOnlyAsPng)
{
    const Bytes png = HalfTransparentPng(128);
    CCarrier carrier;
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapMemory(png.data(), png.size(), &error)) << CarrierErrorText(error);
    Cheap(carrier);
    ASSERT_TRUE(carrier.AddMessage("s", "kept in PNG only", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    const Bytes before(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());

    TempDir dir;
    const std::string bmp = dir.File("out.bmp");
    EXPECT_FALSE(carrier.SaveBitmapFile(bmp, CarrierFormat::Bmp, &error));
    EXPECT_EQ(error, CarrierError::StealthNeedsPng);
    EXPECT_FALSE(carrier.ConvertBitmapFile(bmp, CarrierFormat::Bmp, &error));
    EXPECT_EQ(error, CarrierError::StealthNeedsPng);
    EXPECT_FALSE(std::filesystem::exists(bmp));
    EXPECT_TRUE(carrier.HasAlpha());
    EXPECT_TRUE(carrier.IsModified());
    EXPECT_EQ(carrier.ItemCount(), 1U);
    EXPECT_EQ(ChangedBytes(carrier, before), 0U);

    CCarrier loaded;
    Reload(carrier, loaded, dir, CarrierFormat::Png);
    ASSERT_EQ(Unlock(loaded, kPassword), 1U);
    EXPECT_EQ(Content(loaded, 0), "kept in PNG only");
    // Unlocked from the file, unchanged: the written pixels would lose it all the same.
    EXPECT_FALSE(loaded.ConvertBitmapFile(bmp, CarrierFormat::Bmp, &error));
    EXPECT_EQ(error, CarrierError::StealthNeedsPng);
    EXPECT_FALSE(std::filesystem::exists(bmp));
}

TEST(StealthCarrier, BmpSaveOfAPngWithoutTransparentPixelsOrWithoutPayload)
{
    struct Case
    {
        const char* name;
        std::uint32_t transparentColumns;
        bool stealth;
    };
    const Case cases[] = {
        {"opaque alpha with stealth items", 0, true},
        {"transparent without stealth items", 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = RgbaPng(128, c.transparentColumns);
        CCarrier carrier;
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.LoadBitmapMemory(png.data(), png.size(), &error)) << CarrierErrorText(error);
        Cheap(carrier);
        // A classic item's password is shorter than any stealth one.
        const std::string password = c.stealth ? kPassword : "classic";
        ASSERT_TRUE(carrier.AddMessage("m", "in a BMP", password,
                                       c.stealth ? ItemProtection::Stealth : ItemProtection::Classic, &error))
            << CarrierErrorText(error);
        TempDir dir;
        CCarrier loaded;
        Reload(carrier, loaded, dir, CarrierFormat::Bmp);
        EXPECT_FALSE(loaded.HasAlpha());
        ASSERT_EQ(Unlock(loaded, password), 1U);
        EXPECT_EQ(Content(loaded, 0), "in a BMP");
    }
}

TEST(StealthCarrier, EveryProtectionRefusesTheMix)
{
    // Classic or sealed items present: no stealth item, no stealth capacity.
    for (const ItemProtection present : {ItemProtection::Classic, ItemProtection::Sealed}) {
        CCarrier carrier;
        LoadNoise(carrier);
        ASSERT_TRUE(carrier.SetSealCosts(SEAL_MIN_COSTS));
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.AddMessage("c", "classic", "longer password", present, &error)) << CarrierErrorText(error);
        EXPECT_EQ(carrier.StealthCapacity(), 0U);
        EXPECT_FALSE(carrier.MessageFits("s", "x", ItemProtection::Stealth));
        EXPECT_FALSE(carrier.AddMessage("s", "x", kPassword, ItemProtection::Stealth, &error));
        EXPECT_EQ(error, CarrierError::StealthMix);
        EXPECT_EQ(carrier.ItemCount(), 1U);
    }

    // A stealth payload unlocked: no classic or sealed item, no sealing, no second password.
    CCarrier carrier;
    LoadNoise(carrier);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("s", "stealth", kPassword, ItemProtection::Stealth, &error));
    EXPECT_TRUE(carrier.StealthUnlocked());
    for (const ItemProtection refused : {ItemProtection::Classic, ItemProtection::Sealed}) {
        EXPECT_FALSE(carrier.MessageFits("c", "x", refused));
        EXPECT_FALSE(carrier.AddMessage("c", "x", "longer password", refused, &error));
        EXPECT_EQ(error, CarrierError::StealthUnlocked);
    }
    EXPECT_FALSE(carrier.SealItem(0, "another long password", &error));
    EXPECT_EQ(error, CarrierError::StealthUnlocked);
    EXPECT_FALSE(carrier.AddMessage("s2", "x", kOther, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::StealthPasswordDiffers);
    EXPECT_EQ(carrier.ItemCount(), 1U);
    // The same password adds to the payload.
    ASSERT_TRUE(carrier.AddMessage("s2", "more", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    EXPECT_EQ(carrier.ItemCount(), 2U);
}

TEST(StealthCarrier, ShortPasswordsAreRefusedAsForSealedItems)
{
    CCarrier carrier;
    LoadNoise(carrier);
    CarrierError error = CarrierError::None;
    EXPECT_FALSE(carrier.AddMessage("s", "x", "short", ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::PasswordTooShort);
}

TEST(StealthCarrier, WrongPasswordFindsNothing)
{
    CCarrier carrier;
    LoadNoise(carrier);
    ASSERT_TRUE(carrier.AddMessage("s", "secret", kPassword, ItemProtection::Stealth));
    TempDir dir;
    CCarrier loaded;
    Reload(carrier, loaded, dir);
    for (const std::string& wrong : {kOther, std::string("x"), kPassword + " "}) {
        UnlockReport report;
        EXPECT_EQ(Unlock(loaded, wrong, &report), 0U) << wrong;
        EXPECT_EQ(report.m_nStealthDamaged, 0U);
        EXPECT_EQ(loaded.ItemCount(), 0U);
    }
    EXPECT_EQ(Unlock(loaded, kPassword), 1U);
}

// Bit flips anywhere in the picture: the payload is found whole, reported
// damaged, or not found; never anything else.
TEST(StealthCarrier, FlippedBitsNeverGiveOtherContent)
{
    CCarrier carrier;
    LoadNoise(carrier, 96);
    const std::string content = "the one true content";
    ASSERT_TRUE(carrier.AddMessage("s", content, kPassword, ItemProtection::Stealth));
    const Bytes stego(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
    std::mt19937 rng(11);
    int whole = 0;
    int lost = 0;
    for (int trial = 0; trial < 40; ++trial) {
        Bytes damaged = stego;
        const int flips = 1 + trial % 4;
        for (int f = 0; f < flips; ++f) {
            damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1U << (rng() % 8));
        }
        CCarrier reader;
        LoadBmp(reader, 96, 96, damaged);
        UnlockReport report;
        const std::uint32_t found = Unlock(reader, kPassword, &report);
        if (found == 0) {
            ++lost;
            continue;
        }
        ASSERT_EQ(found, 1U);
        EXPECT_EQ(report.m_nStealthDamaged, 0U);
        EXPECT_EQ(reader.Item(0).m_strTitle, "s");
        EXPECT_EQ(Content(reader, 0), content);
        ++whole;
    }
    // Most single flips miss the few bytes that carry anything.
    EXPECT_GT(whole, 0);
    EXPECT_GT(lost, 0);
}

TEST(StealthCarrier, AuthenticPayloadThatIsNoItemListIsDamaged)
{
    CCarrier carrier;
    LoadNoise(carrier);
    CUsableMask usable;
    ASSERT_TRUE(usable.Reset(carrier.BufferSize(), true));
    CHillCost costs(carrier.Buffer(), PlaneLayout{128, 128, 3}, &usable, 1);
    StealthParams params;
    params.costs = SEAL_MIN_COSTS;
    // Authentic under the password, but a version this program does not know.
    const std::uint8_t plain[] = {2, 1, 0, 0, 0};
    ASSERT_EQ(HideStealthPayload(carrier.Buffer(), carrier.BufferSize(), usable, costs, kPassword, plain, sizeof plain,
                                 params),
              StegoStatus::Ok);
    UnlockReport report;
    EXPECT_EQ(Unlock(carrier, kPassword, &report), 0U);
    EXPECT_EQ(report.m_nStealthDamaged, 1U);
    EXPECT_EQ(carrier.ItemCount(), 0U);
}

TEST(StealthCarrier, TooSmallOrTooFlatTakesNothing)
{
    CarrierError error = CarrierError::None;
    CCarrier small;
    LoadNoise(small, 16);
    EXPECT_EQ(small.StealthCapacity(), 0U);
    EXPECT_FALSE(small.AddMessage("s", "x", kPassword, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::NotEnoughSpace);

    // A picture whose room is nothing says so, and its add refuses for the same reason, changing nothing.
    struct Case
    {
        const char* name;
        Bytes pixels;
    };
    const Case cases[] = {
        {"flat", Bytes(128 * 128 * 3, 0x80)},
        {"busy in a small corner", PartlyBusy(128, 24, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier flat;
        LoadBmp(flat, 128, 128, c.pixels);
        EXPECT_EQ(flat.StealthCapacity(), 0U);
        EXPECT_EQ(flat.StealthFreeBytes(), 0U);
        EXPECT_EQ(flat.StealthRefusal(), CarrierError::PictureTooFlat);
        EXPECT_FALSE(flat.MessageFits("s", "x", ItemProtection::Stealth));
        const Bytes before(flat.Buffer(), flat.Buffer() + flat.BufferSize());
        EXPECT_FALSE(flat.AddMessage("s", "x", kPassword, ItemProtection::Stealth, &error));
        EXPECT_EQ(error, CarrierError::PictureTooFlat);
        EXPECT_EQ(flat.ItemCount(), 0U);
        EXPECT_EQ(ChangedBytes(flat, before), 0U);
    }
}

// Busy only in one corner: a small payload fits; a large one, at the highest
// limit, asks nearly every byte that may change to carry a bit, and the code
// finds no way.
TEST(StealthCarrier, FailedAddKeepsThePayloadThere)
{
    CCarrier carrier;
    LoadBmp(carrier, 128, 128, PartlyBusy(128, 64, 64));
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("small", "x", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    const Bytes before(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
    ASSERT_TRUE(carrier.SetStealthPayloadLimit(STEALTH_MAX_LIMIT));
    const std::string large = RandomText(carrier.StealthCapacity() - 40, 8);
    ASSERT_TRUE(carrier.MessageFits("large", large, ItemProtection::Stealth));
    EXPECT_FALSE(carrier.AddMessage("large", large, kPassword, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::PictureTooFlat);
    EXPECT_EQ(carrier.ItemCount(), 1U);
    // The payload is there again (under a fresh salt, so not byte for byte).
    EXPECT_NE(Bytes(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize()), before);
    TempDir dir;
    CCarrier loaded;
    Reload(carrier, loaded, dir);
    ASSERT_EQ(Unlock(loaded, kPassword), 1U);
    EXPECT_EQ(Content(loaded, 0), "x");
}

TEST(StealthCarrier, ValidDigestOfAnEmptyCarrierDoesNotSurvive)
{
    TempDir dir;
    CCarrier plain;
    // The bottom rows, where the digest lies, flat: the embedding never changes them.
    Bytes pixels = PatternPixels(128, 128, 9);
    std::fill(pixels.begin(), pixels.begin() + 128 * 3 * 4, 0x80);
    LoadBmp(plain, 128, 128, pixels);
    CCarrier withDigest;
    Reload(plain, withDigest, dir); // a save stores count 0 and the digest
    ASSERT_TRUE(withDigest.DigestValid());
    ASSERT_EQ(withDigest.ItemCount(), 0U);
    EXPECT_GT(withDigest.StealthCapacity(), 0U);

    CarrierError error = CarrierError::None;
    ASSERT_TRUE(withDigest.AddMessage("s", "x", kPassword, ItemProtection::Stealth, &error)) << CarrierErrorText(error);
    CCarrier loaded;
    Reload(withDigest, loaded, dir);
    EXPECT_FALSE(loaded.DigestValid());
    ASSERT_EQ(Unlock(loaded, kPassword), 1U);

    // Removing the last item leaves no digest either.
    ASSERT_TRUE(loaded.RemoveItem(0, &error)) << CarrierErrorText(error);
    CCarrier emptied;
    Reload(loaded, emptied, dir);
    EXPECT_FALSE(emptied.DigestValid());
}

TEST(StealthCarrier, RemovingReembedsTheRestAndTheLastLeavesNothing)
{
    TempDir dir;
    CCarrier carrier;
    LoadNoise(carrier);
    ASSERT_TRUE(carrier.AddMessage("a", "first", kPassword, ItemProtection::Stealth));
    ASSERT_TRUE(carrier.AddMessage("b", "second", kPassword, ItemProtection::Stealth));
    CCarrier loaded;
    Reload(carrier, loaded, dir);
    ASSERT_EQ(Unlock(loaded, kPassword), 2U);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(loaded.RemoveItem(0, &error)) << CarrierErrorText(error);
    EXPECT_EQ(loaded.ItemCount(), 1U);

    CCarrier rest;
    Reload(loaded, rest, dir);
    ASSERT_EQ(Unlock(rest, kPassword), 1U);
    EXPECT_EQ(rest.Item(0).m_strTitle, "b");
    EXPECT_EQ(Content(rest, 0), "second");

    ASSERT_TRUE(rest.RemoveItem(0, &error)) << CarrierErrorText(error);
    EXPECT_FALSE(rest.StealthUnlocked());
    CCarrier none;
    Reload(rest, none, dir);
    UnlockReport report;
    EXPECT_EQ(Unlock(none, kPassword, &report), 0U);
    EXPECT_EQ(report.m_nStealthDamaged, 0U);
    // With the payload gone, classic items may come again.
    EXPECT_TRUE(none.AddMessage("c", "classic", "pw", &error)) << CarrierErrorText(error);
}

// Classic items added after stealth work in the same session (a payload
// added and removed again, or an add the picture refused) are saved with
// count and digest, so that the saved file holds them.
TEST(StealthCarrier, ClassicItemsAfterStealthWorkAreSaved)
{
    struct Case
    {
        const char* name;
        Bytes pixels;
        bool addAndRemove; // else a stealth add that fails
    };
    const Case cases[] = {
        {"stealth item added and removed", PatternPixels(128, 128, 7), true},
        {"stealth add refused as too flat", Bytes(128 * 128 * 3, 0x80), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier carrier;
        LoadBmp(carrier, 128, 128, c.pixels);
        CarrierError error = CarrierError::None;
        if (c.addAndRemove) {
            ASSERT_TRUE(carrier.AddMessage("s", "stealth", kPassword, ItemProtection::Stealth, &error))
                << CarrierErrorText(error);
            ASSERT_TRUE(carrier.RemoveItem(0, &error)) << CarrierErrorText(error);
        } else {
            ASSERT_FALSE(carrier.AddMessage("s", "stealth", kPassword, ItemProtection::Stealth, &error));
        }
        ASSERT_TRUE(carrier.AddMessage("c", "classic", "pw", &error)) << CarrierErrorText(error);
        TempDir dir;
        CCarrier loaded;
        Reload(carrier, loaded, dir, CarrierFormat::Png);
        EXPECT_TRUE(loaded.DigestValid());
        ASSERT_EQ(loaded.ItemCount(), 1U);
        ASSERT_EQ(Unlock(loaded, "pw"), 1U);
        EXPECT_EQ(Content(loaded, 0), "classic");
    }
}

// A payload hidden at a higher limit than the one set now: removing an item
// leaves less than the whole took, so the rest goes back in, at the least
// limit that holds it; one byte of it more than the default holds, so the
// removal works only because of that.
TEST(StealthCarrier, RemovingFromAPayloadMadeAtAHigherLimit)
{
    struct Case
    {
        const char* name;
        Bytes file; // a BMP or a JPEG
    };
    const Case cases[] = {
        {"pixels", BuildBmp24(128, 128, PatternPixels(128, 128, 7))},
        {"jpeg", PhotoJpeg("baboon", JpegShape{}, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapMemory(c.file.data(), c.file.size()));
        Cheap(carrier);
        const bool jpeg = carrier.Jpeg() != nullptr;
        const std::uint64_t atDefault = carrier.StealthCapacity();
        ASSERT_GT(atDefault, 100U);
        ASSERT_TRUE(jpeg ? carrier.SetStealthJpegPayloadLimit(0.5) : carrier.SetStealthPayloadLimit(0.5));
        const std::string first = RandomText(atDefault, 1);
        const std::string second = RandomText(atDefault, 2);
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.AddMessage("a", first, kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        ASSERT_TRUE(carrier.AddMessage("b", second, kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);

        TempDir dir;
        const std::string path = dir.File(jpeg ? "s.jpg" : "s.png");
        ASSERT_TRUE(carrier.SaveBitmapFile(path, jpeg ? CarrierFormat::Jpeg : CarrierFormat::Png, &error))
            << CarrierErrorText(error);
        CCarrier loaded; // at the default limit
        ASSERT_TRUE(loaded.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        Cheap(loaded);
        ASSERT_EQ(Unlock(loaded, kPassword), 2U);
        ASSERT_TRUE(loaded.RemoveItem(0, &error)) << CarrierErrorText(error);
        EXPECT_EQ(loaded.ItemCount(), 1U);
        // The limit set stays what it was.
        EXPECT_DOUBLE_EQ(jpeg ? loaded.StealthJpegPayloadLimit() : loaded.StealthPayloadLimit(), 0.1);
        ASSERT_TRUE(loaded.SaveBitmapFile(path, jpeg ? CarrierFormat::Jpeg : CarrierFormat::Png, &error))
            << CarrierErrorText(error);
        CCarrier rest;
        ASSERT_TRUE(rest.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        Cheap(rest);
        ASSERT_EQ(Unlock(rest, kPassword), 1U);
        EXPECT_EQ(rest.Item(0).m_strTitle, "b");
        EXPECT_EQ(Content(rest, 0), second);
    }
}

TEST(StealthCarrier, RepeatedChangesDoNotPileUp)
{
    CCarrier once;
    LoadNoise(once);
    const Bytes original(once.Buffer(), once.Buffer() + once.BufferSize());
    const std::string content = RandomText(200, 3);
    ASSERT_TRUE(once.AddMessage("s", content, kPassword, ItemProtection::Stealth));
    const std::size_t single = ChangedBytes(once, original);

    CCarrier many;
    LoadNoise(many);
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(many.AddMessage("s", content, kPassword, ItemProtection::Stealth));
        ASSERT_TRUE(many.AddMessage("t", "x", kPassword, ItemProtection::Stealth));
        ASSERT_TRUE(many.RemoveItem(1));
        ASSERT_TRUE(many.RemoveItem(0));
    }
    ASSERT_TRUE(many.AddMessage("s", content, kPassword, ItemProtection::Stealth));
    // One payload's changes, not sixteen embeddings': an equal payload under a fresh salt changes about as many.
    EXPECT_LT(ChangedBytes(many, original), single * 3 / 2);
    // Every embedding draws a fresh salt: the same items never give the same picture.
    EXPECT_NE(Bytes(many.Buffer(), many.Buffer() + many.BufferSize()),
              Bytes(once.Buffer(), once.Buffer() + once.BufferSize()));
}

TEST(StealthCarrier, UnlockReportsProgressAndCanBeCancelled)
{
    CCarrier carrier;
    LoadNoise(carrier);
    ASSERT_TRUE(carrier.AddMessage("s", "x", kPassword, ItemProtection::Stealth));
    TempDir dir;
    CCarrier loaded;
    Reload(carrier, loaded, dir);

    UnlockOptions cancel;
    int asked = 0;
    cancel.m_progress = [&asked](std::size_t, std::size_t total) {
        EXPECT_EQ(total, 1U);
        ++asked;
        return false;
    };
    UnlockReport report;
    CarrierError error = CarrierError::None;
    EXPECT_FALSE(loaded.UnlockItems(kPassword, cancel, report, &error));
    EXPECT_EQ(error, CarrierError::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(loaded.ItemCount(), 0U);

    UnlockOptions count;
    std::vector<std::size_t> done;
    count.m_progress = [&done](std::size_t d, std::size_t) {
        done.push_back(d);
        return true;
    };
    ASSERT_TRUE(loaded.UnlockItems(kPassword, count, report, &error));
    EXPECT_EQ(report.m_nUnlocked, 1U);
    EXPECT_EQ(report.m_nDerivations, 1U);
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1}));
}

} // namespace
} // namespace quillmere::test
