#include "stego/StegoEmbed.h"
#include "stego/CostMap.h"
#include "stego/HillCost.h"
#include "stego/StegoLayout.h"
#include "stego/UsableMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

StegoKey TestKey(std::uint8_t first)
{
    StegoKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(first * 7 + i);
    }
    return key;
}

std::vector<std::uint8_t> RandomMessage(std::size_t bits, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> message((bits + 7) / 8);
    for (auto& byte : message) {
        byte = static_cast<std::uint8_t>(rng());
    }
    if (bits % 8 != 0) {
        message.back() &= static_cast<std::uint8_t>((1U << (bits % 8)) - 1);
    }
    return message;
}

// A photograph stand-in: waves and grain, with saturated bands (0 and 255) to
// tempt a change past the ends and flat blocks whose costs are wet.
std::vector<std::uint8_t> PhotoLike(const PlaneLayout& layout, unsigned seed, bool flatBlocks)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(layout.width * layout.height * 3);
    for (std::size_t y = 0; y < layout.height; ++y) {
        for (std::size_t x = 0; x < layout.width; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                double v = 128 + 90 * std::sin(double(x) / 9.0 + double(c)) * std::cos(double(y) / 13.0);
                v += double(rng() % 9) - 4;
                if (y % 40 < 3) {
                    v = (x / 8) % 2 == 0 ? 0 + rng() % 2 : 255 - rng() % 2; // saturated grain
                }
                if (flatBlocks && x % 50 < 20 && y % 50 < 20) {
                    v = 90;
                }
                bytes.push_back(static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, v)))));
            }
        }
    }
    return bytes;
}

enum class MaskKind
{
    All,
    TransparentBlock, // pixels of a rectangle excluded, all three bytes
    Scattered,        // one pixel in five excluded
};

CUsableMask MakeMask(const PlaneLayout& layout, MaskKind kind)
{
    CUsableMask mask;
    EXPECT_TRUE(mask.Reset(layout.width * layout.height * 3, true));
    std::mt19937 rng(77);
    for (std::size_t y = 0; y < layout.height; ++y) {
        for (std::size_t x = 0; x < layout.width; ++x) {
            const bool excluded =
                (kind == MaskKind::TransparentBlock && x < layout.width / 2 && y > layout.height / 3) ||
                (kind == MaskKind::Scattered && rng() % 5 == 0);
            for (std::size_t c = 0; c < 3 && excluded; ++c) {
                mask.Set((y * layout.width + x) * 3 + c, false);
            }
        }
    }
    return mask;
}

struct RoundTripCase
{
    const char* name;
    std::size_t width;
    std::size_t height;
    MaskKind mask;
    double rate; // message bits per usable byte
    bool flatBlocks;
    unsigned height_ = STC_HEIGHT;
};

class StegoRoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{};

INSTANTIATE_TEST_SUITE_P(
    Pictures, StegoRoundTripTest,
    ::testing::Values(RoundTripCase{"small", 16, 16, MaskKind::All, 0.1, false},
                      RoundTripCase{"oddSizes", 37, 23, MaskKind::Scattered, 0.3, false},
                      RoundTripCase{"transparent", 120, 90, MaskKind::TransparentBlock, 0.2, true},
                      RoundTripCase{"scatteredWet", 200, 150, MaskKind::Scattered, 0.05, true},
                      RoundTripCase{"nearlyFull", 64, 48, MaskKind::All, 0.95, false},
                      RoundTripCase{"fullAtLowHeight", 40, 30, MaskKind::Scattered, 1.0, false, 4},
                      // Long enough for several pieces with the tallest code.
                      RoundTripCase{"manyPieces", 256, 200, MaskKind::TransparentBlock, 0.1, true, STC_MAX_HEIGHT}),
    [](const ::testing::TestParamInfo<RoundTripCase>& test) { return std::string(test.param.name); });

