// A BMP saved as BMP keeps its cover's file: headers of every version with
// their colour-space fields, resolutions, reserved fields, a profile before
// or after the rows, row padding, a 32-bit pixel's fourth byte and trailing
// data. An unchanged picture comes back byte for byte; classic and stealth
// items change the colour bytes of the pixels and nothing else. A paletted
// or 16-bit cover comes back as it was while unchanged, as 24 bits once not.

#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/TempDir.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace quillmere::test {
namespace {

const std::string kClassic = "classic pw";
const std::string kStealth = "stealth cover password";

void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

constexpr std::size_t kInfo = 14; // where the info header starts
// Rows enough for a stealth payload in noise.
constexpr std::size_t kRows = 200;

// Noise, so that a stealth payload finds room.
Bytes NoiseRows(std::int32_t width, std::uint16_t bits, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes rows(StoredRowBytes(width, bits) * kRows);
    for (std::uint8_t& byte : rows) {
        byte = static_cast<std::uint8_t>(rng());
    }
    if (bits == 24) {
        // Zero padding, as writers leave it (one case below sets its own).
        const std::size_t row = StoredRowBytes(width, bits);
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t i = static_cast<std::size_t>(width) * 3; i < row; ++i) {
                rows[r * row + i] = 0;
            }
        }
    }
    return rows;
}

struct Cover
{
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bits;
    std::int32_t width;
    std::int32_t xRes, yRes;
    // Changes the file BuildBmp made (colour-space fields, profiles, trailing data).
    std::function<void(Bytes&)> finish;
};

// V4 and V5 colour-space fields: type, endpoints and gamma, then V5's intent.
void ColourSpace(Bytes& file, std::uint32_t type)
{
    Put32(file, kInfo + 56, type);
    for (std::size_t i = 0; i < 9; ++i) {
        Put32(file, kInfo + 60 + 4 * i, 0x00100000U + static_cast<std::uint32_t>(i) * 0x1111);
    }
    Put32(file, kInfo + 96, 0x00023333);
    Put32(file, kInfo + 100, 0x00024444);
    Put32(file, kInfo + 104, 0x00025555);
    if (ReadLe32(file, kInfo) == 124) {
        Put32(file, kInfo + 108, 4); // LCS_GM_IMAGES
    }
}

// A V5 profile after the rows, the offset counted from the info header.
void ProfileAfterRows(Bytes& file)
{
    ColourSpace(file, 0x4D424544); // 'MBED'
    const std::size_t at = file.size();
    for (int i = 0; i < 300; ++i) {
        file.push_back(static_cast<std::uint8_t>(i * 7));
    }
    Put32(file, kInfo + 112, static_cast<std::uint32_t>(at - kInfo));
    Put32(file, kInfo + 116, 300);
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
}

// A linked V5 profile (a file name) between the header and the rows.
void LinkedProfileBeforeRows(Bytes& file)
{
    ColourSpace(file, 0x4C494E4B); // 'LINK'
    const std::string name = "C:\\colour\\display.icm";
    const std::size_t at = kInfo + 124;
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), name.begin(), name.end());
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at + name.size()), 3, 0);
    const auto shift = static_cast<std::uint32_t>(name.size() + 3);
    Put32(file, 10, ReadLe32(file, 10) + shift);
    Put32(file, kInfo + 112, 124);
    Put32(file, kInfo + 116, static_cast<std::uint32_t>(name.size() + 1));
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
}

