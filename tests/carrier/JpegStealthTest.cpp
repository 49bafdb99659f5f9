// Stealth items in a JPEG's coefficients through the carrier: round trips in
// every kind of JPEG, what the saved file's coefficients show (±1, never DC,
// nothing else touched), removing, re-saving untouched, the capacity counted
// over non-zero AC coefficients, and the refusals.

#include "carrier/Carrier.h"
#include "carrier/picture/jpeg/JpegCoefficientCheck.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "tests/carrier/support/JpegCrafted.h"
#include "tests/carrier/support/JpegFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

// kPassword hides the items, kOther must open nothing, and kClassic is used for items stored in
// the pixels.
const std::string kPassword = "jpeg stealth password";
const std::string kOther = "another stealth password";
const std::string kClassic = "classic pw";

// Covers are parametrised by this type. Entries given no width and height leave both at zero, and
// that zero is passed on to PhotoJpeg.
struct Source
{
    const char* name;
    const char* photo;
    JpegShape shape;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

const Source kSources[] = {
    {"baseline420", "baboon", {90, false, false, 2, 2, 0}},
    {"progressive420", "astronaut", {85, true, false, 2, 2, 0}},
    {"gray", "leuven", {80, false, true, 1, 1, 0}},
    {"progressiveGray", "bus", {75, true, true, 1, 1, 0}},
    // Odd size (partial blocks and MCUs), no subsampling, restart markers.
    {"odd444restart", "chelsea", {95, false, false, 1, 1, 1}, 299, 277},
};

// gtest finds this overload and prints a Source parameter by its name in failure messages, rather
// than as raw bytes.
void PrintTo(const Source& source, std::ostream* out)
{
    *out << source.name;
}

// A read error counts as a non-fatal failure, and the function returns whatever the picture holds
// at that point.
JpegPicture Coefficients(const Bytes& file)
{
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(file.data(), file.size(), picture), CarrierError::None);
    return picture;
}

// changes counts every coefficient that moved, notOneStep counts those that moved by more than
// one, and dc counts moves at index 0.
struct Difference
{
    std::size_t changes = 0;
    std::size_t notOneStep = 0;
    std::size_t dc = 0;
    bool sameShape = true;
};

// How `after`'s coefficients differ from `before`'s.
Difference Compare(const JpegPicture& before, const JpegPicture& after)
{
    Difference d;
    // The shape check compares component count, the progressive flag, the quantisation tables and
    // the scan count. When any of these differ, no coefficients are counted; when a later
    // component's size or sampling differs, only the components before it are counted.
    d.sameShape = before.components.size() == after.components.size() && before.progressive == after.progressive &&
                  before.quantTables == after.quantTables && before.scans.size() == after.scans.size();
    for (std::size_t c = 0; d.sameShape && c < before.components.size(); ++c) {
        const JpegComponent& a = before.components[c];
        const JpegComponent& b = after.components[c];
        if (a.widthInBlocks != b.widthInBlocks || a.heightInBlocks != b.heightInBlocks || a.hSampling != b.hSampling ||
            a.vSampling != b.vSampling) {
            d.sameShape = false;
            break;
        }
        for (std::uint32_t row = 0; row < a.heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < a.widthInBlocks; ++column) {
                for (std::size_t k = 0; k < 64; ++k) {
                    // The difference is taken as an int. A value going from 3 to 1 gives -2, which
                    // counts both as a change and as notOneStep.
                    const int step = b.Block(row, column)[k] - a.Block(row, column)[k];
                    d.changes += step != 0 ? 1 : 0;
                    d.notOneStep += std::abs(step) > 1 ? 1 : 0;
                    d.dc += k == 0 && step != 0 ? 1 : 0;
                }
            }
        }
    }
    return d;
}

// A failed ASSERT inside this void helper returns from the helper only, so the calling test
// carries on. Every load also sets the stealth costs to SEAL_MIN_COSTS, so all carriers in these
// tests share that setting.
void Load(CCarrier& carrier, const Bytes& file)
{
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapMemory(file.data(), file.size(), &error)) << CarrierErrorText(error);
    ASSERT_NE(carrier.Jpeg(), nullptr);
    ASSERT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
}

