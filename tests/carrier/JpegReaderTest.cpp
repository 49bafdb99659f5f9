// The JPEG codec: which files it reads and refuses, coefficients written back
// exactly, the metadata rule, the limits, and the decoded pixels against an
// independent decode.

#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegCoefficientCheck.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegOrientation.h"
#include "carrier/picture/jpeg/JpegQuality.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace quillmere::test {
namespace {

using E = CarrierError;

Bytes Corpus(const std::string& name)
{
    Bytes bytes = ReadFileBytes(std::string(QUILLMERE_JPEG_DIR) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

struct CorpusFile
{
    const char* name;
    std::uint32_t width, height;
    bool gray, progressive;
    std::uint8_t lumaH, lumaV;
    int quality;
};

// What the corpus was made with (tests/data/jpeg/make.sh).
const CorpusFile kReadable[] = {
    {"q75-420.jpg", 96, 80, false, false, 2, 2, 75},        {"q95-444-odd.jpg", 61, 45, false, false, 1, 1, 95},
    {"q50-422.jpg", 80, 64, false, false, 2, 1, 50},        {"q90-440.jpg", 64, 72, false, false, 1, 2, 90},
    {"q85-411.jpg", 100, 40, false, false, 4, 1, 85},       {"progressive-420.jpg", 90, 70, false, true, 2, 2, 80},
    {"progressive-444.jpg", 72, 72, false, true, 1, 1, 92}, {"gray.jpg", 77, 53, true, false, 1, 1, 85},
    {"progressive-gray.jpg", 64, 64, true, true, 1, 1, 70}, {"restart.jpg", 96, 64, false, false, 2, 2, 88},
    {"metadata.jpg", 61, 45, false, false, 1, 1, 95},       {"tiny-progressive-gray.jpg", 16, 16, true, true, 1, 1, 80},
};

JpegPicture Read(const Bytes& bytes, const JpegLimits& limits = JpegLimits{})
{
    JpegPicture picture;
    const E read = ReadJpeg(bytes.data(), bytes.size(), picture, limits);
    EXPECT_EQ(read, E::None) << CarrierErrorText(read);
    return picture;
}

void ExpectSameCoefficients(const JpegPicture& a, const JpegPicture& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.progressive, b.progressive);
    EXPECT_EQ(a.restartInterval, b.restartInterval);
    ASSERT_EQ(a.components.size(), b.components.size());
    for (std::size_t i = 0; i < a.components.size(); ++i) {
        const JpegComponent& x = a.components[i];
        const JpegComponent& y = b.components[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.hSampling, y.hSampling);
        EXPECT_EQ(x.vSampling, y.vSampling);
        EXPECT_EQ(x.widthInBlocks, y.widthInBlocks);
        EXPECT_EQ(x.heightInBlocks, y.heightInBlocks);
        EXPECT_EQ(a.quantTables[x.quantTable], b.quantTables[y.quantTable]) << "component " << i;
        EXPECT_TRUE(x.SameCoefficients(y)) << "component " << i;
    }
}

TEST(JpegReaderTest, ReadsEveryKindOfTheCorpus)
{
    for (const CorpusFile& file : kReadable) {
        SCOPED_TRACE(file.name);
        const JpegPicture picture = Read(Corpus(file.name));
        EXPECT_EQ(picture.width, file.width);
        EXPECT_EQ(picture.height, file.height);
        EXPECT_EQ(picture.color, file.gray ? JpegColor::Gray : JpegColor::YCbCr);
        EXPECT_EQ(picture.progressive, file.progressive);
        ASSERT_EQ(picture.components.size(), file.gray ? 1u : 3u);
        EXPECT_EQ(picture.components[0].hSampling, file.lumaH);
        EXPECT_EQ(picture.components[0].vSampling, file.lumaV);
        EXPECT_EQ(picture.components[0].widthInBlocks, (file.width + 7) / 8);
        EXPECT_EQ(EstimateJpegQuality(picture), file.quality);
        // Progressive files list their scans; the coefficients are not all zero.
        EXPECT_EQ(picture.scans.size() > 1, file.progressive);
        bool anyNonZero = false;
        const JpegComponent& luma = picture.components[0];
        for (std::uint32_t row = 0; row < luma.heightInBlocks; ++row) {
            anyNonZero = anyNonZero || std::any_of(luma.Block(row, 0), luma.Block(row, luma.widthInBlocks),
                                                   [](std::int16_t c) { return c != 0; });
        }
        EXPECT_TRUE(anyNonZero);
    }
    EXPECT_GT(Read(Corpus("restart.jpg")).restartInterval, 0);
    EXPECT_EQ(Read(Corpus("q75-420.jpg")).restartInterval, 0);
}

TEST(JpegReaderTest, RefusesWhatItCannotReadWhole)
{
    const struct
    {
        const char* name;
        E expected;
    } cases[] = {
        {"truncated.jpg", E::Truncated},
        {"bad-huffman.jpg", E::JpegDamaged},
        {"huge-declared.jpg", E::Truncated},
        {"too-large.jpg", E::TooLarge},
        {"many-scans.jpg", E::JpegTooManyScans},
        {"twelve-bit.jpg", E::JpegPrecisionUnsupported},
        {"lossless.jpg", E::JpegCodingUnsupported},
        {"arithmetic.jpg", E::JpegCodingUnsupported},
        {"cmyk.jpg", E::JpegColorUnsupported},
        {"chroma-sampling.jpg", E::JpegSamplingUnsupported},
        // A run past its scan's band puts a coefficient where no scan codes one.
        {"band-overflow.jpg", E::JpegDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Corpus(c.name);
        JpegPicture picture;
        picture.width = 7; // untouched on failure
        EXPECT_EQ(ReadJpeg(bytes.data(), bytes.size(), picture), c.expected);
        EXPECT_EQ(picture.width, 7u);
    }
}

TEST(JpegReaderTest, EveryProperPrefixIsRefused)
{
    for (const char* name : {"q75-420.jpg", "progressive-420.jpg"}) {
        const Bytes bytes = Corpus(name);
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            JpegPicture picture;
            const E read = ReadJpeg(bytes.data(), length, picture);
            ASSERT_NE(read, E::None) << name << " cut to " << length;
        }
    }
}

TEST(JpegReaderTest, LimitsHoldBeforeTheLibrarySpends)
{
    const Bytes progressive = Corpus("progressive-420.jpg");
    JpegPicture picture;
    const std::size_t scans = Read(progressive).scans.size();
    JpegLimits limits;
    limits.maxScans = static_cast<std::uint32_t>(scans);
    EXPECT_EQ(ReadJpeg(progressive.data(), progressive.size(), picture, limits), E::None);
    limits.maxScans = static_cast<std::uint32_t>(scans - 1);
    EXPECT_EQ(ReadJpeg(progressive.data(), progressive.size(), picture, limits), E::JpegTooManyScans);

    const Bytes metadata = Corpus("metadata.jpg");
    limits = JpegLimits{};
    limits.maxMetadataBytes = 600;
    EXPECT_EQ(ReadJpeg(metadata.data(), metadata.size(), picture, limits), E::JpegMetadataTooLarge);

    // Three hundred full comments: 19 MiB of markers in a file of that size.
    const Bytes small = Corpus("q75-420.jpg");
    Bytes flooded(small.begin(), small.begin() + 2);
    for (int i = 0; i < 300; ++i) {
        flooded.insert(flooded.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        flooded.insert(flooded.end(), 65533, 'c');
    }
    flooded.insert(flooded.end(), small.begin() + 2, small.end());
    EXPECT_EQ(ReadJpeg(flooded.data(), flooded.size(), picture), E::JpegMetadataTooLarge);

    limits = JpegLimits{};
    limits.minSide = 17;
    const Bytes tiny = Corpus("tiny-progressive-gray.jpg");
    EXPECT_EQ(ReadJpeg(tiny.data(), tiny.size(), picture, limits), E::TooSmall);
    limits.minSide = 16;
    limits.maxPixels = 16 * 16 - 1;
    EXPECT_EQ(ReadJpeg(tiny.data(), tiny.size(), picture, limits), E::TooLarge);
}

TEST(JpegReaderTest, ResavingKeepsCoefficientsTablesSamplingAndScans)
{
    for (const CorpusFile& file : kReadable) {
        SCOPED_TRACE(file.name);
        const Bytes original = Corpus(file.name);
        const JpegPicture read = Read(original);
        Bytes saved;
        ASSERT_EQ(EncodeJpeg(read, saved), E::None);
        const JpegPicture again = Read(saved);
        ExpectSameCoefficients(read, again);
        if (read.progressive) {
            ASSERT_EQ(again.scans.size(), read.scans.size());
            for (std::size_t s = 0; s < read.scans.size(); ++s) {
                EXPECT_EQ(again.scans[s].componentCount, read.scans[s].componentCount);
                EXPECT_EQ(again.scans[s].components, read.scans[s].components);
                EXPECT_EQ(again.scans[s].ss, read.scans[s].ss);
                EXPECT_EQ(again.scans[s].se, read.scans[s].se);
                EXPECT_EQ(again.scans[s].ah, read.scans[s].ah);
                EXPECT_EQ(again.scans[s].al, read.scans[s].al);
            }
        }
        // The same coefficients give the same file every time.
        Bytes savedTwice;
        ASSERT_EQ(EncodeJpeg(again, savedTwice), E::None);
        EXPECT_TRUE(savedTwice == saved);
        // And the same pixels as the original: every block went back where it was.
        std::unique_ptr<std::uint8_t[]> before, after;
        ASSERT_EQ(DecodeJpegPixels(original.data(), original.size(), read, before), E::None);
        ASSERT_EQ(DecodeJpegPixels(saved.data(), saved.size(), again, after), E::None);
        const std::size_t bytes = std::size_t{read.width} * read.height * 3;
        EXPECT_TRUE(std::equal(before.get(), before.get() + bytes, after.get()));
    }
}

TEST(JpegReaderTest, ChangedCoefficientsAreWhatIsWritten)
{
    JpegPicture picture = Read(Corpus("q90-440.jpg"));
    std::int16_t* block = picture.components[2].Block(picture.components[2].heightInBlocks - 1, 3);
    block[9] = static_cast<std::int16_t>(block[9] + 1);
    picture.components[0].Block(0, 0)[63] = -5;
    Bytes saved;
    ASSERT_EQ(EncodeJpeg(picture, saved), E::None);
    ExpectSameCoefficients(picture, Read(saved));
}

TEST(JpegReaderTest, OnlyCoefficientsAnEncoderWritesBackAreAccepted)
{
    const struct
    {
        const char* what;
        std::size_t component;
        std::size_t position; // natural order
        int value;
        bool writable;
    } cases[] = {
        {"AC at the lowest", 1, 9, -1023, true},     {"AC past the highest", 0, 1, 1024, false},
        {"AC past the lowest", 2, 63, -1024, false}, {"DC at the lowest", 0, 0, -1024, true},
        {"DC past the highest", 0, 0, 1024, false},
    };
    for (const auto& c : cases) {
        JpegPicture picture = Read(Corpus("q90-440.jpg"));
        JpegComponent& component = picture.components[c.component];
        component.Block(component.heightInBlocks - 1, component.widthInBlocks - 1)[c.position] =
            static_cast<std::int16_t>(c.value);
        EXPECT_EQ(CoefficientsWritable(picture), c.writable) << c.what;
    }

    // Progressive: a position no scan of the component carries must stay 0,
    // and a carried one keeps no bits below its last point transform.
    JpegPicture picture = Read(Corpus("progressive-444.jpg"));
    EXPECT_TRUE(CoefficientsWritable(picture));
    picture.scans.resize(1); // the DC scan alone, at its first point transform
    EXPECT_FALSE(CoefficientsWritable(picture));
}

// A file decoded by the library straight, rows top first, as RGB.
Bytes IndependentRgb(const Bytes& file)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    (void)jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    (void)jpeg_start_decompress(&cinfo);
    Bytes rgb(std::size_t{cinfo.output_width} * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 3;
        (void)jpeg_read_scanlines(&cinfo, &row, 1);
    }
    (void)jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rgb;
}

TEST(JpegReaderTest, PixelsAreTheLibrarysDecodeInBufferOrder)
{
    for (const char* name : {"q85-411.jpg", "gray.jpg", "progressive-420.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes file = Corpus(name);
        const JpegPicture picture = Read(file);
        std::unique_ptr<std::uint8_t[]> pixels;
        ASSERT_EQ(DecodeJpegPixels(file.data(), file.size(), picture, pixels), E::None);
        const Bytes rgb = IndependentRgb(file);
        const std::size_t w = picture.width;
        const std::size_t h = picture.height;
        bool same = true;
        for (std::size_t y = 0; y < h && same; ++y) {
            for (std::size_t x = 0; x < w && same; ++x) {
                const std::uint8_t* bgr = pixels.get() + ((h - 1 - y) * w + x) * 3;
                const std::uint8_t* top = rgb.data() + (y * w + x) * 3;
                same = bgr[0] == top[2] && bgr[1] == top[1] && bgr[2] == top[0];
            }
        }
        EXPECT_TRUE(same);
    }
}

std::vector<const JpegMarker*> MarkersOf(const JpegPicture& picture, std::uint8_t code)
{
    std::vector<const JpegMarker*> found;
    for (const JpegMarker& marker : picture.markers) {
        if (marker.code == code) {
            found.push_back(&marker);
        }
    }
    return found;
}

TEST(JpegReaderTest, SavingKeepsEveryMarker)
{
    const Bytes file = Corpus("metadata.jpg");
    const JpegPicture original = Read(file);
    ASSERT_EQ(original.markers.size(), 3u); // Exif (orientation 6, GPS), ICC, comment
    Bytes saved;
    ASSERT_EQ(EncodeJpeg(original, saved), E::None);
    EXPECT_EQ(saved, file);
    const JpegPicture kept = Read(saved);
    ASSERT_EQ(kept.markers.size(), original.markers.size());
    for (std::size_t i = 0; i < kept.markers.size(); ++i) {
        EXPECT_EQ(kept.markers[i].code, original.markers[i].code);
        EXPECT_EQ(kept.markers[i].data, original.markers[i].data);
    }
    ExpectSameCoefficients(original, kept);

    // Written without its file, the library's file still carries them all.
    JpegPicture loose = Read(file);
    loose.file.reset();
    ASSERT_EQ(EncodeJpeg(loose, saved), E::None);
    const JpegPicture rewritten = Read(saved);
    ASSERT_EQ(rewritten.markers.size(), original.markers.size());
    for (std::size_t i = 0; i < rewritten.markers.size(); ++i) {
        EXPECT_EQ(rewritten.markers[i].data, original.markers[i].data);
    }
    EXPECT_TRUE(JpegRecordsLocation(rewritten));
    ASSERT_EQ(EncodeJpeg(loose, saved, true), E::None);
    EXPECT_FALSE(JpegRecordsLocation(Read(saved)));
    EXPECT_EQ(ExifOrientation(MarkersOf(Read(saved), 0xE1).at(0)->data), std::optional<std::uint16_t>(6));
}

// An Exif block with IFD0 holding `entries` (tag, type, count, value) in `order`.
Bytes Exif(bool bigEndian, const std::vector<std::array<std::uint32_t, 4>>& entries, std::size_t cut = 0)
{
    Bytes out = {'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](std::uint32_t v) {
        const std::uint8_t hi = static_cast<std::uint8_t>(v >> 8), lo = static_cast<std::uint8_t>(v);
        out.insert(out.end(), bigEndian ? std::initializer_list<std::uint8_t>{hi, lo}
                                        : std::initializer_list<std::uint8_t>{lo, hi});
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(bigEndian ? v >> 16 : v & 0xFFFF);
        u16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    out.insert(out.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'}
                                    : std::initializer_list<std::uint8_t>{'I', 'I'});
    u16(42);
    u32(8);
    u16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        u16(e[3]);
        u16(0);
    }
    u32(0);
    out.resize(out.size() - cut);
    return out;
}

Bytes Patched(Bytes block, std::size_t offset, std::initializer_list<std::uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
    return block;
}

// Exif blocks whose orientation, if any, cannot be trusted. Offsets count
// from the block's start: "Exif\0\0", then the TIFF header at 6, IFD0 at 14.
const struct
{
    const char* what;
    Bytes block;
} kMalformedExif[] = {
    {"IFD cut after the tag", Exif(true, {{0x0112, 3, 1, 6}}, 14)},
    {"entry count past the end", Patched(Exif(false, {{0x0112, 3, 1, 6}}), 14, {0xFF, 0x00})},
    {"value count past the end", Exif(false, {{0x0112, 3, 1000, 6}})},
    {"orientation as text", Exif(true, {{0x0112, 2, 1, 6}})},
    {"orientation 0", Exif(false, {{0x0112, 3, 1, 0}})},
    {"IFD offset past the end", Patched(Exif(false, {{0x0112, 3, 1, 6}}), 10, {0xF0, 0xFF, 0xFF, 0xFF})},
    {"IFD offset at the last byte", Patched(Exif(true, {{0x0112, 3, 1, 6}}), 10, {0, 0, 0, 25})},
    {"unknown byte order", Patched(Exif(false, {{0x0112, 3, 1, 6}}), 6, {'I', 'M'})},
    {"wrong magic", Patched(Exif(true, {{0x0112, 3, 1, 6}}), 8, {0, 43})},
    {"header alone", Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42}},
};

TEST(JpegReaderTest, ExifOrientationIsReadOnlyFromAValidTag)
{
    using O = std::optional<std::uint16_t>;
    const struct
    {
        const char* what;
        Bytes block;
        O expected;
    } cases[] = {
        {"little-endian", Exif(false, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 8}}), O(8)},
        {"big-endian", Exif(true, {{0x0112, 3, 1, 3}}), O(3)},
        {"no orientation", Exif(false, {{0x010F, 2, 4, 0}}), std::nullopt},
        {"value out of range", Exif(false, {{0x0112, 3, 1, 9}}), std::nullopt},
        {"wrong type", Exif(false, {{0x0112, 4, 1, 6}}), std::nullopt},
        {"entry cut short", Exif(false, {{0x0112, 3, 1, 6}}, 10), std::nullopt},
        {"not Exif", Bytes{'X', 'M', 'P', 0, 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExifOrientation(c.block), c.expected) << c.what;
    }
    for (const auto& c : kMalformedExif) {
        EXPECT_EQ(ExifOrientation(c.block), std::nullopt) << c.what;
    }
}

// A picture's pixels with rows top first, to be turned by hand.
struct TopDown
{
    std::uint32_t width = 0, height = 0;
    Bytes bgr;

    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const
    {
        return bgr.data() + (std::size_t{y} * width + x) * 3;
    }
    std::uint8_t* At(std::uint32_t x, std::uint32_t y) { return bgr.data() + (std::size_t{y} * width + x) * 3; }
};

TopDown FromBuffer(const std::uint8_t* buffer, std::uint32_t width, std::uint32_t height)
{
    TopDown out{width, height, Bytes(std::size_t{width} * height * 3)};
    for (std::uint32_t y = 0; y < height; ++y) {
        std::copy_n(buffer + std::size_t{height - 1 - y} * width * 3, std::size_t{width} * 3, out.At(0, y));
    }
    return out;
}

TopDown Mirrored(const TopDown& in)
{
    TopDown out{in.width, in.height, Bytes(in.bgr.size())};
    for (std::uint32_t y = 0; y < in.height; ++y) {
        for (std::uint32_t x = 0; x < in.width; ++x) {
            std::copy_n(in.At(in.width - 1 - x, y), 3, out.At(x, y));
        }
    }
    return out;
}

// A clockwise quarter turn: the left column becomes the top row.
TopDown TurnedClockwise(const TopDown& in)
{
    TopDown out{in.height, in.width, Bytes(in.bgr.size())};
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            std::copy_n(in.At(y, in.height - 1 - x), 3, out.At(x, y));
        }
    }
    return out;
}