TEST_P(StegoRoundTripTest, HidesAndReadsBackWithOnlyAllowedChanges)
{
    const RoundTripCase c = GetParam();
    const PlaneLayout layout{c.width, c.height, 3};
    const std::vector<std::uint8_t> cover = PhotoLike(layout, 5, c.flatBlocks);
    const CUsableMask mask = MakeMask(layout, c.mask);
    CHillCost hill(cover.data(), layout, &mask, 2);
    CCostMap costs;
    ASSERT_TRUE(costs.Reset(0, cover.size()));
    ASSERT_TRUE(hill.Fill(costs));

    // Some flat blocks leave too few dry bytes for a full message: count what is dry.
    std::size_t dry = 0;
    for (std::size_t i = 0; i < cover.size(); ++i) {
        dry += mask.Test(i) && !std::isinf(costs.Get(i)) ? 1 : 0;
    }
    const std::size_t bits = StegoCapacityBits(mask.Count(), c.rate);
    ASSERT_GT(bits, 0U);
    ASSERT_LE(bits, dry);
    const std::vector<std::uint8_t> message = RandomMessage(bits, 9);

    std::vector<std::uint8_t> stego = cover;
    StegoOptions options;
    options.height = c.height_;
    StegoReport report;
    ASSERT_EQ(EmbedBits(stego.data(), stego.size(), mask, hill, TestKey(1), message.data(), bits, options, &report),
              StegoStatus::Ok);

    std::size_t changes = 0;
    for (std::size_t i = 0; i < cover.size(); ++i) {
        const int delta = int(stego[i]) - int(cover[i]);
        ASSERT_LE(std::abs(delta), 1) << "byte " << i; // also catches 0 -> 255 and back
        if (delta != 0) {
            ASSERT_TRUE(mask.Test(i)) << "excluded byte " << i << " changed";
            ASSERT_FALSE(std::isinf(costs.Get(i))) << "wet byte " << i << " changed";
            ++changes;
        }
    }
    EXPECT_EQ(report.changes, changes);
    EXPECT_LE(changes, bits / 2 + 64);

    std::vector<std::uint8_t> read(message.size(), 0xEE);
    ASSERT_EQ(ExtractBits(stego.data(), stego.size(), mask, TestKey(1), bits, read.data(), options), StegoStatus::Ok);
    EXPECT_EQ(read, message);
}

TEST(StegoEmbedTest, ResultDoesNotDependOnThreadsAndReadingIsRepeatable)
{
    const PlaneLayout layout{160, 120, 3};
    const std::vector<std::uint8_t> cover = PhotoLike(layout, 3, true);
    const CUsableMask mask = MakeMask(layout, MaskKind::Scattered);
    CHillCost hill(cover.data(), layout, &mask, 2);
    const std::size_t bits = StegoCapacityBits(mask.Count(), 0.1);
    const std::vector<std::uint8_t> message = RandomMessage(bits, 4);
    std::vector<std::vector<std::uint8_t>> results;
    for (const unsigned threads : {1U, 2U, 3U}) {
        std::vector<std::uint8_t> stego = cover;
        StegoOptions options;
        options.threads = threads;
        options.height = STC_MAX_HEIGHT; // several pieces, so that threads have something to share
        ASSERT_EQ(EmbedBits(stego.data(), stego.size(), mask, hill, TestKey(2), message.data(), bits, options),
                  StegoStatus::Ok);
        results.push_back(stego);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);

    std::vector<std::uint8_t> first(message.size());
    std::vector<std::uint8_t> second(message.size());
    StegoOptions options;
    options.height = STC_MAX_HEIGHT;
    ASSERT_EQ(ExtractBits(results[0].data(), cover.size(), mask, TestKey(2), bits, first.data(), options),
              StegoStatus::Ok);
    options.threads = 1;
    ASSERT_EQ(ExtractBits(results[0].data(), cover.size(), mask, TestKey(2), bits, second.data(), options),
              StegoStatus::Ok);
    EXPECT_EQ(first, message);
    EXPECT_EQ(second, message);

    // Another key reads other bits; so does another count (the layout follows it).
    ASSERT_EQ(ExtractBits(results[0].data(), cover.size(), mask, TestKey(3), bits, first.data(), options),
              StegoStatus::Ok);
    EXPECT_NE(first, message);
    ASSERT_EQ(ExtractBits(results[0].data(), cover.size(), mask, TestKey(2), bits - 8, first.data(), options),
              StegoStatus::Ok);
    EXPECT_FALSE(
        std::equal(first.begin(), first.begin() + static_cast<std::ptrdiff_t>((bits - 8) / 8), message.begin()));
}

