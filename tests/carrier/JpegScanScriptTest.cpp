// Progressive files as decoders take them rather than as encoders write them:
// tables redefined between scans, a component never coded, scans the encoder
// refuses, and the work and markers a file may ask of the reader.

#include "carrier/picture/jpeg/JpegCoefficientCheck.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegScanWork.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "tests/carrier/support/JpegCrafted.h"
#include "tests/carrier/support/JpegFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

using E = CarrierError;

JpegPicture Read(const Bytes& bytes)
{
    JpegPicture picture;
    const E read = ReadJpeg(bytes.data(), bytes.size(), picture);
    EXPECT_EQ(read, E::None) << CarrierErrorText(read);
    return picture;
}

Bytes Encode(const JpegPicture& picture)
{
    Bytes out;
    EXPECT_EQ(EncodeJpeg(picture, out), E::None);
    return out;
}

std::vector<std::uint8_t> Pixels(const Bytes& file)
{
    const JpegPicture picture = Read(file);
    std::unique_ptr<std::uint8_t[]> pixels;
    EXPECT_EQ(DecodeJpegPixels(file.data(), file.size(), picture, pixels), E::None);
    if (!pixels) {
        return {};
    }
    return {pixels.get(), pixels.get() + std::size_t{picture.width} * picture.height * 3};
}

// A 4:4:4 picture whose components each have their own DC scan, so that each
// takes its table at a scan of its own.
Bytes SeparateScans()
{
    const Bytes cover = PhotoJpeg("baboon", JpegShape{90, false, false, 1, 1, 0}, 64, 48);
    return WithScans(cover, {Scan({0}, 0, 0), Scan({1}, 0, 0), Scan({2}, 0, 0), Scan({0}, 1, 63), Scan({1}, 1, 63),
                             Scan({2}, 1, 63)});
}

TEST(JpegScanScriptTest, ATableRedefinedBetweenScansIsTheOneItsComponentsUsed)
{
    const Bytes file = SeparateScans();
    const JpegPicture plain = Read(file);
    ASSERT_EQ(plain.components[1].quantTable, plain.components[2].quantTable);
    std::array<std::uint16_t, 64> other{};
    for (std::size_t k = 0; k < 64; ++k) {
        other[k] = static_cast<std::uint16_t>(std::min(255, plain.quantTables[plain.components[1].quantTable][k] * 3));
    }
    // Before the chroma's first scans (both take the new table), and between
    // them (Cb keeps the old one, Cr takes the new one under the same slot).
    struct Case
    {
        std::size_t beforeScan;
        bool cbNew;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.beforeScan);
        const Bytes crafted = InsertBeforeScan(file, c.beforeScan, DqtSegment(1, other));
        const JpegPicture read = Read(crafted);
        const auto tableOf = [&](std::size_t component) {
            return read.quantTables[read.components[component].quantTable];
        };
        EXPECT_EQ(tableOf(0), plain.quantTables[plain.components[0].quantTable]);
        EXPECT_EQ(tableOf(1), c.cbNew ? other : plain.quantTables[plain.components[1].quantTable]);
        EXPECT_EQ(tableOf(2), other);
        // Written back, the file decodes to the same pixels.
        const Bytes saved = Encode(read);
        const std::vector<std::uint8_t> before = Pixels(crafted);
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(Pixels(saved) == before);
    }
}

TEST(JpegScanScriptTest, AComponentWithoutScansKeepsTheOtherScansAndWritableFrequencies)
{
    // Cr (component id 3) never coded: its coefficients read as zeros.
    const Bytes crafted = WithoutScansOf(SeparateScans(), 3);
    const JpegPicture read = Read(crafted);
    ASSERT_EQ(read.scans.size(), 4U);
    EXPECT_TRUE(JpegScansKept(read));
    const JpegPicture again = Read(Encode(read));
    // The file's own scans, and one DC scan for the component that had none.
    ASSERT_EQ(again.scans.size(), 5U);
    for (std::size_t s = 0; s < read.scans.size(); ++s) {
        EXPECT_EQ(again.scans[s].components, read.scans[s].components);
        EXPECT_EQ(again.scans[s].ss, read.scans[s].ss);
        EXPECT_EQ(again.scans[s].se, read.scans[s].se);
    }
    EXPECT_EQ(again.scans[4].componentCount, 1U);
    EXPECT_EQ(again.scans[4].components[0], 2U);
    EXPECT_EQ(again.scans[4].se, 0U);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(FreelyWritableFrequencies(again, c), FreelyWritableFrequencies(read, c)) << c;
        EXPECT_TRUE(again.components[c].SameCoefficients(read.components[c])) << c;
    }
    EXPECT_EQ(FreelyWritableFrequencies(again, 2), 0U);
}

TEST(JpegScanScriptTest, ScansTheEncoderRefusesAreToldBeforehandAndTheCoefficientsStillSaved)
{
    // Y's last frequency in a scan of its own at a point transform of 10,
    // which codes only zeros: 13 reads the same, but no encoder writes it.
    const Bytes cover = PhotoJpeg("baboon", JpegShape{90, false, false, 1, 1, 0}, 64, 48);
    const Bytes file = WithScans(
        cover, {Scan({0, 1, 2}, 0, 0), Scan({0}, 1, 62), Scan({0}, 63, 63, 0, 10), Scan({1}, 1, 63), Scan({2}, 1, 63)});
    const JpegPicture kept = Read(file);
    EXPECT_TRUE(JpegScansKept(kept));
    const Bytes crafted = WithApproximation(file, 2, 0x0D);
    const JpegPicture refused = Read(crafted);
    ASSERT_EQ(refused.scans.size(), 5U);
    EXPECT_EQ(refused.scans[2].al, 13U);
    EXPECT_FALSE(JpegScansKept(refused));
    // A plain save still keeps every coefficient, under the library's scans.
    const JpegPicture again = Read(Encode(refused));
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_TRUE(again.components[c].SameCoefficients(refused.components[c])) << c;
    }
}

