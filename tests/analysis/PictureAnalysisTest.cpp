// The analysis of whole pictures: the pass over the buffer against a plain
// recount, pictures too small to judge, odd shapes, and the prefix series.

#include "analysis/PictureAnalysis.h"
#include "analysis/BitPlanes.h"
#include "analysis/BlindScan.h"
#include "carrier/Carrier.h"
#include "tests/analysis/support/PhotoCarriers.h"
#include "tests/common/BmpFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace quillmere::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Colour bytes of a smooth picture with mild noise, `width` × `height` pixels.
Bytes SmoothPixels(std::uint32_t width, std::uint32_t height, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes pixels(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t pixel = i / 3;
        const double x = static_cast<double>(pixel % width);
        const double y = static_cast<double>(pixel / width);
        const int value =
            static_cast<int>(120 + 50 * std::sin(x / 29.0 + static_cast<double>(i % 3)) * std::cos(y / 17.0)) +
            static_cast<int>(rng() % 3);
        pixels[i] = static_cast<std::uint8_t>(value);
    }
    return pixels;
}

// A 24-bit BMP file of those pixels (rows bottom first, padded to 4 bytes).
Bytes BmpFile(std::uint32_t width, std::uint32_t height, const Bytes& pixels)
{
    return test::Bmp24File(width, height, pixels.data());
}

// Everything the pass counts, recounted pixel by pixel over the whole picture.
void ExpectSameAsRecount(std::uint32_t width, std::uint32_t height)
{
    const Bytes pixels = SmoothPixels(width, height, width);
    std::vector<SegmentCounts> segments;
    ASSERT_TRUE(ScanPixelBuffer(PixelBuffer{pixels.data(), width, height}, segments));
    ASSERT_EQ(segments.size(), static_cast<std::size_t>(ANALYSIS_SEGMENTS));
    SegmentCounts scanned;
    for (const SegmentCounts& segment : segments) {
        scanned += segment;
    }
    SegmentCounts recount;
    const auto at = [&](std::uint32_t x, std::uint32_t y, int c) {
        return static_cast<int>(pixels[(static_cast<std::size_t>(y) * width + x) * 3 + static_cast<unsigned>(c)]);
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
                for (int c = 0; c + 1 < ANALYSIS_CHANNELS; ++c) {
                    recount.channelPairs[plane].Add(static_cast<unsigned>(at(x, y, c) >> plane),
                                                    static_cast<unsigned>(at(x, y, c + 1) >> plane));
                }
            }
        }
    }
    for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
        EXPECT_EQ(scanned.channelPairs[plane].pairs, recount.channelPairs[plane].pairs);
        EXPECT_EQ(scanned.channelPairs[plane].x, recount.channelPairs[plane].x);
        EXPECT_EQ(scanned.channelPairs[plane].y, recount.channelPairs[plane].y);
        EXPECT_EQ(scanned.channelPairs[plane].z, recount.channelPairs[plane].z);
        EXPECT_EQ(scanned.channelPairs[plane].w, recount.channelPairs[plane].w);
    }
    for (int c = 0; c < ANALYSIS_CHANNELS; ++c) {
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                ++recount.histogram[c][at(x, y, c)];
                for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
                    const auto v = static_cast<unsigned>(at(x, y, c) >> plane);
                    if (x + 1 < width) {
                        recount.pairs[c][plane].Add(v, static_cast<unsigned>(at(x + 1, y, c) >> plane));
                    }
                    if (y + 1 < height) {
                        recount.pairs[c][plane].Add(v, static_cast<unsigned>(at(x, y + 1, c) >> plane));
                    }
                    if (plane == 0 && x % 2 == 0 && y % 2 == 0 && x + 1 < width && y + 1 < height) {
                        ++recount
                              .halved[c][(at(x, y, c) + at(x + 1, y, c) + at(x, y + 1, c) + at(x + 1, y + 1, c)) / 4];
                    }
                    if (x % 4 == 0 && x + 3 < width) {
                        recount.groups[c][plane].Add(at(x, y, c) >> plane, at(x + 1, y, c) >> plane,
                                                     at(x + 2, y, c) >> plane, at(x + 3, y, c) >> plane);
                    }
                }
            }
        }
        EXPECT_EQ(0, std::memcmp(scanned.histogram[c], recount.histogram[c], sizeof recount.histogram[c]));
        EXPECT_EQ(0, std::memcmp(scanned.halved[c], recount.halved[c], sizeof recount.halved[c]));
        for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
            const SamplePairCounts& a = scanned.pairs[c][plane];
            const SamplePairCounts& b = recount.pairs[c][plane];
            EXPECT_EQ(a.pairs, b.pairs);
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.w, b.w);
            const RsCounts& r = scanned.groups[c][plane];
            const RsCounts& s = recount.groups[c][plane];
            EXPECT_EQ(r.groups, s.groups);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(r.regular[k], s.regular[k]);
                EXPECT_EQ(r.singular[k], s.singular[k]);
                EXPECT_EQ(r.regularNegative[k], s.regularNegative[k]);
                EXPECT_EQ(r.singularNegative[k], s.singularNegative[k]);
            }
        }
    }
}

