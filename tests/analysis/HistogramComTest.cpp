// The histogram characteristic function's centre of mass, plain and
// calibrated: ±1 changes must pull both down on real photographs.

#include "analysis/HistogramCom.h"
#include "analysis/BlindTests.h"
#include "carrier/Carrier.h"
#include "tests/analysis/support/PhotoCarriers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds ±1 at random to each byte with probability `rate`, never past 0 or 255.
Bytes PlusMinusOne(const std::uint8_t* pixels, std::size_t size, double rate, unsigned seed)
{
    std::mt19937 rng(seed);
    std::bernoulli_distribution change(rate);
    Bytes out(pixels, pixels + size);
    for (std::uint8_t& byte : out) {
        if (!change(rng)) {
            continue;
        }
        const bool up = (rng() & 1u) != 0;
        if (byte == 255 || (!up && byte != 0)) {
            --byte;
        } else {
            ++byte;
        }
    }
    return out;
}

const BlindTestResult& Result(const BlindAnalysis& analysis, BlindTest test)
{
    return analysis.tests.at(static_cast<std::size_t>(test));
}

TEST(HistogramCom, SingleValueAndSpreadHistograms)
{
    // One value: |H(k)| is the same at every frequency, so the centre lies mid-way.
    std::uint64_t spike[256] = {};
    spike[77] = 1000;
    EXPECT_NEAR(HistogramCentreOfMass(spike), 64.5, 1e-9);
    // A histogram smoothed by ±1 noise has less energy at high frequencies.
    std::uint64_t smoothed[256] = {};
    smoothed[76] = 250;
    smoothed[77] = 500;
    smoothed[78] = 250;
    EXPECT_LT(HistogramCentreOfMass(smoothed), 64.5 - 10.0);
    std::uint64_t empty[256] = {};
    EXPECT_EQ(HistogramCentreOfMass(empty), 0.0);
    EXPECT_EQ(CalibratedCentreOfMass(spike, empty), 1.0);
    EXPECT_NEAR(CalibratedCentreOfMass(smoothed, spike), HistogramCentreOfMass(smoothed) / 64.5, 1e-12);
}

class HcfComOnPhotos : public testing::TestWithParam<const char*>
{};

// Half the bytes changed by ±1: the histogram is smoothed as much as ±1
// writing can. Where a photograph's histogram has fine structure (gaps and
// peaks from its processing), both figures fall clearly; on the smoothest
// histograms of small photos the centre of mass sits at the sampling noise
// and moves little, which the detector benchmark measures over all of them.
TEST_P(HcfComOnPhotos, StrongPlusMinusOneEmbeddingLowersBothFigures)
{
    CCarrier carrier;
    ASSERT_TRUE(LoadPhoto(carrier, GetParam()));
    const auto width = static_cast<std::uint32_t>(carrier.Width());
    const auto height = static_cast<std::uint32_t>(carrier.Height());
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    const Bytes stego = PlusMinusOne(carrier.Buffer(), size, 0.5, 7);

    BlindAnalysis cover;
    BlindAnalysis changed;
    ASSERT_TRUE(RunBlindTests(PixelBuffer{carrier.Buffer(), width, height}, cover));
    ASSERT_TRUE(RunBlindTests(PixelBuffer{stego.data(), width, height}, changed));
    ASSERT_TRUE(cover.judged);
    ASSERT_TRUE(changed.judged);
    for (const BlindTest test : {BlindTest::HcfCom, BlindTest::HcfComCalibrated}) {
        EXPECT_TRUE(FallsWhenWritten(test));
        const BlindTestResult& before = Result(cover, test);
        const BlindTestResult& after = Result(changed, test);
        EXPECT_LT(after.picture, 0.9 * before.picture) << BlindTestName(test);
        EXPECT_EQ(before.prefixes.back(), before.picture);
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, HcfComOnPhotos,
                         testing::Values("astronaut", "bus", "home", "motorcycle", "portrait", "rocket"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

} // namespace
} // namespace quillmere::test