// A gray progressive picture's DC scan, exact (Al = 0), `times` over.
Bytes RepeatedDcScan(std::uint32_t side, int times)
{
    const Bytes source = PhotoJpeg("baboon", JpegShape{80, true, true, 1, 1, 0}, side, side);
    const Bytes exact = WithApproximation(source, 0, 0x00);
    const JpegSegment dc = ScanSegments(exact).at(0);
    Bytes out(exact.begin(), exact.begin() + static_cast<std::ptrdiff_t>(dc.offset));
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), exact.begin() + static_cast<std::ptrdiff_t>(dc.offset),
                   exact.begin() + static_cast<std::ptrdiff_t>(dc.end));
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(JpegScanScriptTest, TheScansWorkIsCountedFromTheirHeaders)
{
    JpegFrameLayout layout444;
    layout444.width = 61;
    layout444.height = 45;
    layout444.count = 3;
    layout444.ids = {1, 2, 3, 0};
    layout444.hSampling = {1, 1, 1, 0};
    layout444.vSampling = {1, 1, 1, 0};
    JpegFrameLayout layout420 = layout444;
    layout420.width = 96;
    layout420.height = 80;
    layout420.hSampling[0] = 2;
    layout420.vSampling[0] = 2;
    EXPECT_EQ(JpegFrameBlocks(layout444), 8U * 6 * 3);
    EXPECT_EQ(JpegFrameBlocks(layout420), 12U * 10 + 2 * 6 * 5);

    const Bytes odd = ReadFileBytes(std::string(QUILLMERE_JPEG_DIR) + "/q95-444-odd.jpg");
    const Bytes sampled = ReadFileBytes(std::string(QUILLMERE_JPEG_DIR) + "/q75-420.jpg");
    const Bytes repeated = RepeatedDcScan(64, 7);
    JpegFrameLayout gray;
    gray.width = gray.height = 64;
    gray.count = 1;
    gray.ids = {1, 0, 0, 0};
    gray.hSampling = gray.vSampling = {1, 0, 0, 0};
    // One interleaved scan goes over whole MCUs; a scan of one component over its own blocks.
    EXPECT_EQ(JpegScanVisits(odd.data(), odd.size(), layout444, ~std::uint64_t{0}), 8U * 6 * 3);
    EXPECT_EQ(JpegScanVisits(sampled.data(), sampled.size(), layout420, ~std::uint64_t{0}), 6U * 5 * 6);
    EXPECT_EQ(JpegScanVisits(repeated.data(), repeated.size(), gray, ~std::uint64_t{0}), 7U * 64);
    // Stops once past the budget.
    EXPECT_LE(JpegScanVisits(repeated.data(), repeated.size(), gray, 100), 128U);
    EXPECT_GT(JpegScanVisits(repeated.data(), repeated.size(), gray, 100), 100U);
}

TEST(JpegScanScriptTest, ScansThatGoOverThePictureTooOftenAreRefusedBeforeDecoding)
{
    // 512 x 512 grey: 4096 blocks. 200 passes stay within the least budget
    // (2^20 block visits), 300 do not, although both are within the scan limit.
    const Bytes within = RepeatedDcScan(512, 200);
    const Bytes past = RepeatedDcScan(512, 300);
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(within.data(), within.size(), picture), E::None);
    JpegPicture refused;
    EXPECT_EQ(ReadJpeg(past.data(), past.size(), refused), E::JpegScanWorkTooLarge);
    // The pixels' decode holds to the same budget.
    std::unique_ptr<std::uint8_t[]> pixels;
    EXPECT_EQ(DecodeJpegPixels(past.data(), past.size(), picture, pixels), E::JpegScanWorkTooLarge);
    EXPECT_EQ(pixels, nullptr);
}

TEST(JpegScanScriptTest, MarkersAreCountedHoweverSmall)
{
    const Bytes small = ReadFileBytes(std::string(QUILLMERE_JPEG_DIR) + "/q75-420.jpg");
    const auto comments = [&](std::size_t count) {
        Bytes out(small.begin(), small.begin() + 2);
        for (std::size_t i = 0; i < count; ++i) {
            out.insert(out.end(), {0xFF, 0xFE, 0x00, 0x02});
        }
        out.insert(out.end(), small.begin() + 2, small.end());
        return out;
    };
    const Bytes most = comments(JPEG_MAX_MARKERS);
    const Bytes more = comments(JPEG_MAX_MARKERS + 1);
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(most.data(), most.size(), picture), E::None);
    EXPECT_EQ(picture.markers.size(), JPEG_MAX_MARKERS);
    EXPECT_EQ(ReadJpeg(more.data(), more.size(), picture), E::JpegMetadataTooLarge);
}

} // namespace
} // namespace quillmere::test
