#include "analysis/BlindTests.h"

#include "analysis/ChiSquare.h"
#include "analysis/HistogramCom.h"
#include "analysis/UsedFraction.h"

#include <cstddef>
#include <new>

namespace quillmere {

namespace {

// The counts one test reads, summed over some channels and pieces.
struct Totals
{
    SamplePairCounts pairs[ANALYSIS_PLANES];
    RsCounts groups[ANALYSIS_PLANES];
    std::uint64_t histogram[256] = {};
    std::uint64_t halved[256] = {};

    void Add(const SegmentCounts& segment, int channel)
    {
        for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
            pairs[plane] += segment.pairs[channel][plane];
            groups[plane] += segment.groups[channel][plane];
        }
        for (int v = 0; v < 256; ++v) {
            histogram[v] += segment.histogram[channel][v];
            halved[v] += segment.halved[channel][v];
        }
    }

    void AddAllChannels(const SegmentCounts& segment)
    {
        for (int c = 0; c < ANALYSIS_CHANNELS; ++c) {
            Add(segment, c);
        }
    }
};

double Measure(BlindTest test, const Totals& totals)
{
    switch (test) {
    case BlindTest::RsLowest:
        return RsEstimate(totals.groups[0]);
    case BlindTest::RsSecond:
        return RsEstimate(totals.groups[1]);
    case BlindTest::SamplePairsLowest:
        return SamplePairEstimate(totals.pairs[0]);
    case BlindTest::SamplePairsSecond:
        return SamplePairEstimate(totals.pairs[1]);
    case BlindTest::ChiSquarePairs:
        return ChiSquarePValue(totals.histogram, ChiSquareGroups::Pairs);
    case BlindTest::ChiSquareQuads:
        return ChiSquarePValue(totals.histogram, ChiSquareGroups::Quads);
    case BlindTest::HcfCom:
        return HistogramCentreOfMass(totals.histogram);
    case BlindTest::HcfComCalibrated:
        break;
    }
    return CalibratedCentreOfMass(totals.histogram, totals.halved);
}

} // namespace

const char* BlindTestName(BlindTest test)
{
    switch (test) {
    case BlindTest::RsLowest:
        return "rs_lowest";
    case BlindTest::RsSecond:
        return "rs_second";
    case BlindTest::SamplePairsLowest:
        return "spa_lowest";
    case BlindTest::SamplePairsSecond:
        return "spa_second";
    case BlindTest::ChiSquarePairs:
        return "chi_square_pairs";
    case BlindTest::ChiSquareQuads:
        return "chi_square_quads";
    case BlindTest::HcfCom:
        return "hcf_com";
    case BlindTest::HcfComCalibrated:
        break;
    }
    return "hcf_com_calibrated";
}

const char* BlindTestTitle(BlindTest test)
{
    switch (test) {
    case BlindTest::RsLowest:
        return "RS, lowest plane";
    case BlindTest::RsSecond:
        return "RS, second plane";
    case BlindTest::SamplePairsLowest:
        return "sample pairs, lowest plane";
    case BlindTest::SamplePairsSecond:
        return "sample pairs, second plane";
    case BlindTest::ChiSquarePairs:
        return "chi-square, pairs of values";
    case BlindTest::ChiSquareQuads:
        return "chi-square, groups of four";
    case BlindTest::HcfCom:
        return "HCF centre of mass";
    case BlindTest::HcfComCalibrated:
        break;
    }
    return "HCF centre of mass, calibrated";
}

BlindMeasure MeasureOf(BlindTest test)
{
    switch (test) {
    case BlindTest::RsLowest:
    case BlindTest::RsSecond:
    case BlindTest::SamplePairsLowest:
    case BlindTest::SamplePairsSecond:
        return BlindMeasure::Estimate;
    case BlindTest::ChiSquarePairs:
    case BlindTest::ChiSquareQuads:
        return BlindMeasure::PValue;
    case BlindTest::HcfCom:
        return BlindMeasure::CentreOfMass;
    case BlindTest::HcfComCalibrated:
        break;
    }
    return BlindMeasure::Ratio;
}

const char* BlindMeasureName(BlindMeasure measure)
{
    switch (measure) {
    case BlindMeasure::Estimate:
        return "estimate";
    case BlindMeasure::PValue:
        return "p_value";
    case BlindMeasure::CentreOfMass:
        return "centre_of_mass";
    case BlindMeasure::Ratio:
        break;
    }
    return "ratio";
}

bool GivesPValue(BlindTest test)
{
    return MeasureOf(test) == BlindMeasure::PValue;
}

bool FallsWhenWritten(BlindTest test)
{
    return test == BlindTest::HcfCom || test == BlindTest::HcfComCalibrated;
}

bool RunBlindTests(const PixelBuffer& pixels, BlindAnalysis& analysis)
{
    analysis = BlindAnalysis{};
    if (static_cast<std::uint64_t>(pixels.width) * pixels.height < ANALYSIS_MIN_PIXELS) {
        return true;
    }
    std::vector<SegmentCounts> segments;
    if (!ScanPixelBuffer(pixels, segments)) {
        return false;
    }
    try {
        std::vector<BlindTestResult> tests(BLIND_TEST_COUNT);
        for (int t = 0; t < BLIND_TEST_COUNT; ++t) {
            tests[static_cast<std::size_t>(t)].test = static_cast<BlindTest>(t);
            tests[static_cast<std::size_t>(t)].prefixes.reserve(ANALYSIS_SEGMENTS);
        }
        // The prefixes grow piece by piece; the last one is the whole picture.
        Totals prefix;
        for (const SegmentCounts& segment : segments) {
            prefix.AddAllChannels(segment);
            for (BlindTestResult& result : tests) {
                result.prefixes.push_back(Measure(result.test, prefix));
            }
        }
        for (int c = 0; c < ANALYSIS_CHANNELS; ++c) {
            Totals channel;
            for (const SegmentCounts& segment : segments) {
                channel.Add(segment, c);
            }
            for (BlindTestResult& result : tests) {
                result.channels[c] = Measure(result.test, channel);
            }
        }
        for (BlindTestResult& result : tests) {
            result.picture = result.prefixes.back();
        }
        analysis.levels = SegmentWrittenLevels(segments);
        analysis.estimatedUsedFraction = EstimateUsedFraction(analysis.levels);
        analysis.tests = std::move(tests);
        analysis.judged = true;
        return true;
    } catch (const std::bad_alloc&) {
        analysis = BlindAnalysis{};
        return false;
    }
}

} // namespace quillmere