// Saves as JPEG and gives the file.
Bytes SaveJpeg(CCarrier& carrier, const TempDir& dir, const std::string& name = "out.jpg")
{
    CarrierError error = CarrierError::None;
    // If the save fails, ReadFileBytes reads whatever is already at that path. A test that reuses
    // a name therefore gets the earlier file.
    EXPECT_TRUE(carrier.SaveBitmapFile(dir.File(name), CarrierFormat::Jpeg, &error)) << CarrierErrorText(error);
    return ReadFileBytes(dir.File(name));
}

// Returns the count reported by UnlockItems; a failed call is recorded as a non-fatal failure.
std::uint32_t Unlock(CCarrier& carrier, const std::string& password)
{
    std::uint32_t unlocked = 0;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.UnlockItems(password, unlocked, &error)) << CarrierErrorText(error);
    return unlocked;
}

std::string Content(const CCarrier& carrier, std::uint32_t index)
{
    std::vector<std::uint8_t> bytes;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.ReadItemContent(index, bytes, &error)) << CarrierErrorText(error);
    return {bytes.begin(), bytes.end()};
}

// The output depends only on the seed. Its bytes cover all 256 values, NUL included, so the
// content is binary rather than printable text.
std::string RandomText(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) {
        c = static_cast<char>(rng());
    }
    return out;
}

class JpegStealthTest : public ::testing::TestWithParam<Source>
{};

// The parameter's name becomes the test suffix, for example
// Kinds/JpegStealthTest.HiddenItemsTravelInTheCoefficientsAlone/gray.
INSTANTIATE_TEST_SUITE_P(Kinds, JpegStealthTest, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& param) { return std::string(param.param.name); });

TEST_P(JpegStealthTest, HiddenItemsTravelInTheCoefficientsAlone)
{
    const Source& source = GetParam();
    const Bytes cover = PhotoJpeg(source.photo, source.shape, source.width, source.height);
    ASSERT_FALSE(cover.empty());
    TempDir dir;
    CCarrier carrier;
    Load(carrier, cover);
    // The cover must have room for more than 200 bytes before the 120-byte message and the 2-byte
    // file are added.
    ASSERT_GT(carrier.StealthCapacity(), 200U);
    const std::string text = RandomText(120, 3);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("first", text, kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    const std::string note = dir.Write("note.txt", Bytes{'h', 'i'});
    ASSERT_TRUE(carrier.AddFile(note, kPassword, ItemProtection::Stealth, &error)) << CarrierErrorText(error);
    const Bytes stego = SaveJpeg(carrier, dir);
    // A successful save clears the modified flag.
    EXPECT_FALSE(carrier.IsModified());

    // The saved file against its cover must show the same shape, at least one change, every change
    // of exactly one, and no DC term touched.
    const Difference d = Compare(Coefficients(cover), Coefficients(stego));
    EXPECT_TRUE(d.sameShape);
    EXPECT_GT(d.changes, 0U);
    EXPECT_EQ(d.notOneStep, 0U);
    EXPECT_EQ(d.dc, 0U);

    CCarrier loaded;
    Load(loaded, stego);
    // Stealth items stay hidden after loading, and a wrong password opens nothing; only kPassword
    // reveals both items, in the order they were added.
    EXPECT_EQ(loaded.ItemCount(), 0U);
    EXPECT_EQ(Unlock(loaded, kOther), 0U);
    ASSERT_EQ(Unlock(loaded, kPassword), 2U);
    EXPECT_EQ(loaded.Item(0).m_strTitle, "first");
    EXPECT_EQ(loaded.Item(0).m_protection, ItemProtection::Stealth);
    EXPECT_EQ(Content(loaded, 0), text);
    EXPECT_EQ(loaded.Item(1).m_strTitle, "note.txt");
    EXPECT_EQ(Content(loaded, 1), "hi");

    // The cover itself holds nothing under the password.
    CCarrier plain;
    Load(plain, cover);
    EXPECT_EQ(Unlock(plain, kPassword), 0U);
}

TEST_P(JpegStealthTest, AnUntouchedJpegSavesItsCoefficientsUnchanged)
{
    const Source& source = GetParam();
    const Bytes cover = PhotoJpeg(source.photo, source.shape, source.width, source.height);
    TempDir dir;
    CCarrier carrier;
    Load(carrier, cover);
    // Loading and saving with no items must reproduce every coefficient, for each kind of cover,
    // including progressive, grey and restart-marker files.
    const Difference d = Compare(Coefficients(cover), Coefficients(SaveJpeg(carrier, dir)));
    EXPECT_TRUE(d.sameShape);
    EXPECT_EQ(d.changes, 0U);
}

TEST(JpegStealthTest, RemovingReEmbedsFromTheLoadedCoefficients)
{
    const Bytes cover = PhotoJpeg("baboon", JpegShape{});
    TempDir dir;
    CCarrier carrier;
    Load(carrier, cover);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("one", "first message", kPassword, ItemProtection::Stealth, &error));
    ASSERT_TRUE(carrier.AddMessage("two", "second message", kPassword, ItemProtection::Stealth, &error));
    const Bytes stego = SaveJpeg(carrier, dir, "two.jpg");

    CCarrier loaded;
    Load(loaded, stego);
    ASSERT_EQ(Unlock(loaded, kPassword), 2U);
    // Unlocked and saved unchanged: the payload's coefficients stay as they are.
    EXPECT_EQ(Compare(Coefficients(stego), Coefficients(SaveJpeg(loaded, dir, "same.jpg"))).changes, 0U);
    // Removing re-embeds the remaining item starting from the loaded stego coefficients, so the
    // file changes again, still only by ±1 steps on AC terms.
    ASSERT_TRUE(loaded.RemoveItem(0, &error)) << CarrierErrorText(error);
    const Bytes one = SaveJpeg(loaded, dir, "one.jpg");
    const Difference d = Compare(Coefficients(stego), Coefficients(one));
    EXPECT_GT(d.changes, 0U);
    EXPECT_EQ(d.notOneStep, 0U);
    EXPECT_EQ(d.dc, 0U);

    CCarrier again;
    Load(again, one);
    ASSERT_EQ(Unlock(again, kPassword), 1U);
    EXPECT_EQ(again.Item(0).m_strTitle, "two");
    EXPECT_EQ(Content(again, 0), "second message");
    // Removing the last item leaves a file from which the password unlocks nothing.
    ASSERT_TRUE(again.RemoveItem(0, &error)) << CarrierErrorText(error);
    const Bytes none = SaveJpeg(again, dir, "none.jpg");
    CCarrier empty;
    Load(empty, none);
    EXPECT_EQ(Unlock(empty, kPassword), 0U);
}

