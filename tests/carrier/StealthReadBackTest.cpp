// The check a save of stealth items makes before it replaces a file: the
// written picture read back, in each format, opens to the same items, and
// anything less is refused.

#include "carrier/StealthReadBack.h"
#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/JpegFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere::test {
namespace {

// The items are saved under this password, and every check passes it except the one testing a
// different password.
const std::string kPassword = "read back password";

// The content is stored plain, with its length taken from it. The test overwrites flags and time
// afterwards where they must match a loaded item.
StealthItem Item(const std::string& title, const std::string& content)
{
    StealthItem item;
    item.m_nFlags = ITEM_KIND_MESSAGE;
    item.m_tTime = 1234567;
    item.m_strTitle = title;
    item.m_nContentLength = static_cast<std::uint32_t>(content.size());
    item.m_contentStored.assign(content.begin(), content.end());
    return item;
}

// This holds the saved file's bytes and the settings to check them with. Only m_costs is set, to
// the costs the save used.
struct Written
{
    Bytes file;
    StealthSettings settings;
};

// A picture with two stealth items saved in `format` by the carrier.
Written Save(CarrierFormat format)
{
    Written out;
    // The saved file is read into memory before dir leaves scope, so callers work on bytes only.
    TempDir dir;
    CCarrier carrier;
    CarrierError error = CarrierError::None;
    // JPEG starts from a photo cover; BMP and PNG start from a 128×128 pattern bitmap.
    if (format == CarrierFormat::Jpeg) {
        const Bytes cover = PhotoJpeg("baboon", JpegShape{}, 256, 192);
        EXPECT_TRUE(carrier.LoadBitmapMemory(cover.data(), cover.size(), &error)) << CarrierErrorText(error);
    } else {
        const Bytes cover = BuildBmp24(128, 128, PatternPixels(128, 128, 5));
        EXPECT_TRUE(carrier.LoadBitmapMemory(cover.data(), cover.size(), &error)) << CarrierErrorText(error);
    }
    EXPECT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
    EXPECT_TRUE(carrier.AddMessage("one", "first", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    EXPECT_TRUE(carrier.AddMessage("two", "second", kPassword, ItemProtection::Stealth, &error))
        << CarrierErrorText(error);
    const std::string path = dir.File(format == CarrierFormat::Jpeg  ? "out.jpg"
                                      : format == CarrierFormat::Png ? "out.png"
                                                                     : "out.bmp");
    EXPECT_TRUE(carrier.SaveBitmapFile(path, format, &error)) << CarrierErrorText(error);
    out.file = ReadFileBytes(path);
    // The check derives keys with these costs, which must match the SetStealthCosts used for the
    // save.
    out.settings.m_costs = SEAL_MIN_COSTS;
    return out;
}

// The result points into items, so items must outlive any use of it.
std::vector<const StealthItem*> Pointers(const std::vector<StealthItem>& items)
{
    std::vector<const StealthItem*> out;
    for (const StealthItem& item : items) {
        out.push_back(&item);
    }
    return out;
}

TEST(StealthReadBackTest, OnlyTheSameItemsUnderThePasswordPass)
{
    for (const CarrierFormat format : {CarrierFormat::Bmp, CarrierFormat::Png, CarrierFormat::Jpeg}) {
        SCOPED_TRACE(static_cast<int>(format));
        const Written written = Save(format);
        ASSERT_FALSE(written.file.empty());
        // The items as a loader unlocks them.
        CCarrier loaded;
        ASSERT_TRUE(loaded.LoadBitmapMemory(written.file.data(), written.file.size()));
        ASSERT_TRUE(loaded.SetStealthCosts(SEAL_MIN_COSTS));
        std::uint32_t unlocked = 0;
        ASSERT_TRUE(loaded.UnlockItems(kPassword, unlocked));
        ASSERT_EQ(unlocked, 2U);
        std::vector<StealthItem> items;
        for (std::uint32_t i = 0; i < 2; ++i) {
            std::vector<std::uint8_t> content;
            ASSERT_TRUE(loaded.ReadItemContent(i, content));
            // Flags and time are copied from the loaded item, so the expected list matches the
            // items as stored rather than as Item sets them.
            items.push_back(Item(loaded.Item(i).m_strTitle, std::string(content.begin(), content.end())));
            items.back().m_nFlags = loaded.Item(i).m_nFlags;
            items.back().m_tTime = loaded.Item(i).m_tTime;
        }
        // The password defaults to the one used for saving.
        const auto check = [&](const Bytes& file, const std::vector<StealthItem>& expected,
                               const std::string& password = kPassword) {
            return CheckStealthReadBack(file.data(), file.size(), format, password, written.settings,
                                        Pointers(expected));
        };
        // The exact items under the right password pass. A wrong password, one item fewer, one
        // flipped content bit and a halved file must each be refused.
        EXPECT_EQ(check(written.file, items), CarrierError::None);
        EXPECT_EQ(check(written.file, items, "another password here"), CarrierError::StealthNotReadBack);
        std::vector<StealthItem> fewer(items.begin(), items.begin() + 1);
        EXPECT_EQ(check(written.file, fewer), CarrierError::StealthNotReadBack);
        std::vector<StealthItem> changed = items;
        // This flips the lowest bit of the last content byte of the second item.
        changed[1].m_contentStored.back() ^= 1;
        EXPECT_EQ(check(written.file, changed), CarrierError::StealthNotReadBack);
        const Bytes cut(written.file.begin(),
                        written.file.begin() + static_cast<std::ptrdiff_t>(written.file.size() / 2));
        EXPECT_EQ(check(cut, items), CarrierError::StealthNotReadBack);
        if (format == CarrierFormat::Bmp) {
            // Every pixel byte a step off: the payload is gone.
            Bytes noisy = written.file;
            // Offset 54 is the size of a 14-byte file header plus a 40-byte info header, so the
            // flips start at the pixel bytes.
            for (std::size_t i = 54; i < noisy.size(); ++i) {
                noisy[i] ^= 1;
            }
            EXPECT_EQ(check(noisy, items), CarrierError::StealthNotReadBack);
        }
    }
}

} // namespace
} // namespace quillmere::test