// Changes at random positions flip half the bits for nothing; coding does much better.
TEST(StegoEmbedTest, ChangesFarFewerBytesThanBitsAtLowPayloads)
{
    const PlaneLayout layout{200, 200, 3};
    const std::vector<std::uint8_t> cover = PhotoLike(layout, 8, false);
    CUsableMask mask;
    ASSERT_TRUE(mask.Reset(cover.size(), true));
    CHillCost hill(cover.data(), layout, &mask, 2);
    const std::size_t bits = StegoCapacityBits(mask.Count(), 0.1);
    const std::vector<std::uint8_t> message = RandomMessage(bits, 6);
    std::vector<std::uint8_t> stego = cover;
    StegoReport report;
    ASSERT_EQ(EmbedBits(stego.data(), stego.size(), mask, hill, TestKey(4), message.data(), bits, {}, &report),
              StegoStatus::Ok);
    EXPECT_LT(static_cast<double>(report.changes) / static_cast<double>(bits), 0.3);
}

TEST(StegoEmbedTest, RefusesWhatCannotFitAndLeavesTheBytesAlone)
{
    const PlaneLayout layout{16, 16, 3};
    const std::vector<std::uint8_t> noisy = PhotoLike(layout, 1, false);
    const std::vector<std::uint8_t> flat(16 * 16 * 3, 128);
    CUsableMask all;
    ASSERT_TRUE(all.Reset(noisy.size(), true));
    CUsableMask none;
    ASSERT_TRUE(none.Reset(noisy.size(), false));
    const std::vector<std::uint8_t> message = RandomMessage(noisy.size() + 1, 2);

    struct RefusalCase
    {
        const char* name;
        const std::vector<std::uint8_t>& picture;
        const CUsableMask& mask;
        std::size_t bits;
        StegoStatus status;
    };
    for (const RefusalCase& c :
         {RefusalCase{"one bit more than bytes", noisy, all, noisy.size() + 1, StegoStatus::TooLarge},
          RefusalCase{"no usable byte", noisy, none, 1, StegoStatus::TooLarge},
          RefusalCase{"all equal", flat, all, 8, StegoStatus::NoRoom}}) {
        std::vector<std::uint8_t> bytes = c.picture;
        CHillCost hill(c.picture.data(), layout, &c.mask, 1);
        EXPECT_EQ(EmbedBits(bytes.data(), bytes.size(), c.mask, hill, TestKey(5), message.data(), c.bits), c.status)
            << c.name;
        EXPECT_EQ(bytes, c.picture) << c.name;
    }
    // Nothing to hide always fits, and changes nothing.
    std::vector<std::uint8_t> bytes = flat;
    CHillCost hill(flat.data(), layout, &all, 1);
    EXPECT_EQ(EmbedBits(bytes.data(), bytes.size(), all, hill, TestKey(5), nullptr, 0), StegoStatus::Ok);
    EXPECT_EQ(bytes, flat);

    // Arguments that disagree.
    CUsableMask shorter;
    ASSERT_TRUE(shorter.Reset(noisy.size() - 1, true));
    bytes = noisy;
    EXPECT_EQ(EmbedBits(bytes.data(), bytes.size(), shorter, hill, TestKey(5), message.data(), 8),
              StegoStatus::InvalidArgument);
    StegoOptions tooTall;
    tooTall.height = STC_MAX_HEIGHT + 1;
    EXPECT_EQ(EmbedBits(bytes.data(), bytes.size(), all, hill, TestKey(5), message.data(), 8, tooTall),
              StegoStatus::InvalidArgument);
    std::vector<std::uint8_t> read(4);
    EXPECT_EQ(ExtractBits(bytes.data(), bytes.size(), all, TestKey(5), noisy.size() + 1, read.data()),
              StegoStatus::TooLarge);
}

