#pragma once
// Room analysis: what an examiner finds: blind tests, the estimate of the used share, the verdict.

#include "analysis/BlindScan.h"

#include <cstdint>
#include <vector>

namespace quillmere {

// Pictures with fewer pixels give the blind tests too few samples to judge.
constexpr std::uint64_t ANALYSIS_MIN_PIXELS = 4096;

enum class BlindTest
{
    RsLowest,          // RS analysis of the lowest bit plane
    RsSecond,          // ... of the second (value >> 1), where two-bit writing also shows
    SamplePairsLowest, // sample-pair analysis, lowest plane
    SamplePairsSecond,
    ChiSquarePairs,   // chi-square attack on pairs of values (a p-value)
    ChiSquareQuads,   // ... on groups of four values, which two-bit writing evens out
    HcfCom,           // the centre of mass of the histogram's characteristic function (HistogramCom.h)
    HcfComCalibrated, // ... over that of the picture halved
};
constexpr int BLIND_TEST_COUNT = 8;

// The test's name in reports: "rs_lowest", "rs_second", "spa_lowest",
// "spa_second", "chi_square_pairs", "chi_square_quads", "hcf_com",
// "hcf_com_calibrated".
[[nodiscard]] const char* BlindTestName(BlindTest test);
// How people read it: "RS, lowest plane", ...
[[nodiscard]] const char* BlindTestTitle(BlindTest test);

// What a test's figure is.
enum class BlindMeasure
{
    Estimate,     // an estimated share of changed samples (RS, sample pairs)
    PValue,       // chi-square
    CentreOfMass, // a frequency, 1 … 128
    Ratio,        // the centre of mass over that of the picture halved
};
[[nodiscard]] BlindMeasure MeasureOf(BlindTest test);
// The measure's name in reports: "estimate", "p_value", "centre_of_mass", "ratio".
[[nodiscard]] const char* BlindMeasureName(BlindMeasure measure);

// Whether a test gives a p-value (chi-square).
[[nodiscard]] bool GivesPValue(BlindTest test);
// Whether a lower figure, not a higher one, reads as written (the centre of mass).
[[nodiscard]] bool FallsWhenWritten(BlindTest test);

struct BlindTestResult
{
    BlindTest test = BlindTest::RsLowest;
    double channels[ANALYSIS_CHANNELS] = {}; // blue, green, red, over the whole picture
    double picture = 0.0;                    // all channels together
    // All channels together over the buffer's first 1 … 100 % in embedding
    // order (prefixes[k] covers k + 1 %).
    std::vector<double> prefixes;
};

struct BlindAnalysis
{
    // False for a picture under ANALYSIS_MIN_PIXELS: nothing else is set.
    bool judged = false;
    std::vector<BlindTestResult> tests; // one per BlindTest, in its order
    // How written each 1 % of the buffer looks, in embedding order (about 0
    // natural, about 1 written; UsedFraction.h).
    std::vector<double> levels;
    // The share of the buffer that holds hidden data, from the tests alone.
    double estimatedUsedFraction = 0.0;
};

// Runs every blind test over the pixels in one pass. False (for want of
// memory, or for a buffer that cannot be addressed) leaves `analysis` as
// not judged; a picture too small to judge is no failure.
[[nodiscard]] bool RunBlindTests(const PixelBuffer& pixels, BlindAnalysis& analysis);

} // namespace quillmere
