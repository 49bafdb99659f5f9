// Where a pixel payload lives: grey pictures in their grey plane (and stay
// grey), 16-bit PNGs in their 16-bit samples (only the low byte moves), colour
// pictures in their colour bytes; palette pictures are refused, and alpha is
// never touched.

#include "carrier/protection/stealth/StealthDomain.h"
#include "carrier/Carrier.h"
#include "carrier/protection/stealth/StealthPicture.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

const std::string kPassword = "stealth domain password";
constexpr std::uint32_t kSide = 256;

// A deterministic value per pixel and channel: noisy enough that the costs let most samples change.
std::uint32_t Noise(std::uint32_t x, std::uint32_t y, std::uint32_t c)
{
    std::uint32_t v = (x * 73856093U) ^ (y * 19349663U) ^ (c * 83492791U) ^ 0x9E3779B9U;
    v ^= v >> 13;
    v *= 0x5BD1E995U;
    v ^= v >> 15;
    return v;
}

// A PNG of `colorType` and `depth` whose samples `sample(x, y, channel)` gives
// (rows top first, as the file stores them); a palette file gets a 256-entry
// PLTE of `paletteOf(index)` (0xRRGGBB).
Bytes MakePng(std::uint8_t depth, std::uint8_t colorType,
              const std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)>& sample,
              const std::function<std::uint32_t(std::uint32_t)>& paletteOf = {})
{
    const std::uint32_t channels = colorType == 0 || colorType == 3 ? 1 : colorType == 2 ? 3 : colorType == 4 ? 2 : 4;
    Bytes raw;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < kSide; ++x) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                const std::uint32_t v = sample(x, y, c);
                if (depth == 16) {
                    raw.push_back(static_cast<std::uint8_t>(v >> 8));
                }
                raw.push_back(static_cast<std::uint8_t>(v));
            }
        }
    }
    std::vector<Bytes> chunks{PngChunk("IHDR", IhdrData(kSide, kSide, depth, colorType))};
    if (colorType == 3) {
        Bytes plte;
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t rgb = paletteOf(i);
            plte.push_back(static_cast<std::uint8_t>(rgb >> 16));
            plte.push_back(static_cast<std::uint8_t>(rgb >> 8));
            plte.push_back(static_cast<std::uint8_t>(rgb));
        }
        chunks.push_back(PngChunk("PLTE", plte));
    }
    chunks.push_back(PngChunk("IDAT", ZlibCompress(raw)));
    chunks.push_back(PngChunk("IEND", {}));
    return PngFile(chunks);
}

Bytes GreyPixels(std::uint32_t seed)
{
    Bytes pixels(std::size_t{kSide} * kSide * 3);
    for (std::size_t p = 0; p < pixels.size() / 3; ++p) {
        const auto v = static_cast<std::uint8_t>(Noise(static_cast<std::uint32_t>(p), seed, 0) >> 24);
        pixels[3 * p] = pixels[3 * p + 1] = pixels[3 * p + 2] = v;
    }
    return pixels;
}

void Load(CCarrier& carrier, const Bytes& file)
{
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapMemory(file.data(), file.size(), &error)) << CarrierErrorText(error);
    ASSERT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
}

void Hide(CCarrier& carrier, const std::string& content)
{
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("subject", content, kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
}

std::uint32_t Unlock(CCarrier& carrier)
{
    UnlockReport report;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.UnlockItems(kPassword, UnlockOptions(), report, &error)) << CarrierErrorText(error);
    return report.m_nUnlocked;
}

bool AllGrey(const CCarrier& carrier)
{
    const std::uint8_t* b = carrier.Buffer();
    for (std::size_t at = 0; at < carrier.BufferSize(); at += 3) {
        if (b[at] != b[at + 1] || b[at] != b[at + 2]) {
            return false;
        }
    }
    return true;
}

StealthPictureView ViewOf(const CCarrier& carrier)
{
    StealthPictureView view;
    view.bytes = carrier.Buffer();
    view.size = carrier.BufferSize();
    view.width = static_cast<std::size_t>(carrier.Width());
    view.height = static_cast<std::size_t>(carrier.Height());
    view.alpha = carrier.Alpha();
    if (!carrier.Samples16().empty()) {
        view.samples16 = carrier.Samples16().data();
        view.samples16Count = carrier.Samples16().size();
    }
    return view;
}

