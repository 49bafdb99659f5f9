// A JPEG saved from its coefficients is its file again: every segment kept
// in place, only the coded data (and tables optimised for them) new; data
// after the image kept, a multi-picture index corrected; the location
// removed on request and nothing else.

#include "carrier/picture/jpeg/JpegFileLayout.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegTwinWriter.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

using E = CarrierError;

Bytes Corpus(const std::string& name)
{
    Bytes bytes = ReadFileBytes(std::string(QUILLMERE_JPEG_DIR) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

JpegPicture Read(const Bytes& bytes)
{
    JpegPicture picture;
    const E read = ReadJpeg(bytes.data(), bytes.size(), picture);
    EXPECT_EQ(read, E::None) << CarrierErrorText(read);
    return picture;
}

Bytes Save(const JpegPicture& picture, bool stripLocation = false)
{
    Bytes out;
    EXPECT_EQ(EncodeJpeg(picture, out, stripLocation), E::None);
    return out;
}

// What a stealth embedding does: ±1 on a spread of non-zero AC coefficients
// (never to zero, so no coefficient appears or vanishes).
void Embed(JpegPicture& picture)
{
    std::size_t seen = 0;
    for (JpegComponent& component : picture.components) {
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < component.widthInBlocks; ++column) {
                std::int16_t* block = component.Block(row, column);
                for (std::size_t k = 1; k < 64; ++k) {
                    if (block[k] != 0 && ++seen % 5 == 0) {
                        // Toward zero, or away from it at one.
                        block[k] = static_cast<std::int16_t>(block[k] + (block[k] > 1    ? -1
                                                                         : block[k] < -1 ? 1
                                                                                         : block[k]));
                    }
                }
            }
        }
    }
}

void ExpectSameCoefficients(const JpegPicture& a, const JpegPicture& b)
{
    ASSERT_EQ(a.components.size(), b.components.size());
    for (std::size_t i = 0; i < a.components.size(); ++i) {
        EXPECT_TRUE(a.components[i].SameCoefficients(b.components[i])) << "component " << i;
    }
}

std::vector<JpegPiece> Pieces(const Bytes& file)
{
    std::vector<JpegPiece> pieces;
    EXPECT_TRUE(SplitJpegFile(file.data(), file.size(), pieces));
    return pieces;
}

Bytes PieceBytes(const Bytes& file, const JpegPiece& piece)
{
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(piece.offset),
                 file.begin() + static_cast<std::ptrdiff_t>(piece.offset + piece.length));
}

// The two files have the same pieces in the same order, each the same bytes
// but the entropy-coded data and, where `tablesMayDiffer`, DHT segments.
void ExpectSameButData(const Bytes& cover, const Bytes& saved, bool tablesMayDiffer)
{
    const std::vector<JpegPiece> a = Pieces(cover);
    const std::vector<JpegPiece> b = Pieces(saved);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind) << "piece " << i;
        EXPECT_EQ(a[i].code, b[i].code) << "piece " << i;
        if (a[i].kind == JpegPieceKind::Entropy || (tablesMayDiffer && a[i].code == JPEG_MARKER_DHT)) {
            continue;
        }
        EXPECT_EQ(PieceBytes(cover, a[i]), PieceBytes(saved, b[i])) << "piece " << i << " code " << int(a[i].code);
    }
}