const Cover kCovers[] = {
    {"info40-pad1-reserved", 40, 24, 65, 2835, 2835,
     [](Bytes& file) {
         Put32(file, 6, 0xCAFEF00D); // the file header's reserved fields
     }},
    {"info40-nopad-nores", 40, 24, 64, 0, 0, [](Bytes& file) { Put32(file, kInfo + 36, 5); }},
    {"info52-pad2", 52, 24, 66, 3780, 1890, nullptr},
    {"info56-pad3-negativeres", 56, 24, 67, -1, 0x7FFFFFFF, nullptr},
    {"v4-calibrated", 108, 24, 65, 11811, 11811, [](Bytes& file) { ColourSpace(file, 0); }},
    {"v4-srgb-32bit", 108, 32, 64, 2835, 2835, [](Bytes& file) { ColourSpace(file, 0x73524742); }},
    {"v5-profile-after-rows", 124, 24, 66, 2835, 2835, ProfileAfterRows},
    {"v5-linked-profile-before-rows", 124, 24, 67, 2835, 2835, LinkedProfileBeforeRows},
    {"v5-32bit-profile-after-rows", 124, 32, 64, 3937, 3937, ProfileAfterRows},
    {"info40-padding-bytes-and-trailer", 40, 24, 66, 2835, 2835,
     [](Bytes& file) {
         // Non-zero padding bytes, and data after the rows.
         const std::size_t row = StoredRowBytes(66, 24);
         const std::size_t start = ReadLe32(file, 10);
         for (std::size_t r = 0; r < kRows; ++r) {
             file[start + r * row + 198] = static_cast<std::uint8_t>(r + 1);
             file[start + r * row + 199] = 0xEE;
         }
         for (const char c : std::string("trailing bytes")) {
             file.push_back(static_cast<std::uint8_t>(c));
         }
     }},
};

Bytes MakeCover(const Cover& cover)
{
    BmpParams params;
    params.width = cover.width;
    params.height = static_cast<std::int32_t>(kRows);
    params.bitCount = cover.bits;
    params.headerSize = cover.headerSize;
    params.xPelsPerMeter = cover.xRes;
    params.yPelsPerMeter = cover.yRes;
    params.pixelData = NoiseRows(cover.width, cover.bits, static_cast<std::uint32_t>(cover.width * cover.bits));
    Bytes file = BuildBmp(params);
    if (cover.finish) {
        cover.finish(file);
    }
    return file;
}

