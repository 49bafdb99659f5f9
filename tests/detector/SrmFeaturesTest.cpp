#include "bench/detector/SrmFeatures.h"
#include "bench/detector/FeatureSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace quillmere::detector {
namespace {

// Submodels times quantisation steps: 45 submodels, the first order's 12 at two steps, the rest at three.
constexpr double kHistograms = 12 * 2 + 33 * 3;

CropImage Picture(std::int32_t w, std::int32_t h, const std::function<int(std::int32_t, std::int32_t, int)>& value)
{
    CropImage picture;
    picture.width = w;
    picture.height = h;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                picture.buffer.push_back(static_cast<std::uint8_t>(std::clamp(value(x, y, c), 0, 255)));
            }
        }
    }
    return picture;
}

// A smooth grey gradient with grey noise: the three channels equal everywhere.
CropImage Grey(unsigned seed)
{
    std::mt19937 rng(seed);
    return Picture(40, 36, [&rng](std::int32_t x, std::int32_t y, int c) {
        static int last = 0;
        if (c == 0) {
            last = 80 + x + y + static_cast<int>(rng() % 5);
        }
        return last;
    });
}

double Sum(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0);
}

TEST(SrmFeaturesTest, SizesAndEveryHistogramNormalised)
{
    std::vector<double> spatial;
    std::vector<double> colour;
    AppendSrmFeatures(Grey(1), nullptr, spatial, colour);
    ASSERT_EQ(spatial.size(), SRM_FEATURES);
    ASSERT_EQ(colour.size(), SRM_COLOUR_FEATURES);
    EXPECT_NEAR(Sum(spatial), kHistograms, 1e-9);
    EXPECT_NEAR(Sum(colour), kHistograms, 1e-9);
    for (const FeatureSet set : {FeatureSet::SpamRichSrm, FeatureSet::SpamRichSrmRgb}) {
        std::vector<double> features;
        ExtractFeatures(Grey(1), set, features);
        EXPECT_EQ(features.size(), FeatureCount(set)) << FeatureSetName(set);
    }
}

// A grey picture's three channels have the same residuals, so every triple
// has three equal values; independent +-1 changes per channel break that.
TEST(SrmFeaturesTest, ColourPartSeesChannelsMovingApart)
{
    // Classes of the triples with three equal values: (v, v, v) folded with its negation.
    const auto equalMass = [](const std::vector<double>& colour) {
        double mass = 0;
        for (std::size_t h = 0; h < colour.size(); h += 63) {
            for (int v = 0; v < 5; ++v) {
                const int code = (v * 5 + v) * 5 + v;
                if (code <= 62) {
                    mass += colour[h + static_cast<std::size_t>(code)];
                }
            }
        }
        return mass;
    };
    std::vector<double> spatial;
    std::vector<double> colour;
    const CropImage grey = Grey(2);
    AppendSrmFeatures(grey, nullptr, spatial, colour);
    EXPECT_NEAR(equalMass(colour), kHistograms, 1e-9);

    CropImage changed = grey;
    std::mt19937 rng(3);
    for (std::uint8_t& b : changed.buffer) {
        b = static_cast<std::uint8_t>(b + static_cast<int>(rng() % 3) - 1);
    }
    std::vector<double> changedSpatial;
    std::vector<double> changedColour;
    AppendSrmFeatures(changed, nullptr, changedSpatial, changedColour);
    EXPECT_LT(equalMass(changedColour), 0.9 * kHistograms);
}

// Weights that are the same everywhere cancel in the normalisation; weights
// on one half only count that half's co-occurrences.
TEST(SrmFeaturesTest, ChangeProbabilitiesWeightTheCounts)
{
    std::mt19937 rng(4);
    const CropImage picture = Picture(48, 40, [&rng](std::int32_t x, std::int32_t y, int c) {
        // Left half smooth, right half rough: their residuals differ.
        return 100 + c + (x < 24 ? (x + y) / 4 : static_cast<int>(rng() % 40));
    });
    std::vector<double> plain;
    std::vector<double> plainColour;
    AppendSrmFeatures(picture, nullptr, plain, plainColour);
    const std::vector<float> even(picture.buffer.size(), 0.25f);
    std::vector<double> weighted;
    std::vector<double> weightedColour;
    AppendSrmFeatures(picture, &even, weighted, weightedColour);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_NEAR(plain[i], weighted[i], 1e-9) << i;
    }
    for (std::size_t i = 0; i < plainColour.size(); ++i) {
        ASSERT_NEAR(plainColour[i], weightedColour[i], 1e-9) << i;
    }

    // Only the smooth left half (away from the rough one) may change.
    std::vector<float> left(picture.buffer.size(), 0.0f);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            for (int c = 0; c < 3; ++c) {
                left[(static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x)) * 3 +
                     static_cast<std::size_t>(c)] = 0.5f;
            }
        }
    }
    const CropImage smooth =
        Picture(48, 40, [](std::int32_t x, std::int32_t y, int c) { return 100 + c + (x + y) / 4; });
    std::vector<double> leftOnly;
    std::vector<double> leftOnlyColour;
    AppendSrmFeatures(picture, &left, leftOnly, leftOnlyColour);
    std::vector<double> smoothPlain;
    std::vector<double> smoothColour;
    AppendSrmFeatures(smooth, nullptr, smoothPlain, smoothColour);
    // The first-order spam submodel at step 1: the left half's histogram is the smooth picture's.
    for (std::size_t i = 0; i < 169; ++i) {
        EXPECT_NEAR(leftOnly[i], smoothPlain[i], 0.02) << i;
    }
    double apart = 0;
    for (std::size_t i = 0; i < 169; ++i) {
        apart += std::fabs(plain[i] - smoothPlain[i]);
    }
    EXPECT_GT(apart, 0.2);
}

} // namespace
} // namespace quillmere::detector