TEST(JpegStealthTest, CapacityCountsNonZeroAcCoefficients)
{
    const Bytes cover = PhotoJpeg("baboon", JpegShape{});
    const JpegPicture picture = Coefficients(cover);
    std::size_t ac = 0;
    std::size_t nonZero = 0;
    for (const JpegComponent& component : picture.components) {
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < component.widthInBlocks; ++column) {
                // ac counts every AC position (63 per block), whether zero or not; nonZero counts
                // only the non-zero ones.
                for (std::size_t k = 1; k < 64; ++k) {
                    ++ac;
                    nonZero += component.Block(row, column)[k] != 0 ? 1 : 0;
                }
            }
        }
    }
    // Bits at the limit, never more than the body's coefficients; bytes less the
    // tag (16), the payload's head (5) and one item's framing (21).
    const auto expected = [&](double limit) {
        // For example, with a limit of 0.2 and 50000 non-zero values, the bits are 10000, provided
        // ac less 10240 is larger. That gives 1250 bytes, less 42, which is 1208.
        const std::size_t bits = std::min(static_cast<std::size_t>(limit * double(nonZero)), ac - 10240);
        return std::uint64_t{bits / 8 - 16 - 5 - 21};
    };
    CCarrier carrier;
    Load(carrier, cover);
    EXPECT_DOUBLE_EQ(carrier.StealthJpegPayloadLimit(), STEALTH_JPEG_DEFAULT_LIMIT);
    EXPECT_EQ(carrier.StealthCapacity(), expected(STEALTH_JPEG_DEFAULT_LIMIT));
    // The pixel limit is another measure and leaves a JPEG's alone.
    ASSERT_TRUE(carrier.SetStealthPayloadLimit(0.5));
    EXPECT_EQ(carrier.StealthCapacity(), expected(STEALTH_JPEG_DEFAULT_LIMIT));
    ASSERT_TRUE(carrier.SetStealthJpegPayloadLimit(0.2));
    EXPECT_EQ(carrier.StealthCapacity(), expected(0.2));
    // Zero, negative and above-one limits are refused, and each refusal leaves the limit set
    // before it.
    for (const double bad : {0.0, -0.1, 1.01}) {
        EXPECT_FALSE(carrier.SetStealthJpegPayloadLimit(bad)) << bad;
    }

    // Exactly full, and one byte more refused.
    ASSERT_TRUE(carrier.SetStealthJpegPayloadLimit(STEALTH_JPEG_DEFAULT_LIMIT));
    const std::uint64_t capacity = carrier.StealthCapacity();
    EXPECT_EQ(carrier.StealthFreeBytes(), capacity);
    CarrierError error = CarrierError::None;
    // A text of exactly capacity bytes is refused, because the one-byte title "t" also counts
    // against the room.
    EXPECT_FALSE(carrier.AddMessage("t", RandomText(capacity, 4), kPassword, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::NotEnoughSpace);
    // capacity - 1 bytes of content plus the one-byte title fill the room exactly.
    const std::string full = RandomText(capacity - 1, 4);
    ASSERT_TRUE(carrier.AddMessage("t", full, kPassword, ItemProtection::Stealth, &error)) << CarrierErrorText(error);
    // The payload takes all of the room: head and framing, title and content.
    EXPECT_EQ(carrier.StealthUsedBytes(), capacity + 5 + 21);
    EXPECT_EQ(carrier.StealthFreeBytes(), 0U);
    // Once the room is full, the carrier reports NotEnoughSpace as its reason to offer no further
    // stealth room.
    EXPECT_EQ(carrier.StealthRefusal(), CarrierError::NotEnoughSpace);
    TempDir dir;
    CCarrier loaded;
    Load(loaded, SaveJpeg(carrier, dir));
    ASSERT_EQ(Unlock(loaded, kPassword), 1U);
    EXPECT_EQ(Content(loaded, 0), full);
}

