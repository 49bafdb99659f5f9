// The known-answer example of a stealth payload in a JPEG (docs/FORMAT.md):
// a corpus JPEG, a password and a salt give the coefficient changes printed
// there, counted in the documented order; the JPEG written from them opens
// through the carrier with the password.
#include "carrier/Carrier.h"
#include "carrier/items/ItemHeader.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "stego/StealthPayload.h"
#include "stego/UerdCost.h"
#include "stego/UsableMask.h"
#include "tests/carrier/support/TempDir.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The same password hides the payload and later unlocks it through the carrier, and the printed
// changes depend on it, so changing it changes the example that docs/FORMAT.md must contain.
const char* const kPassword = "violet-harbour-compass";

// Each byte becomes two lowercase hex digits; the three-character buffer holds those two digits
// plus the terminator that snprintf writes.
std::string Hex(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    char two[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

// The values in the documented order: components, their blocks row by row, each block's 64 in natural order.
std::vector<std::int16_t> Values(const JpegPicture& picture)
{
    std::vector<std::int16_t> values;
    for (const JpegComponent& component : picture.components) {
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < component.widthInBlocks; ++column) {
                const std::int16_t* block = component.Block(row, column);
                // Each block's 64 values are appended contiguously, so every block's DC term lands
                // at an index that is a multiple of 64; the usable mask and the change check below
                // both depend on this.
                values.insert(values.end(), block, block + 64);
            }
        }
    }
    return values;
}

// Writes the values back in exactly the order Values read them; the vector must hold 64 values for
// every block of every component, because the indices are not checked.
void Store(const std::vector<std::int16_t>& values, JpegPicture& picture)
{
    std::size_t at = 0;
    for (JpegComponent& component : picture.components) {
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < component.widthInBlocks; ++column, at += 64) {
                std::copy(values.begin() + static_cast<std::ptrdiff_t>(at),
                          values.begin() + static_cast<std::ptrdiff_t>(at + 64), component.Block(row, column));
            }
        }
    }
}