// Whether `saved` is `cover` but for the colour bytes of its pixels.
::testing::AssertionResult OnlyColourBytesDiffer(const Bytes& cover, const Bytes& saved, std::int32_t width,
                                                 std::uint16_t bits)
{
    if (saved.size() != cover.size()) {
        return ::testing::AssertionFailure() << "size " << saved.size() << " instead of " << cover.size();
    }
    const std::size_t start = ReadLe32(cover, 10);
    const std::size_t row = StoredRowBytes(width, bits);
    const std::size_t perPixel = bits / 8;
    for (std::size_t i = 0; i < cover.size(); ++i) {
        const bool inRows = i >= start && i < start + row * kRows;
        const std::size_t x = inRows ? (i - start) % row : 0;
        const bool colour = inRows && x < static_cast<std::size_t>(width) * perPixel && x % perPixel < 3;
        if (!colour && saved[i] != cover[i]) {
            return ::testing::AssertionFailure() << "byte " << i << " changed";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(BmpCoverTest, SavedAsBmpTheCoverChangesOnlyInItsPixels)
{
    for (const Cover& cover : kCovers) {
        SCOPED_TRACE(cover.name);
        TempDir dir;
        const Bytes file = MakeCover(cover);
        const std::string path = dir.Write("cover.bmp", file);
        CarrierError error = CarrierError::None;

        CCarrier plain;
        ASSERT_TRUE(plain.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(plain.ConvertBitmapFile(dir.File("same.bmp"), CarrierFormat::Bmp, &error))
            << CarrierErrorText(error);
        EXPECT_EQ(ReadFileBytes(dir.File("same.bmp")), file);
        // The written file is the carrier's from now on: a second save keeps it too.
        ASSERT_TRUE(plain.ConvertBitmapFile(dir.File("again.bmp"), CarrierFormat::Bmp, &error));
        EXPECT_EQ(ReadFileBytes(dir.File("again.bmp")), file);

        CCarrier classic;
        ASSERT_TRUE(classic.LoadBitmapFile(path));
        ASSERT_TRUE(classic.AddMessage("subject", "classic text", kClassic, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(classic.SaveBitmapFile(dir.File("classic.bmp"), &error)) << CarrierErrorText(error);
        const Bytes classicFile = ReadFileBytes(dir.File("classic.bmp"));
        EXPECT_NE(classicFile, file);
        EXPECT_TRUE(OnlyColourBytesDiffer(file, classicFile, cover.width, cover.bits));
        CCarrier reopened;
        ASSERT_TRUE(reopened.LoadBitmapFile(dir.File("classic.bmp")));
        EXPECT_EQ(reopened.FileBitCount(), cover.bits);
        EXPECT_EQ(UnlockCount(reopened, kClassic), 1u);

        CCarrier stealth;
        ASSERT_TRUE(stealth.SetStealthCosts(SEAL_MIN_COSTS));
        ASSERT_TRUE(stealth.LoadBitmapFile(path));
        ASSERT_TRUE(stealth.AddMessage("subject", "stealth", kStealth, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        ASSERT_TRUE(stealth.SaveBitmapFile(dir.File("stealth.bmp"), &error)) << CarrierErrorText(error);
        const Bytes stealthFile = ReadFileBytes(dir.File("stealth.bmp"));
        EXPECT_NE(stealthFile, file);
        EXPECT_TRUE(OnlyColourBytesDiffer(file, stealthFile, cover.width, cover.bits));
    }
}

// Covers the writer does not write back in their own depth.
TEST(BmpCoverTest, APalettedOr16BitCoverIsKeptOnlyUnchanged)
{
    struct Case
    {
        const char* name;
        std::uint16_t bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> palette;
    };
    const Case cases[] = {
        {"1-bit", 1, 0, {0x102030, 0xF0E0D0}},
        {"4-bit", 4, 0, {0x000000, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF}},
        {"8-bit", 8, 0, {0x000000, 0xFF8040, 0x10E0F0, 0x7F7F7F}},
        {"16-bit", 16, 0, {}},
        {"16-bit-bitfields", 16, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpParams params;
        params.width = 33;
        params.height = static_cast<std::int32_t>(kRows);
        params.bitCount = c.bits;
        params.headerSize = 124;
        params.compression = c.compression;
        params.redMask = c.compression == 3 ? 0x7C00 : 0;
        params.greenMask = c.compression == 3 ? 0x03E0 : 0;
        params.blueMask = c.compression == 3 ? 0x001F : 0;
        params.palette = c.palette;
        params.colorsUsed = static_cast<std::uint32_t>(c.palette.size());
        params.colorsImportant = 1;
        params.pixelData = NoiseRows(33, c.bits, c.bits);
        const Bytes file = BuildBmp(params);
        TempDir dir;
        const std::string path = dir.Write("cover.bmp", file);
        CCarrier carrier;
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(carrier.ConvertBitmapFile(dir.File("same.bmp"), CarrierFormat::Bmp, &error))
            << CarrierErrorText(error);
        EXPECT_EQ(ReadFileBytes(dir.File("same.bmp")), file);
        EXPECT_EQ(carrier.FileBitCount(), c.bits);

        ASSERT_TRUE(carrier.AddMessage("subject", "text", kClassic, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(carrier.SaveBitmapFile(dir.File("changed.bmp"), &error)) << CarrierErrorText(error);
        const Bytes changed = ReadFileBytes(dir.File("changed.bmp"));
        ASSERT_GE(changed.size(), 54u);
        EXPECT_EQ(ReadLe32(changed, kInfo), 40u);
        EXPECT_EQ(ReadLe16(changed, 28), 24);
        EXPECT_EQ(carrier.FileBitCount(), 24);
        CCarrier reopened;
        ASSERT_TRUE(reopened.LoadBitmapFile(dir.File("changed.bmp")));
        EXPECT_EQ(UnlockCount(reopened, kClassic), 1u);
    }
}

} // namespace
} // namespace quillmere::test