TEST(JpegStealthTest, RefusalsKeepEachKindOfItemWhereItLives)
{
    const Bytes cover = PhotoJpeg("astronaut", JpegShape{});
    TempDir dir;
    CarrierError error = CarrierError::None;

    // Stealth items live in the coefficients: PNG and BMP would lose them.
    CCarrier stealth;
    Load(stealth, cover);
    ASSERT_TRUE(stealth.AddMessage("s", "stealthy", kPassword, ItemProtection::Stealth, &error));
    // For both PNG and BMP, saving and converting each refuse with JpegStealthNeedsJpeg, and no
    // file appears at the path.
    for (const CarrierFormat format : {CarrierFormat::Png, CarrierFormat::Bmp}) {
        const std::string path = dir.File(format == CarrierFormat::Png ? "s.png" : "s.bmp");
        EXPECT_FALSE(stealth.SaveBitmapFile(path, format, &error));
        EXPECT_EQ(error, CarrierError::JpegStealthNeedsJpeg);
        EXPECT_FALSE(stealth.ConvertBitmapFile(path, format, &error));
        EXPECT_EQ(error, CarrierError::JpegStealthNeedsJpeg);
        EXPECT_TRUE(ReadFileBytes(path).empty());
    }
    // Called without a protection, AddMessage adds a classic item, which is refused while a
    // stealth item is held. The carrier stays modified from the earlier stealth add.
    EXPECT_FALSE(stealth.AddMessage("c", "classic", kClassic, &error));
    EXPECT_EQ(error, CarrierError::StealthUnlocked);
    EXPECT_TRUE(stealth.IsModified());

    // Classic items live in the pixels: no stealth beside them, and no JPEG.
    CCarrier classic;
    Load(classic, cover);
    ASSERT_TRUE(classic.AddMessage("c", "classic", kClassic, &error)) << CarrierErrorText(error);
    EXPECT_FALSE(classic.AddMessage("s", "stealthy", kOther, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::StealthMix);
    EXPECT_EQ(classic.StealthCapacity(), 0U);
    // Classic items refuse a JPEG save with JpegNeedsExactPixels, while a PNG save of the same
    // carrier succeeds.
    EXPECT_FALSE(classic.SaveBitmapFile(dir.File("c.jpg"), CarrierFormat::Jpeg, &error));
    EXPECT_EQ(error, CarrierError::JpegNeedsExactPixels);
    EXPECT_TRUE(classic.SaveBitmapFile(dir.File("c.png"), CarrierFormat::Png, &error)) << CarrierErrorText(error);

    // A JPEG too small for the payload's header takes nothing.
    CCarrier small;
    // This corpus file has no stealth room at all. Adding is refused with NotEnoughSpace and
    // leaves the carrier unmodified.
    Load(small, ReadFileBytes(std::string(QUILLMERE_JPEG_DIR) + "/progressive-420.jpg"));
    EXPECT_EQ(small.StealthCapacity(), 0U);
    EXPECT_FALSE(small.AddMessage("s", "x", kPassword, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::NotEnoughSpace);
    EXPECT_FALSE(small.IsModified());
}

// A 4:4:4 cover whose components each start with a DC scan of their own.
Bytes SeparateScans()
{
    const Bytes cover = PhotoJpeg("baboon", JpegShape{90, false, false, 1, 1, 0}, 256, 192);
    return WithScans(cover, {Scan({0}, 0, 0), Scan({1}, 0, 0), Scan({2}, 0, 0), Scan({0}, 1, 63), Scan({1}, 1, 63),
                             Scan({2}, 1, 63)});
}

TEST(JpegStealthTest, StealthItemsSurviveScansOnlyADecoderWrites)
{
    std::array<std::uint16_t, 64> coarse{};
    coarse.fill(24);
    struct Case
    {
        const char* name;
        Bytes file;
        bool redefined;
    };
    const Case cases[] = {
        // Cr never coded: decoders take it, the encoder insists on a DC scan for it.
        {"component without scans", WithoutScansOf(SeparateScans(), 3), false},
        // The chroma's table redefined before their first scans.
        {"table redefined", InsertBeforeScan(SeparateScans(), 1, DqtSegment(1, coarse)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CCarrier carrier;
        Load(carrier, c.file);
        // The carrier accepts both crafted files for stealth, even though the encoder would not
        // write their scans as they are.
        EXPECT_EQ(carrier.JpegStealthRefusal(), CarrierError::None);
        const std::string text = RandomText(60, 9);
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.AddMessage("kept", text, kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        const Bytes stego = SaveJpeg(carrier, dir);
        CCarrier loaded;
        Load(loaded, stego);
        ASSERT_EQ(Unlock(loaded, kPassword), 1U);
        EXPECT_EQ(Content(loaded, 0), text);
        // After saving, both chroma components still point at the coarse table, so the
        // coefficients carrying the payload are read under the table the file defined.
        if (c.redefined) {
            const JpegPicture saved = Coefficients(stego);
            EXPECT_EQ(saved.quantTables[saved.components[1].quantTable], coarse);
            EXPECT_EQ(saved.quantTables[saved.components[2].quantTable], coarse);
        }
    }
}

// A cover whose luma's last frequency has a scan of its own at a point
// transform of 10, which codes only zeros; `ahAl` 0x0D makes it 13, which a
// decoder takes and no encoder writes.
Bytes LastFrequencyApart(const Bytes& file, std::uint8_t ahAl)
{
    // Scan 2 is the third scan in the list below, the one holding only the luma's frequency 63.
    return WithApproximation(file, 2, ahAl);
}

Bytes LastFrequencyApart()
{
    // At 256 x 192 with no subsampling, each component has 32 x 24 blocks, which is the bound
    // checked at the end of the last test.
    const Bytes cover = PhotoJpeg("baboon", JpegShape{90, false, false, 1, 1, 0}, 256, 192);
    return WithScans(
        cover, {Scan({0, 1, 2}, 0, 0), Scan({0}, 1, 62), Scan({0}, 63, 63, 0, 10), Scan({1}, 1, 63), Scan({2}, 1, 63)});
}

TEST(JpegStealthTest, AJpegWhoseScansASaveWouldChangeIsRefusedForStealth)
{
    CCarrier carrier;
    // The refusal shows right after loading, before any item exists; AddMessage then fails with
    // the same error and leaves the carrier untouched.
    Load(carrier, LastFrequencyApart(LastFrequencyApart(), 0x0D));
    EXPECT_EQ(carrier.JpegStealthRefusal(), CarrierError::JpegScansNotKept);
    // The wizard asks StealthRefusal what to offer: no stealth room here.
    EXPECT_EQ(carrier.StealthRefusal(), CarrierError::JpegScansNotKept);
    CarrierError error = CarrierError::None;
    EXPECT_FALSE(carrier.AddMessage("lost", "would be lost", kPassword, ItemProtection::Stealth, &error));
    EXPECT_EQ(error, CarrierError::JpegScansNotKept);
    EXPECT_EQ(carrier.ItemCount(), 0U);
    EXPECT_FALSE(carrier.IsModified());
}

TEST(JpegStealthTest, ASaveWhosePayloadDoesNotReadBackReplacesNothing)
{
    TempDir dir;
    CCarrier carrier;
    Load(carrier, LastFrequencyApart());
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("held", "the payload", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    // Its payload opens as read, but a save writes other scans, under which it would not.
    const std::string path = dir.Write("held.jpg", LastFrequencyApart(SaveJpeg(carrier, dir), 0x0D));
    const Bytes before = ReadFileBytes(path);
    CCarrier loaded;
    Load(loaded, before);
    ASSERT_EQ(Unlock(loaded, kPassword), 1U);
    // The save refuses with StealthNotReadBack. The existing file stays byte for byte the same, no
    // file is created at a new path, and the item still reads from memory.
    EXPECT_FALSE(loaded.SaveBitmapFile(path, CarrierFormat::Jpeg, &error));
    EXPECT_EQ(error, CarrierError::StealthNotReadBack);
    EXPECT_TRUE(ReadFileBytes(path) == before);
    EXPECT_FALSE(loaded.SaveBitmapFile(dir.File("new.jpg"), CarrierFormat::Jpeg, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.jpg")));
    EXPECT_EQ(Content(loaded, 0), "the payload");
}

TEST(JpegStealthTest, TheRoomIsCountedInPlaceForEachPicture)
{
    // Sequential, progressive with frequencies not carried to their last bit, grey.
    const Bytes covers[] = {
        PhotoJpeg("baboon", JpegShape{}, 128, 96),
        LastFrequencyApart(),
        PhotoJpeg("bus", JpegShape{75, true, true, 1, 1, 0}, 96, 96),
    };
    // One carrier loads each cover in turn, and its room must match that of a fresh carrier, so
    // nothing carries over between loads.
    CCarrier reused;
    for (const Bytes& cover : covers) {
        const JpegPicture picture = Coefficients(cover);
        JpegAcCount expected;
        for (std::size_t c = 0; c < picture.components.size(); ++c) {
            const JpegComponent& component = picture.components[c];
            const std::uint64_t frequencies = FreelyWritableFrequencies(picture, c);
            for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
                for (std::uint32_t column = 0; column < component.widthInBlocks; ++column) {
                    for (std::size_t k = 1; k < 64; ++k) {
                        // FreelyWritableFrequencies gives a mask with one bit per frequency. A set
                        // bit k counts this block's position k as writable, while nonZero counts
                        // every non-zero AC value whatever the mask says.
                        expected.writable += (frequencies >> k) & 1U;
                        expected.nonZero += component.Block(row, column)[k] != 0 ? 1 : 0;
                    }
                }
            }
        }
        const JpegAcCount count = CountJpegAc(picture);
        EXPECT_EQ(count.writable, expected.writable);
        EXPECT_EQ(count.nonZero, expected.nonZero);
        // A carrier that loads one picture after another counts each anew.
        CCarrier fresh;
        Load(fresh, cover);
        Load(reused, cover);
        EXPECT_EQ(reused.StealthCapacity(), fresh.StealthCapacity());
    }
    // The second cover has 63 x 3 x 32 x 24 = 145152 AC positions. A writable count below that
    // means at least one position is left out.
    EXPECT_LT(CountJpegAc(Coefficients(covers[1])).writable, 63U * 3 * 32 * 24);
}

} // namespace
} // namespace quillmere::test
