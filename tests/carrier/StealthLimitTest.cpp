// The stealth capacity at a payload limit is the integer the format document's
// formula gives, computed here from the decimal as written: the largest item
// it names hides, one byte more is refused.

#include "carrier/Carrier.h"
#include "stego/StealthPayload.h"
#include "tests/carrier/support/BmpFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillmere::test {
namespace {

std::string RandomText(std::size_t n, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) {
        c = static_cast<char>(rng());
    }
    return out;
}

// P − 5 − 21 with P = floor(floor(U' × digits / scale) / 8) − 16, U' the usable
// bytes past the header's share: every byte of an opaque picture is usable.
std::uint64_t DocumentedCapacity(std::uint64_t width, std::uint64_t height, std::uint64_t digits, std::uint64_t scale)
{
    const std::uint64_t free = width * height * 3 - STEALTH_HEADER_SPREAD;
    return free * digits / scale / 8 - 16 - 5 - 21;
}

TEST(StealthLimit, CapacityIsTheDocumentedIntegerAndHolds)
{
    struct Case
    {
        const char* limit; // as typed
        std::uint64_t digits;
        std::uint64_t scale;
        std::int32_t width;
        std::int32_t height;
    };
    // 80 × 86 leaves 10,400 usable bytes past the header: 0.7 of them is 7,280
    // exactly, one bit more than the nearest binary fraction to 0.7 gives.
    const Case cases[] = {
        {"0.7", 7, 10, 80, 86},
        {"0.29", 29, 100, 80, 86},
        {"0.1", 1, 10, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const std::uint64_t expected = DocumentedCapacity(c.width, c.height, c.digits, c.scale);
        const std::string title = "t";
        for (const bool over : {true, false}) {
            CCarrier carrier;
            const Bytes file = BuildBmp24(c.width, c.height, PatternPixels(c.width, c.height, 5));
            CarrierError error = CarrierError::None;
            ASSERT_TRUE(carrier.LoadBitmapMemory(file.data(), file.size(), &error)) << CarrierErrorText(error);
            ASSERT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
            ASSERT_TRUE(carrier.SetStealthPayloadLimit(std::stod(c.limit)));
            ASSERT_EQ(carrier.StealthCapacity(), expected);
            const std::string content = RandomText(expected - title.size() + (over ? 1 : 0), 3);
            const bool added = carrier.AddMessage(title, content, "limit password", ItemProtection::Stealth, &error);
            if (over) {
                EXPECT_FALSE(added);
                EXPECT_EQ(error, CarrierError::NotEnoughSpace);
            } else {
                EXPECT_TRUE(added) << CarrierErrorText(error);
                EXPECT_EQ(carrier.StealthFreeBytes(), 0U);
            }
        }
    }
}

} // namespace
} // namespace quillmere::test