TEST(JpegStealthFormat, KnownAnswerExample)
{
    // sodium_init returns a negative value on failure; the SHA-256 below needs the library set up.
    ASSERT_GE(sodium_init(), 0);
    const std::string source = std::string(QUILLMERE_JPEG_DIR) + "/stealth-420.jpg";
    const Bytes file = test::ReadFileBytes(source);
    JpegPicture picture;
    ASSERT_EQ(ReadJpeg(file.data(), file.size(), picture), CarrierError::None);
    // The test requires a sequential source picture.
    ASSERT_FALSE(picture.progressive);
    const std::vector<std::int16_t> cover = Values(picture);

    // Each plane points into cover, not stego, so the costs come from the untouched coefficients;
    // cover must outlive costs.
    std::vector<CoefficientPlane> planes;
    std::size_t offset = 0;
    for (const JpegComponent& component : picture.components) {
        CoefficientPlane plane;
        plane.coefficients = cover.data() + offset;
        plane.blocksWide = component.widthInBlocks;
        plane.blocksHigh = component.heightInBlocks;
        plane.quant = picture.quantTables[component.quantTable];
        planes.push_back(plane);
        // Planes start where the previous component's values end; for example, a component 10
        // blocks wide and 8 high moves the offset on by 5120.
        offset += std::size_t{component.widthInBlocks} * component.heightInBlocks * 64;
    }
    CUsableMask usable;
    // Reset with true marks every coefficient usable; the loop then clears every index divisible
    // by 64, which is each block's DC term, so only AC positions can change.
    ASSERT_TRUE(usable.Reset(cover.size(), true));
    for (std::size_t i = 0; i < cover.size(); i += 64) {
        usable.Set(i, false);
    }

    StealthItem item;
    item.m_nFlags = ITEM_KIND_MESSAGE;
    item.m_tTime = 1700000000;
    item.m_strTitle = "Hi";
    const std::string content = "Stealth hello.";
    item.m_nContentLength = static_cast<std::uint32_t>(content.size());
    item.m_contentStored.assign(content.begin(), content.end());
    Bytes plain;
    ASSERT_EQ(EncodeStealthItems({&item}, SIZE_MAX, plain), CarrierError::None);
    SealSalt salt{};
    // The fixed salt (0xA0, 0xA1, ...) makes the run repeatable; a random salt would change every
    // printed value.
    for (std::size_t i = 0; i < salt.size(); ++i) {
        salt[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    StealthParams params;
    params.salt = &salt;
    // The payload is embedded into a copy, so cover stays the reference for the comparison below.
    std::vector<std::int16_t> stego = cover;
    CUerdCost costs(planes);
    ASSERT_EQ(
        HideStealthPayload(stego.data(), stego.size(), usable, costs, kPassword, plain.data(), plain.size(), params),
        StegoStatus::Ok);

    // The changes: their number, the first ones, and SHA-256 over all of them
    // in offset order, each as its offset (4 bytes, little-endian) and 01 for +1 or FF for -1.
    Bytes record;
    std::ostringstream first;
    std::size_t changes = 0;
    for (std::size_t i = 0; i < stego.size(); ++i) {
        const int step = stego[i] - cover[i];
        if (step == 0) {
            continue;
        }
        // Only steps of +1 or -1 pass, and a change at a multiple of 64 would mean a DC term was
        // touched.
        ASSERT_EQ(step * step, 1) << i;
        ASSERT_NE(i % 64, 0U) << i;
        for (int b = 0; b < 4; ++b) {
            // Casting to uint8_t keeps the low byte of each shift; for example, offset 300 is
            // recorded as 2C 01 00 00.
            record.push_back(static_cast<std::uint8_t>(i >> (8 * b)));
        }
        record.push_back(step > 0 ? 0x01 : 0xFF);
        // Only the first eight changes are listed, separated by spaces, for example "130+1
        // 1025-1".
        if (changes < 8) {
            first << (changes == 0 ? "" : " ") << i << (step > 0 ? "+1" : "-1");
        }
        ++changes;
    }
    std::uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, record.data(), record.size());
    std::ostringstream dump;
    // The dump's exact text, including its spacing and newlines, must appear verbatim in
    // docs/FORMAT.md for the final check to pass.
    dump << "coefficients " << cover.size() << ", usable " << usable.Count() << "\n"
         << "changes      " << changes << "\n"
         << "first        " << first.str() << "\n"
         << "SHA-256      " << Hex(digest, sizeof digest) << "\n";

    // Written back as a JPEG, the carrier finds the item with the password.
    Store(stego, picture);
    Bytes written;
    // The changed coefficients are written as a JPEG and read back by the carrier from those
    // bytes, so the path from picture to payload is exercised end to end.
    ASSERT_EQ(EncodeJpeg(picture, written), CarrierError::None);
    CCarrier carrier;
    ASSERT_TRUE(carrier.LoadBitmapMemory(written.data(), written.size()));
    std::uint32_t unlocked = 0;
    ASSERT_TRUE(carrier.UnlockItems(kPassword, unlocked));
    ASSERT_EQ(unlocked, 1U);
    EXPECT_EQ(carrier.Item(0).m_strTitle, "Hi");
    Bytes read;
    ASSERT_TRUE(carrier.ReadItemContent(0, read));
    EXPECT_EQ(std::string(read.begin(), read.end()), content);

    std::ifstream in(std::string(QUILLMERE_SOURCE_DIR) + "/docs/FORMAT.md");
    ASSERT_TRUE(in) << "docs/FORMAT.md";
    std::stringstream document;
    document << in.rdbuf();
    // Only a contained match is required, so the document may carry other text around the dump.
    EXPECT_NE(document.str().find(dump.str()), std::string::npos)
        << "the example is not in docs/FORMAT.md as computed:\n"
        << dump.str();
}

} // namespace
} // namespace quillmere