// `picture`'s coefficients written with `exif` as their only marker (in a
// file of the library's, not the one they were read from).
Bytes WithExif(JpegPicture& picture, const Bytes& exif)
{
    picture.file.reset();
    picture.markers = {JpegMarker{0xE1, exif}};
    Bytes file;
    EXPECT_EQ(EncodeJpeg(picture, file), E::None);
    return file;
}

TopDown DecodedTopDown(const Bytes& file, std::uint32_t& storedWidth, std::uint32_t& storedHeight)
{
    const JpegPicture picture = Read(file);
    storedWidth = picture.width;
    storedHeight = picture.height;
    const CJpegOrientation orientation = JpegPixelOrientation(picture);
    std::unique_ptr<std::uint8_t[]> pixels;
    EXPECT_EQ(DecodeJpegPixels(file.data(), file.size(), picture, pixels), E::None);
    if (!pixels) {
        return {};
    }
    return FromBuffer(pixels.get(), orientation.UprightWidth(), orientation.UprightHeight());
}

TEST(JpegReaderTest, PixelsAreTurnedUprightByTheExifOrientation)
{
    // Wider than high, odd sides, a photo's detail: every turn and mirror shows.
    const Bytes source = Corpus("q95-444-odd.jpg");
    JpegPicture picture = Read(source);
    ASSERT_FALSE(TaggedOrientation(picture).has_value());
    std::uint32_t w = 0, h = 0;
    const TopDown stored = DecodedTopDown(source, w, h);
    ASSERT_EQ(stored.width, 61u);
    ASSERT_EQ(stored.height, 45u);

    // Each value as a mirror then clockwise quarter turns, and where the
    // stored top left corner ends up, straight from the tag's definition.
    const struct
    {
        std::uint16_t orientation;
        bool mirror;
        int turns;
        bool cornerRight, cornerBottom;
    } cases[] = {
        {1, false, 0, false, false}, {2, true, 0, true, false},  {3, false, 2, true, true}, {4, true, 2, false, true},
        {5, true, 3, false, false},  {6, false, 1, true, false}, {7, true, 1, true, true},  {8, false, 3, false, true},
    };
    for (const auto& c : cases) {
        for (const bool bigEndian : {true, false}) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (bigEndian ? " MM" : " II"));
            const Bytes exif = bigEndian ? MinimalExifBlock(c.orientation)
                                         : Exif(false, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, c.orientation}});
            const TopDown upright = DecodedTopDown(WithExif(picture, exif), w, h);
            EXPECT_EQ(w, 61u); // the coefficients stay as stored
            EXPECT_EQ(h, 45u);
            TopDown expected = c.mirror ? Mirrored(stored) : stored;
            for (int turn = 0; turn < c.turns; ++turn) {
                expected = TurnedClockwise(expected);
            }
            ASSERT_EQ(upright.width, expected.width);
            ASSERT_EQ(upright.height, expected.height);
            EXPECT_TRUE(upright.bgr == expected.bgr);
            const std::uint8_t* corner =
                upright.At(c.cornerRight ? upright.width - 1 : 0, c.cornerBottom ? upright.height - 1 : 0);
            EXPECT_TRUE(std::equal(corner, corner + 3, stored.At(0, 0)));
        }
    }
}