TEST(BlindScan, CountsWhatARecountFinds)
{
    ExpectSameAsRecount(101, 67);  // one thread; a width that is no multiple of 4
    ExpectSameAsRecount(701, 600); // two threads, split mid-picture
}

TEST(BlindScan, EveryShapeStaysInsideTheBuffer)
{
    // Exact-size buffers: the sanitizer build sees any read past the end.
    const std::uint32_t shapes[][2] = {{4096, 1}, {1, 4096}, {3, 2000}, {64, 64}, {1000, 1100}};
    for (const auto& shape : shapes) {
        const Bytes pixels = SmoothPixels(shape[0], shape[1], 3);
        BlindAnalysis analysis;
        ASSERT_TRUE(RunBlindTests(PixelBuffer{pixels.data(), shape[0], shape[1]}, analysis));
        EXPECT_TRUE(analysis.judged);
        EXPECT_EQ(analysis.levels.size(), static_cast<std::size_t>(ANALYSIS_SEGMENTS));
        ASSERT_EQ(analysis.tests.size(), static_cast<std::size_t>(BLIND_TEST_COUNT));
        for (const BlindTestResult& result : analysis.tests) {
            EXPECT_EQ(result.prefixes.size(), static_cast<std::size_t>(ANALYSIS_SEGMENTS));
        }
    }
    BlindAnalysis none;
    EXPECT_TRUE(RunBlindTests(PixelBuffer{}, none));
    EXPECT_FALSE(none.judged);
}

struct SizeCase
{
    std::uint32_t width;
    std::uint32_t height;
    bool withItem;
    AnalysisVerdict verdict;
    const char* text;
};

TEST(Verdict, SmallPicturesAreTooSmallUnlessTheFormatSpeaks)
{
    const SizeCase cases[] = {
        {63, 64, false, AnalysisVerdict::TooSmall, "too small to judge"},
        {64, 64, false, AnalysisVerdict::NothingFound, "nothing found by these tests"},
        {16, 16, true, AnalysisVerdict::ItemsFound, "Quillmere items found (certain)"},
        {16, 16, false, AnalysisVerdict::TooSmall, "too small to judge"},
    };
    for (const SizeCase& c : cases) {
        const Bytes file = BmpFile(c.width, c.height, SmoothPixels(c.width, c.height, 9));
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapMemory(file.data(), file.size()));
        if (c.withItem) {
            CCarrier fresh;
            ASSERT_TRUE(fresh.LoadBitmapMemory(file.data(), file.size()));
            ASSERT_TRUE(fresh.AddMessage("s", "x", "pw"));
            ASSERT_TRUE(Reload(fresh, carrier, true));
        }
        PictureAnalysis analysis;
        ASSERT_TRUE(AnalysePicture(carrier, analysis));
        EXPECT_EQ(analysis.verdict, c.verdict) << c.width << " x " << c.height;
        EXPECT_EQ(VerdictText(analysis), c.text);
        EXPECT_FALSE(VerdictNote(analysis).empty());
        EXPECT_EQ(analysis.blind.judged, c.width * c.height >= ANALYSIS_MIN_PIXELS);
    }
    // A carrier saved without items says so, though the tests find nothing.
    const Bytes file = BmpFile(64, 64, SmoothPixels(64, 64, 9));
    CCarrier fresh;
    ASSERT_TRUE(fresh.LoadBitmapMemory(file.data(), file.size()));
    CCarrier empty;
    ASSERT_TRUE(Reload(fresh, empty, true));
    PictureAnalysis emptyCarrier;
    ASSERT_TRUE(AnalysePicture(empty, emptyCarrier));
    EXPECT_TRUE(emptyCarrier.findings.carrier);
    EXPECT_EQ(emptyCarrier.verdict, AnalysisVerdict::NothingFound);
    EXPECT_NE(VerdictNote(emptyCarrier).find("Quillmere saved it, with no items"), std::string::npos);

    PictureAnalysis unloaded;
    EXPECT_FALSE(AnalysePicture(CCarrier{}, unloaded));
}