TEST(StegoEmbedTest, CapacityFollowsTheRate)
{
    struct CapacityCase
    {
        std::size_t usable;
        double rate;
        std::size_t bits;
    };
    for (const CapacityCase c :
         {CapacityCase{36000000, 0.05, 1800000}, CapacityCase{36000000, 0.4, 14400000}, CapacityCase{1000, 1.0, 1000},
          CapacityCase{1000, 2.5, 1000}, CapacityCase{19, 0.05, 0}, CapacityCase{1000, 0.0, 0},
          CapacityCase{1000, -1.0, 0}, CapacityCase{1000, std::nan(""), 0},
          // Products the nearest binary fraction lands just under: exact, not one short.
          CapacityCase{10400, 0.7, 7280}, CapacityCase{100, 0.29, 29}, CapacityCase{1000, 0.57, 570},
          CapacityCase{SIZE_MAX, 1.0, SIZE_MAX}, CapacityCase{SIZE_MAX, 0.5, SIZE_MAX / 2}}) {
        EXPECT_EQ(StegoCapacityBits(c.usable, c.rate), c.bits) << c.usable << " at " << c.rate;
    }
}

// Every rate written with up to three decimals gives floor(usable × digits / 1000),
// the integer a reader computes from the decimal as written.
TEST(StegoEmbedTest, CapacityIsTheDecimalProductFloored)
{
    for (std::size_t thousandths = 1; thousandths <= 1000; ++thousandths) {
        // "0.001" … "0.999", "1.000", parsed as the command line parses a limit.
        const std::string digits = std::to_string(1000 + thousandths);
        const double rate = std::stod(std::string(1, digits[0] == '2' ? '1' : '0') + "." + digits.substr(1));
        for (const std::size_t usable : {std::size_t{10400}, std::size_t{77777}, std::size_t{36000001}}) {
            ASSERT_EQ(StegoCapacityBits(usable, rate), usable * thousandths / 1000)
                << usable << " at " << thousandths << "/1000";
        }
    }
}

// A cost source with the same cost everywhere: cheap enough to run a buffer of several stripes.
class CEvenCost : public ICostSource
{
public:
    bool Fill(CCostMap& map) override
    {
        for (std::size_t i = map.Begin(); i < map.End(); ++i) {
            map.Set(i, 1.0F);
        }
        return true;
    }
};

TEST(StegoEmbedTest, RoundTripOverSeveralStripes)
{
    // Two stripes; one byte in 64 usable keeps the trellis work small.
    const std::size_t size = STEGO_STRIPE_BYTES + 4096;
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 rng(12);
    for (std::size_t i = 0; i < size; i += 4) {
        const std::uint32_t v = rng();
        for (std::size_t k = 0; k < 4 && i + k < size; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
    }
    CUsableMask mask;
    ASSERT_TRUE(mask.Reset(size, false));
    for (std::size_t i = 0; i < size; i += 64) {
        mask.Set(i, true);
    }
    ASSERT_EQ(PlanStripes(mask, 1).size(), 2U);
    const std::size_t bits = StegoCapacityBits(mask.Count(), 0.2);
    const std::vector<std::uint8_t> message = RandomMessage(bits, 13);
    const std::vector<std::uint8_t> cover = bytes;
    CEvenCost costs;
    StegoOptions options;
    options.height = 6;
    ASSERT_EQ(EmbedBits(bytes.data(), size, mask, costs, TestKey(6), message.data(), bits, options), StegoStatus::Ok);
    std::vector<std::uint8_t> read(message.size());
    ASSERT_EQ(ExtractBits(bytes.data(), size, mask, TestKey(6), bits, read.data(), options), StegoStatus::Ok);
    EXPECT_EQ(read, message);
    std::size_t changedFirst = 0;
    std::size_t changedSecond = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != cover[i]) {
            ASSERT_TRUE(mask.Test(i));
            (i < size / 2 ? changedFirst : changedSecond) += 1;
        }
    }
    EXPECT_GT(changedFirst, 0U);
    EXPECT_GT(changedSecond, 0U);
}

} // namespace
} // namespace quillmere
