// Stealth pictures at the default capacity (0.1 bits per colour byte) read as
// natural to the blind tests: "nothing found" on every photograph.

#include "analysis/PictureAnalysis.h"
#include "carrier/Carrier.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"
#include "tests/analysis/support/PhotoCarriers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

constexpr double kDefaultBitsPerByte = 0.1;

TEST(StealthVerdict, EveryPhotoAtTheDefaultCapacityReadsAsNothingFound)
{
    const std::vector<std::string> names = PhotoNames();
    ASSERT_FALSE(names.empty());
    StealthParams params;
    params.costs = SEAL_MIN_COSTS; // the derivation's cost plays no part in what the pixels show
    std::mt19937 rng(24);
    for (const std::string& name : names) {
        CCarrier carrier;
        ASSERT_TRUE(LoadPhoto(carrier, name));
        const auto width = static_cast<std::uint32_t>(carrier.Width());
        const auto height = static_cast<std::uint32_t>(carrier.Height());
        std::vector<std::uint8_t> bytes(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
        CUsableMask usable;
        ASSERT_TRUE(usable.Reset(bytes.size(), true));
        const std::size_t capacity = StealthCapacityBytes(usable, kDefaultBitsPerByte);
        ASSERT_GT(capacity, 1000u) << name;
        std::vector<std::uint8_t> payload(capacity);
        for (std::uint8_t& byte : payload) {
            byte = static_cast<std::uint8_t>(rng());
        }
        {
            CHillCost costs(bytes.data(), PlaneLayout{width, height, 3}, &usable, 2);
            ASSERT_EQ(HideStealthPayload(bytes.data(), bytes.size(), usable, costs, "lantern otter", payload.data(),
                                         payload.size(), params),
                      StegoStatus::Ok)
                << name;
        }
        ASSERT_NE(0, std::memcmp(bytes.data(), carrier.Buffer(), bytes.size())) << name;

        PictureAnalysis analysis;
        ASSERT_TRUE(AnalysePixels(CarrierFindings{}, PixelBuffer{bytes.data(), width, height}, analysis)) << name;
        EXPECT_EQ(analysis.verdict, AnalysisVerdict::NothingFound)
            << name << ": " << VerdictText(analysis) << ", estimated used fraction "
            << analysis.blind.estimatedUsedFraction;
        EXPECT_EQ(VerdictText(analysis), "nothing found by these tests") << name;
    }
}

} // namespace
} // namespace quillmere::test