TEST(Findings, CountItemsSealedOnesAndTheirSpace)
{
    CCarrier fresh;
    ASSERT_TRUE(LoadPhoto(fresh, "chelsea"));
    ASSERT_TRUE(fresh.AddMessage("classic", "a classic item", "pw"));
    ASSERT_TRUE(fresh.AddMessage("sealed", "a sealed item", "password", ItemProtection::Sealed));
    CCarrier carrier;
    ASSERT_TRUE(Reload(fresh, carrier, true));
    PictureAnalysis analysis;
    ASSERT_TRUE(AnalysePicture(carrier, analysis));
    EXPECT_TRUE(analysis.findings.carrier);
    EXPECT_EQ(analysis.findings.items, 2u);
    EXPECT_EQ(analysis.findings.sealed, 1u);
    EXPECT_EQ(analysis.findings.usedBytes, carrier.UsedBytes());
    EXPECT_EQ(analysis.findings.dataEnd, carrier.DataEnd());
    EXPECT_EQ(analysis.verdict, AnalysisVerdict::ItemsFound);
}

TEST(BitPlanes, EachByteBecomesBlackOrWhiteByItsBit)
{
    // Two pixels, the bytes of each in buffer order.
    const Bytes pixels = {0x00, 0x01, 0x02, 0x03, 0xFF, 0x80};
    const PixelBuffer buffer{pixels.data(), 2, 1};
    struct PlaneCase
    {
        unsigned plane;
        Bytes expected;
    };
    const PlaneCase cases[] = {
        {0, {0, 255, 0, 255, 255, 0}},
        {1, {0, 0, 255, 255, 255, 0}},
        {7, {0, 0, 0, 0, 255, 255}},
    };
    for (const PlaneCase& c : cases) {
        Bytes out;
        ASSERT_TRUE(AmplifyBitPlane(buffer, c.plane, out));
        EXPECT_EQ(out, c.expected) << "plane " << c.plane;
    }
    Bytes out = {1};
    EXPECT_FALSE(AmplifyBitPlane(buffer, 8, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(AmplifyBitPlane(PixelBuffer{}, 0, out));
}

TEST(PrefixSeries, TellWhereWritingStops)
{
    CCarrier carrier;
    ASSERT_TRUE(MakeFilledCarrier(carrier, "rocket", 0.5));
    PictureAnalysis analysis;
    ASSERT_TRUE(AnalysePicture(carrier, analysis));
    const auto& tests = analysis.blind.tests;
    const auto series = [&](BlindTest test) { return tests[static_cast<std::size_t>(test)].prefixes; };
    // Within the written half the quads are even (a p-value anywhere in
    // (0, 1), as for random counts) and both planes read written; over the
    // whole picture the natural half shows.
    EXPECT_GT(series(BlindTest::ChiSquareQuads)[39], 1e-3);
    EXPECT_LT(series(BlindTest::ChiSquareQuads)[99], 1e-9);
    EXPECT_GT(series(BlindTest::SamplePairsSecond)[39], 0.8);
    EXPECT_GT(series(BlindTest::SamplePairsLowest)[39], 0.8);
    EXPECT_LT(series(BlindTest::SamplePairsSecond)[99], 0.6);
    const auto mean = [&](int from, int to) {
        double sum = 0.0;
        for (int s = from; s < to; ++s) {
            sum += analysis.blind.levels[static_cast<std::size_t>(s)];
        }
        return sum / (to - from);
    };
    EXPECT_GT(mean(0, 48), 0.75);
    EXPECT_LT(mean(52, ANALYSIS_SEGMENTS), 0.25);
}

} // namespace
} // namespace quillmere::test