// Covers from one encoder: an unchanged save gives the file back, a changed
// one differs only in its coded data (and its tables when they were made for
// the data), and reads back to the changed coefficients.
TEST(JpegTwinTest, CoversComeBackAsTheyWere)
{
    struct Case
    {
        const char* name;
        bool optimisedTables;
    };
    const Case cases[] = {
        {"cjpeg-baseline.jpg", false},  {"cjpeg-restart.jpg", false},    {"cjpeg-gray.jpg", false},
        {"cjpeg-optimised.jpg", true},  {"cjpeg-progressive.jpg", true}, {"cjpeg-progressive-restart.jpg", true},
        {"q75-420.jpg", true},          {"q85-411.jpg", true},           {"progressive-420.jpg", true},
        {"progressive-gray.jpg", true}, {"restart.jpg", true},           {"metadata.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes cover = Corpus(c.name);
        JpegPicture picture = Read(cover);
        ASSERT_TRUE(picture.file);
        EXPECT_EQ(Save(picture), cover);

        Embed(picture);
        const Bytes saved = Save(picture);
        EXPECT_NE(saved, cover);
        ExpectSameButData(cover, saved, c.optimisedTables);
        ExpectSameCoefficients(picture, Read(saved));
    }
}

std::vector<Bytes> Tables(const Bytes& file)
{
    std::vector<Bytes> tables;
    for (const JpegPiece& piece : Pieces(file)) {
        if (piece.code == JPEG_MARKER_DHT) {
            tables.push_back(PieceBytes(file, piece));
        }
    }
    return tables;
}

// A standard-table cover keeps its tables whatever the new data need; an
// optimised one gets tables made again, as its encoder would.
TEST(JpegTwinTest, TablesFollowTheCover)
{
    const Bytes standard = Corpus("cjpeg-baseline.jpg");
    JpegPicture picture = Read(standard);
    // A coefficient of a size no photograph of this one's has: still coded.
    picture.components[0].Block(0, 0)[63] = 1000;
    const Bytes saved = Save(picture);
    ExpectSameButData(standard, saved, false);
    ExpectSameCoefficients(picture, Read(saved));

    // The optimised cover and the standard one hold the same coefficients:
    // the changed picture written into the optimised file has the tables
    // that file's encoder gives the changed coefficients.
    const Bytes optimised = Corpus("cjpeg-optimised.jpg");
    JpegPicture tuned = Read(optimised);
    tuned.components[0].Block(0, 0)[63] = 1000;
    const Bytes retuned = Save(tuned);
    ExpectSameButData(optimised, retuned, true);
    ExpectSameCoefficients(tuned, Read(retuned));
    JpegPicture fresh = Read(optimised);
    fresh.file.reset(); // the library's own file: tables optimised for these coefficients
    fresh.components[0].Block(0, 0)[63] = 1000;
    const Bytes library = Save(fresh);
    EXPECT_EQ(Tables(retuned), Tables(library));
    EXPECT_NE(Tables(retuned), Tables(optimised));
}

Bytes Segment(std::uint8_t code, const Bytes& payload)
{
    Bytes out = {0xFF, code, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                 static_cast<std::uint8_t>((payload.size() + 2) & 0xFF)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Text(const char* text, std::size_t size)
{
    return Bytes(text, text + size);
}

void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, static_cast<std::uint16_t>(value >> 16));
    Put16(out, static_cast<std::uint16_t>(value));
}

std::uint16_t Get16(const Bytes& data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

std::uint32_t Get32(const Bytes& data, std::size_t at)
{
    return std::uint32_t{Get16(data, at)} << 16 | Get16(data, at + 2);
}

// An Exif block (big-endian) with IFD0: make, orientation 6, the GPS
// pointer, then a software tag; IFD1 linked after it; a GPS directory with a
// latitude (three rationals, outside the entry).
Bytes ExifWithGps()
{
    Bytes tiff = {'M', 'M', 0, 42};
    Put32(tiff, 8);
    // IFD0 at 8: 4 entries (2 + 48) + link (4) = 54 bytes, ends at 62.
    const std::uint32_t makeAt = 62, gpsAt = 68, latitudeAt = 68 + 2 + 12 + 4, ifd1At = latitudeAt + 24;
    Put16(tiff, 4);
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        Put16(tiff, tag);
        Put16(tiff, type);
        Put32(tiff, count);
        Put32(tiff, value);
    };
    entry(0x010F, 2, 6, makeAt);         // make "Acme!\0"
    entry(0x0112, 3, 1, 6u << 16);       // orientation 6
    entry(0x8825, 4, 1, gpsAt);          // GPS IFD
    entry(0x0131, 2, 4, 0x51570000 | 0); // software "QW\0\0" inline
    Put32(tiff, ifd1At);
    for (const char ch : std::string("Acme!", 6)) {
        tiff.push_back(static_cast<std::uint8_t>(ch));
    }
    EXPECT_EQ(tiff.size(), gpsAt);
    Put16(tiff, 1);
    entry(0x0002, 5, 3, latitudeAt); // latitude
    Put32(tiff, 0);
    for (const std::uint32_t part : {48u, 1u, 51u, 1u, 29u, 1u}) {
        Put32(tiff, part);
    }
    EXPECT_EQ(tiff.size(), ifd1At);
    Put16(tiff, 1);
    entry(0x0103, 3, 1, 6u << 16); // IFD1: compression
    Put32(tiff, 0);
    Bytes exif = Text("Exif\0\0", 6);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    return exif;
}

// `cover` with segments of every kind a camera writes before its frame, some
// between the quantisation tables and the frame header, and `trailer` after
// its end.
Bytes Dressed(const Bytes& cover, const Bytes& trailer, const Bytes& mpf = {})
{
    std::vector<JpegPiece> pieces = Pieces(cover);
    Bytes out = {0xFF, 0xD8};
    const Bytes exif = Segment(0xE1, ExifWithGps());
    out.insert(out.end(), exif.begin(), exif.end());
    if (!mpf.empty()) {
        out.insert(out.end(), mpf.begin(), mpf.end());
    }
    Bytes icc = Text("ICC_PROFILE\0\x01\x01", 14);
    icc.resize(300, 0x11);
    for (const Bytes& segment : {Segment(0xE2, icc), Segment(0xE1, Text("http://ns.adobe.com/xap/1.0/\0<x/>", 34))}) {
        out.insert(out.end(), segment.begin(), segment.end());
    }
    bool between = false;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const JpegPiece& piece = pieces[i];
        if (piece.kind == JpegPieceKind::Trailer) {
            break;
        }
        if ((piece.code == 0xC0 || piece.code == 0xC2) && !between) {
            between = true;
            for (const Bytes& segment : {Segment(0xFE, Text("taken at home", 13)), Segment(0xED, Text("vendor", 6)),
                                         Segment(0xEC, Text("Ducky\0\x01", 7))}) {
                out.insert(out.end(), segment.begin(), segment.end());
            }
        }
        out.insert(out.end(), cover.begin() + static_cast<std::ptrdiff_t>(piece.offset),
                   cover.begin() + static_cast<std::ptrdiff_t>(piece.offset + piece.length));
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

TEST(JpegTwinTest, SegmentsAndTrailingDataStayInPlace)
{
    const Bytes trailer = Corpus("cjpeg-gray.jpg"); // a second picture, as phones append one
    for (const char* name : {"cjpeg-baseline.jpg", "cjpeg-progressive.jpg"}) {
        SCOPED_TRACE(name);
        const Bytes cover = Dressed(Corpus(name), trailer);
        JpegPicture picture = Read(cover);
        EXPECT_TRUE(JpegRecordsLocation(picture));
        EXPECT_EQ(Save(picture), cover);
        Embed(picture);
        const Bytes saved = Save(picture);
        ExpectSameButData(cover, saved, true);
        ASSERT_GE(saved.size(), trailer.size());
        EXPECT_TRUE(
            std::equal(trailer.begin(), trailer.end(), saved.end() - static_cast<std::ptrdiff_t>(trailer.size())));
        ExpectSameCoefficients(picture, Read(saved));
    }
}

// A multi-picture index whose second entry points at the trailing picture.
Bytes MpfSegment(std::uint32_t firstSize, std::uint32_t secondSize, std::uint32_t secondOffset)
{
    Bytes tiff = {'M', 'M', 0, 42};
    Put32(tiff, 8);
    Put16(tiff, 2);
    const std::uint32_t entriesAt = 8 + 2 + 24 + 4;
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        Put16(tiff, tag);
        Put16(tiff, type);
        Put32(tiff, count);
        Put32(tiff, value);
    };
    entry(0xB001, 4, 1, 2);
    entry(0xB002, 7, 32, entriesAt);
    Put32(tiff, 0);
    for (const auto& [size, offset] : {std::pair{firstSize, 0u}, std::pair{secondSize, secondOffset}}) {
        Put32(tiff, 0x00030000);
        Put32(tiff, size);
        Put32(tiff, offset);
        Put32(tiff, 0);
    }
    Bytes payload = Text("MPF\0", 4);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return Segment(0xE2, payload);
}

TEST(JpegTwinTest, MultiPictureOffsetsFollowTheFirstPicture)
{
    const Bytes second = Corpus("cjpeg-gray.jpg");
    const Bytes base = Corpus("cjpeg-optimised.jpg"); // its tables, and so its length, change with the data
    // Sizes first as placeholders, then the real ones: the segment keeps its length.
    Bytes cover = Dressed(base, second, MpfSegment(0, 0, 0));
    const std::size_t mpfAt = 2 + Segment(0xE1, ExifWithGps()).size();
    const std::size_t tiffAt = mpfAt + 8;
    const std::size_t firstSize = cover.size() - second.size();
    const Bytes mpf = MpfSegment(static_cast<std::uint32_t>(firstSize), static_cast<std::uint32_t>(second.size()),
                                 static_cast<std::uint32_t>(firstSize - tiffAt));
    std::copy(mpf.begin(), mpf.end(), cover.begin() + static_cast<std::ptrdiff_t>(mpfAt));

    JpegPicture picture = Read(cover);
    EXPECT_EQ(Save(picture), cover);
    Embed(picture);
    picture.components[0].Block(0, 0)[63] = 1000; // longer data and tables
    const Bytes saved = Save(picture);
    ASSERT_NE(saved.size(), cover.size());
    const std::size_t newFirst = saved.size() - second.size();
    const std::size_t entries = tiffAt + 8 + 2 + 24 + 4;
    EXPECT_EQ(Get32(saved, entries + 4), newFirst);
    EXPECT_EQ(Get32(saved, entries + 8), 0u);
    EXPECT_EQ(Get32(saved, entries + 16 + 4), second.size());
    EXPECT_EQ(tiffAt + Get32(saved, entries + 16 + 8), newFirst);
    EXPECT_EQ(saved[newFirst], 0xFF);
    EXPECT_EQ(saved[newFirst + 1], 0xD8);
}

// The segment bytes of the first APP1 Exif block in `file`, payload only.
Bytes ExifOf(const Bytes& file)
{
    for (const JpegPiece& piece : Pieces(file)) {
        if (piece.code == JPEG_MARKER_APP1 && piece.length > 10 &&
            std::memcmp(&file[piece.offset + 4], "Exif", 4) == 0) {
            return Bytes(file.begin() + static_cast<std::ptrdiff_t>(piece.offset + 4),
                         file.begin() + static_cast<std::ptrdiff_t>(piece.offset + piece.length));
        }
    }
    return {};
}

TEST(JpegTwinTest, StrippingTheLocationRemovesTheGpsDirectoryAlone)
{
    const Bytes cover = Dressed(Corpus("cjpeg-baseline.jpg"), {});
    const JpegPicture picture = Read(cover);
    const Bytes saved = Save(picture, true);
    ASSERT_EQ(saved.size(), cover.size());
    const Bytes before = ExifOf(cover);
    const Bytes after = ExifOf(saved);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(ExifRecordsLocation(before));
    EXPECT_FALSE(ExifRecordsLocation(after));
    EXPECT_EQ(ExifOrientation(after), std::optional<std::uint16_t>(6));
    // IFD0 (at TIFF offset 8): three entries left, the make, orientation and
    // software entries as they were, the link to IFD1 kept.
    const std::size_t ifd0 = 6 + 8;
    EXPECT_EQ(Get16(after, ifd0), 3u);
    EXPECT_TRUE(std::equal(before.begin() + ifd0 + 2, before.begin() + ifd0 + 2 + 24, after.begin() + ifd0 + 2));
    EXPECT_TRUE(
        std::equal(before.begin() + ifd0 + 2 + 36, before.begin() + ifd0 + 2 + 52, after.begin() + ifd0 + 2 + 24));
    EXPECT_EQ(Bytes(after.begin() + ifd0 + 2 + 40, after.begin() + ifd0 + 2 + 52), Bytes(12, 0));
    // The make's text, IFD1 and everything after are untouched; the GPS
    // directory and its latitude are zeros.
    const std::size_t gps = 6 + 68, ifd1 = 6 + 68 + 18 + 24;
    EXPECT_TRUE(std::equal(before.begin() + 6 + 62, before.begin() + gps, after.begin() + 6 + 62));
    EXPECT_EQ(Bytes(after.begin() + gps, after.begin() + ifd1), Bytes(ifd1 - gps, 0));
    EXPECT_TRUE(std::equal(before.begin() + ifd1, before.end(), after.begin() + ifd1));
    // Nothing else in the file changed.
    for (std::size_t i = 0; i < cover.size(); ++i) {
        if (cover[i] != saved[i]) {
            const std::size_t exifAt = 2 + 4;
            ASSERT_GE(i, exifAt);
            ASSERT_LT(i, exifAt + before.size());
        }
    }
    // A block without a location is left alone.
    Bytes plain = after;
    EXPECT_FALSE(StripExifLocation(plain));
    EXPECT_EQ(plain, after);
}

} // namespace
} // namespace quillmere::test