StealthSettings Cheap()
{
    StealthSettings settings;
    settings.m_costs = SEAL_MIN_COSTS;
    return settings;
}

std::string ReadOnly(const StealthPictureView& view)
{
    std::vector<StealthItem> items;
    EXPECT_EQ(ReadStealthItems(view, kPassword, Cheap(), items), CarrierError::None);
    if (items.size() != 1) {
        return "(" + std::to_string(items.size()) + " items)";
    }
    return {items[0].m_contentStored.begin(), items[0].m_contentStored.end()};
}

// A grey picture, from a 24-bit BMP or an 8-bit grey PNG, takes its payload in
// the grey plane: it stays grey through hiding, saving and loading, opens
// again, and offers a third of the room its colour bytes would.
TEST(StealthDomain, GreyPicturesStayGreyAndOpen)
{
    const Bytes grey = GreyPixels(3);
    struct Case
    {
        const char* name;
        Bytes file;
        CarrierFormat saveAs;
    };
    const Case cases[] = {
        {"BMP", BuildBmp24(kSide, kSide, grey), CarrierFormat::Bmp},
        {"grey PNG",
         MakePng(8, 0, [](std::uint32_t x, std::uint32_t y, std::uint32_t) { return Noise(x, y, 9) >> 24; }),
         CarrierFormat::Png},
        {"grey PNG saved as BMP",
         MakePng(8, 0, [](std::uint32_t x, std::uint32_t y, std::uint32_t) { return Noise(x, y, 9) >> 24; }),
         CarrierFormat::Bmp},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier carrier;
        Load(carrier, c.file);
        const Bytes before(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
        StealthByteCount count;
        ASSERT_TRUE(CountStealthBytes(ViewOf(carrier), 1, count));
        EXPECT_EQ(count.usable, std::size_t{kSide} * kSide);
        Hide(carrier, "grey levels only");
        EXPECT_TRUE(AllGrey(carrier));
        std::size_t changed = 0;
        for (std::size_t at = 0; at < before.size(); at += 3) {
            const int delta = carrier.Buffer()[at] - before[at];
            ASSERT_LE(std::abs(delta), 1) << at;
            changed += delta != 0 ? 1 : 0;
        }
        EXPECT_GT(changed, 0U);

        const std::string path = dir.File(c.saveAs == CarrierFormat::Png ? "grey.png" : "grey.bmp");
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.SaveBitmapFile(path, c.saveAs, &error)) << CarrierErrorText(error);
        CCarrier again;
        ASSERT_TRUE(again.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(again.SetStealthCosts(SEAL_MIN_COSTS));
        EXPECT_TRUE(AllGrey(again));
        ASSERT_EQ(Unlock(again), 1U);
        std::vector<std::uint8_t> content;
        ASSERT_TRUE(again.ReadItemContent(0, content, &error));
        EXPECT_EQ(std::string(content.begin(), content.end()), "grey levels only");

        // Removing the last item erases the payload in the same plane: still grey, nothing opens.
        ASSERT_TRUE(again.RemoveItem(0, &error)) << CarrierErrorText(error);
        EXPECT_TRUE(AllGrey(again));
        EXPECT_EQ(ReadOnly(ViewOf(again)), "(0 items)");
    }
    // The same pixels with one coloured one are a colour picture: three values a pixel.
    Bytes tinted = grey;
    tinted[0] ^= 1;
    CCarrier colour;
    Load(colour, BuildBmp24(kSide, kSide, tinted));
    StealthByteCount count;
    ASSERT_TRUE(CountStealthBytes(ViewOf(colour), 1, count));
    EXPECT_EQ(count.usable, std::size_t{kSide} * kSide * 3);
}

// A payload hidden as earlier versions hid it, over the colour bytes of a grey
// cover, still opens: those changes leave the picture coloured, read as such.
TEST(StealthDomain, ColourBytePayloadInAGreyCoverStillOpens)
{
    Bytes pixels = GreyPixels(5);
    const Bytes cover = pixels;
    StealthItem item;
    item.m_nFlags = 0;
    item.m_tTime = 1;
    item.m_strTitle = "old";
    const std::string text = "hidden over colour bytes";
    item.m_contentStored.assign(text.begin(), text.end());
    item.m_nContentLength = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint8_t> plain;
    ASSERT_EQ(EncodeStealthItems({&item}, SIZE_MAX, plain), CarrierError::None);
    CUsableMask usable;
    ASSERT_TRUE(usable.Reset(pixels.size(), true));
    CHillCost costs(cover.data(), PlaneLayout{kSide, kSide, 3}, &usable, 1);
    StealthParams params;
    params.costs = SEAL_MIN_COSTS;
    ASSERT_EQ(
        HideStealthPayload(pixels.data(), pixels.size(), usable, costs, kPassword, plain.data(), plain.size(), params),
        StegoStatus::Ok);

    CCarrier carrier;
    Load(carrier, BuildBmp24(kSide, kSide, pixels));
    EXPECT_FALSE(AllGrey(carrier));
    ASSERT_EQ(Unlock(carrier), 1U);
    std::vector<std::uint8_t> content;
    ASSERT_TRUE(carrier.ReadItemContent(0, content));
    EXPECT_EQ(std::string(content.begin(), content.end()), text);
}

// 16-bit files: the payload goes into the samples' low bytes (never past 0 or
// 255 there, so the high byte stays), the 8-bit buffer follows their
// reduction, alpha stays, and a reader finds it there first, or in the 8-bit
// domains when it is there.
TEST(StealthDomain, SixteenBitSamplesChangeInTheirLowByte)
{
    struct Case
    {
        const char* name;
        std::uint8_t colorType;
        std::size_t channels; // 16-bit colour samples a pixel
        bool alpha;
        bool grey;
    };
    const Case cases[] = {
        {"grey", 0, 1, false, true}, {"grey and alpha", 4, 1, true, true},        {"RGB", 2, 3, false, false},
        {"RGBA", 6, 3, true, false}, {"RGB of equal samples", 2, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t last = c.colorType == 4 ? 1 : 3;
        // Alpha: every 7th pixel fully transparent, the rest partly; the high bytes start at 0x00 to 0xFF.
        const Bytes file = MakePng(16, c.colorType, [&](std::uint32_t x, std::uint32_t y, std::uint32_t ch) {
            if (c.alpha && ch == last) {
                return (x + y * kSide) % 7 == 0 ? 0U : 0x8000U + (Noise(x, y, 5) >> 17);
            }
            return Noise(x, y, c.grey ? 0 : ch) >> 16;
        });
        CCarrier carrier;
        Load(carrier, file);
        ASSERT_EQ(carrier.Samples16().size(), std::size_t{kSide} * kSide * c.channels);
        const std::vector<std::uint16_t> before16 = carrier.Samples16();
        const Bytes before(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
        const Bytes alphaBefore(carrier.Alpha(), carrier.Alpha() + (c.alpha ? kSide * kSide : 0));
        const bool greyBefore = AllGrey(carrier);
        EXPECT_EQ(greyBefore, c.grey);

        Hide(carrier, "sixteen bits");
        const std::vector<std::uint16_t>& after16 = carrier.Samples16();
        ASSERT_EQ(after16.size(), before16.size());
        std::size_t changed = 0;
        for (std::size_t i = 0; i < after16.size(); ++i) {
            ASSERT_EQ(after16[i] >> 8, before16[i] >> 8) << i;
            ASSERT_LE(std::abs(after16[i] - before16[i]), 1) << i;
            changed += after16[i] != before16[i] ? 1 : 0;
            const std::size_t pixel = i / c.channels;
            if (c.alpha && carrier.Alpha()[pixel] == 0) {
                ASSERT_EQ(after16[i], before16[i]) << "transparent pixel " << pixel;
            }
            // The buffer shows the samples' reduction: each of a grey pixel's three bytes.
            const std::uint8_t reduced = static_cast<std::uint8_t>((after16[i] * 255U + 32767U) / 65535U);
            const std::size_t at = c.channels == 3 ? i : 3 * i;
            ASSERT_EQ(carrier.Buffer()[at], reduced) << i;
        }
        EXPECT_GT(changed, 0U);
        EXPECT_EQ(AllGrey(carrier), greyBefore);
        if (c.grey && c.channels == 3) {
            for (std::size_t i = 0; i < after16.size(); i += 3) {
                ASSERT_TRUE(after16[i] == after16[i + 1] && after16[i] == after16[i + 2]) << "pixel " << i / 3;
            }
        }
        if (c.alpha) {
            EXPECT_TRUE(std::equal(alphaBefore.begin(), alphaBefore.end(), carrier.Alpha()));
        }
        EXPECT_EQ(ReadOnly(ViewOf(carrier)), "sixteen bits");
        // The 8-bit view alone holds nothing: the payload is in the samples.
        StealthPictureView eight = ViewOf(carrier);
        eight.samples16 = nullptr;
        eight.samples16Count = 0;
        EXPECT_EQ(ReadOnly(eight), "(0 items)");

        // Hidden in the 8-bit domain of the same picture (no samples to change), it is found after the 16-bit try.
        CCarrier older;
        Load(older, file);
        std::vector<std::uint8_t> bytes(older.Buffer(), older.Buffer() + older.BufferSize());
        StealthItem item;
        item.m_strTitle = "t";
        item.m_contentStored = {'8'};
        item.m_nContentLength = 1;
        ASSERT_EQ(HideStealthItems(bytes.data(), ViewOf(older), kPassword, {&item}, Cheap()), CarrierError::None);
        StealthPictureView view = ViewOf(older);
        view.bytes = bytes.data();
        EXPECT_EQ(ReadOnly(view), "8");

        // Only a PNG keeps the samples: a BMP is refused while the payload changed.
        TempDir dir;
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(carrier.SaveBitmapFile(dir.File("out.bmp"), CarrierFormat::Bmp, &error));
        EXPECT_EQ(error, CarrierError::StealthNeedsSixteenBits);
    }
}

// Through a file: passes once the PNG writer writes a 16-bit picture back in
// 16 bits; skipped while it writes 8.
TEST(StealthDomain, SixteenBitPayloadRoundTripsThroughAPng)
{
    const Bytes file =
        MakePng(16, 2, [](std::uint32_t x, std::uint32_t y, std::uint32_t ch) { return Noise(x, y, ch) >> 16; });
    TempDir dir;
    CCarrier plain;
    Load(plain, file);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(plain.ConvertBitmapFile(dir.File("plain.png"), CarrierFormat::Png, &error)) << CarrierErrorText(error);
    CCarrier reread;
    ASSERT_TRUE(reread.LoadBitmapFile(dir.File("plain.png"), &error)) << CarrierErrorText(error);
    if (reread.Samples16().empty()) {
        GTEST_SKIP() << "the PNG writer writes 16-bit pictures in 8 bits";
    }
    CCarrier carrier;
    Load(carrier, file);
    Hide(carrier, "through a file");
    ASSERT_TRUE(carrier.SaveBitmapFile(dir.File("out.png"), CarrierFormat::Png, &error)) << CarrierErrorText(error);
    CCarrier again;
    ASSERT_TRUE(again.LoadBitmapFile(dir.File("out.png"), &error)) << CarrierErrorText(error);
    ASSERT_TRUE(again.SetStealthCosts(SEAL_MIN_COSTS));
    EXPECT_EQ(again.Samples16(), carrier.Samples16());
    ASSERT_EQ(Unlock(again), 1U);
}

// Palette pictures are refused before any password: as a PNG of colour type 3
// (grey entries or not) and as a BMP with a colour table; the room is nil.
TEST(StealthDomain, PalettePicturesAreRefused)
{
    BmpParams bmp8;
    bmp8.width = kSide;
    bmp8.height = kSide;
    bmp8.bitCount = 8;
    for (std::uint32_t i = 0; i < 256; ++i) {
        bmp8.palette.push_back(i * 0x010101U);
    }
    bmp8.pixelData.resize(StoredRowBytes(kSide, 8) * kSide);
    for (std::size_t i = 0; i < bmp8.pixelData.size(); ++i) {
        bmp8.pixelData[i] = static_cast<std::uint8_t>(Noise(static_cast<std::uint32_t>(i), 1, 2) >> 24);
    }
    BmpParams bmp4 = bmp8;
    bmp4.bitCount = 4;
    bmp4.palette.resize(16);
    bmp4.pixelData.resize(StoredRowBytes(kSide, 4) * kSide);
    const auto index = [](std::uint32_t x, std::uint32_t y, std::uint32_t) { return Noise(x, y, 4) >> 24; };
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"PNG", MakePng(8, 3, index, [](std::uint32_t i) { return Noise(i, 0, 0) & 0xFFFFFFU; })},
        {"PNG of grey entries", MakePng(8, 3, index, [](std::uint32_t i) { return i * 0x010101U; })},
        {"8-bit BMP", BuildBmp(bmp8)},
        {"4-bit BMP", BuildBmp(bmp4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarrier carrier;
        Load(carrier, c.file);
        EXPECT_EQ(carrier.PictureStealthRefusal(), CarrierError::StealthPalette);
        EXPECT_EQ(carrier.StealthRefusal(), CarrierError::StealthPalette);
        EXPECT_EQ(carrier.StealthCapacity(), 0U);
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(carrier.AddMessage("s", "palette", kPassword, ItemProtection::Stealth, &error));
        EXPECT_EQ(error, CarrierError::StealthPalette);
        EXPECT_EQ(carrier.ItemCount(), 0U);
        // Classic items stay allowed.
        EXPECT_TRUE(carrier.AddMessage("s", "palette", "classic", ItemProtection::Classic, &error))
            << CarrierErrorText(error);
    }
    // True colour and grey are not palette pictures.
    CCarrier colour;
    Load(colour, BuildBmp24(kSide, kSide, PatternPixels(kSide, kSide, 2)));
    EXPECT_EQ(colour.PictureStealthRefusal(), CarrierError::None);
}

// Alpha is no carrier: RGBA and grey-with-alpha pictures keep their alpha
// plane, and their fully transparent pixels keep their colours.
TEST(StealthDomain, AlphaIsKept)
{
    struct Case
    {
        const char* name;
        std::uint8_t colorType;
    };
    const Case cases[] = {{"RGBA", 6}, {"grey and alpha", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t last = c.colorType == 4 ? 1 : 3;
        const Bytes file = MakePng(8, c.colorType, [&](std::uint32_t x, std::uint32_t y, std::uint32_t ch) {
            if (ch == last) {
                return (x * 3 + y) % 5 == 0 ? 0U : 40U + (Noise(x, y, 8) >> 25);
            }
            return Noise(x, y, ch) >> 24;
        });
        CCarrier carrier;
        Load(carrier, file);
        ASSERT_NE(carrier.Alpha(), nullptr);
        const Bytes alpha(carrier.Alpha(), carrier.Alpha() + kSide * kSide);
        const Bytes before(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
        Hide(carrier, "alpha stays");
        EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), carrier.Alpha()));
        for (std::size_t p = 0; p < alpha.size(); ++p) {
            if (alpha[p] == 0) {
                ASSERT_TRUE(std::equal(before.begin() + 3 * p, before.begin() + 3 * p + 3, carrier.Buffer() + 3 * p));
            }
        }
        EXPECT_EQ(AllGrey(carrier), c.colorType == 4);
        TempDir dir;
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.SaveBitmapFile(dir.File("a.png"), CarrierFormat::Png, &error)) << CarrierErrorText(error);
        CCarrier again;
        ASSERT_TRUE(again.LoadBitmapFile(dir.File("a.png"), &error)) << CarrierErrorText(error);
        ASSERT_TRUE(again.SetStealthCosts(SEAL_MIN_COSTS));
        ASSERT_NE(again.Alpha(), nullptr);
        EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), again.Alpha()));
        EXPECT_EQ(Unlock(again), 1U);
    }
}

} // namespace
} // namespace quillmere::test