TEST(JpegReaderTest, AnOrientationIsRefusedForASizeWhoseBytesOverflow)
{
    CJpegOrientation orientation;
    ASSERT_TRUE(orientation.Set(6, 4000, 3000));
    EXPECT_EQ(orientation.UprightWidth(), 3000u);
    EXPECT_EQ(orientation.UprightHeight(), 4000u);
    EXPECT_FALSE(orientation.Set(6, 0xFFFFFFFFu, 0xFFFFFFFFu));
    // Nothing is placed then, even when asked.
    std::uint8_t pixel[3] = {1, 2, 3};
    const std::uint8_t* rows[] = {pixel};
    std::uint8_t buffer[3] = {};
    orientation.Place(rows, 0, 1, buffer);
    EXPECT_EQ(buffer[0] + buffer[1] + buffer[2], 0);
}

TEST(JpegReaderTest, MalformedExifLeavesThePixelsAsStored)
{
    const Bytes source = Corpus("q95-444-odd.jpg");
    JpegPicture picture = Read(source);
    std::uint32_t w = 0, h = 0;
    const TopDown stored = DecodedTopDown(source, w, h);
    for (const auto& c : kMalformedExif) {
        SCOPED_TRACE(c.what);
        const Bytes file = WithExif(picture, c.block);
        EXPECT_FALSE(TaggedOrientation(Read(file)).has_value());
        const TopDown decoded = DecodedTopDown(file, w, h);
        EXPECT_EQ(decoded.width, stored.width);
        EXPECT_TRUE(decoded.bgr == stored.bgr);
    }
    // A broken block before a sound one: the sound one counts, as when saving.
    picture.markers = {JpegMarker{0xE1, kMalformedExif[0].block}, JpegMarker{0xE1, MinimalExifBlock(6)}};
    Bytes file;
    ASSERT_EQ(EncodeJpeg(picture, file), E::None);
    EXPECT_EQ(DecodedTopDown(file, w, h).width, 45u);
}

} // namespace
} // namespace quillmere::test
