// The structure listing the twin-file tests judge saves by: JPEG scan data
// with stuffing, restart markers and fill bytes, files cut short or with
// lengths past their end, BMP padding apart from samples, and the comparison's
// report of what differs.

#include "tests/common/FileStructure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> pieces)
{
    Bytes out;
    for (const Bytes& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

std::string Names(const FileStructure& structure)
{
    std::string out;
    for (const FilePart& part : structure.parts) {
        out += (out.empty() ? "" : ",") + part.name + ":" + std::to_string(part.offset) + "+" +
               std::to_string(part.length);
    }
    return out;
}

Bytes PngChunk(const std::string& type, const Bytes& data, std::uint32_t declared)
{
    Bytes out;
    out.reserve(12 + data.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(declared >> shift));
    }
    for (const char c : type) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    out.insert(out.end(), data.begin(), data.end());
    out.resize(out.size() + 4); // the CRC, which the listing does not check
    return out;
}

Bytes PngChunk(const std::string& type, const Bytes& data)
{
    return PngChunk(type, data, static_cast<std::uint32_t>(data.size()));
}

const Bytes kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Scan data runs past stuffed zeros, restart markers and fill bytes to the
// first real marker; what follows EOI is a part of its own.
TEST(FileStructureTest, JpegScanDataEndsAtTheFirstMarkerThatIsNotARestart)
{
    const Bytes file = Concat({
        {0xFF, 0xD8},                                           // SOI
        {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0},     // APP1 Exif
        {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0},         // SOS
        {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD7}, // data, a stuffed zero, two restarts
        {0xFF, 0xFF, 0xD9},                                     // EOI after a fill byte
        {'t', 'a', 'i', 'l'},
    });
    const FileStructure structure = ListJpegSegments(file);
    EXPECT_EQ(structure.error, "");
    EXPECT_EQ(Names(structure), "SOI:0+2,APP1 Exif:2+10,SOS:12+10,scan data:22+9,EOI:31+3,trailing:34+4");
    ASSERT_EQ(structure.parts.size(), 6u);
    EXPECT_TRUE(structure.parts[3].imageData);
    EXPECT_EQ(structure.parts[3].restartMarkers, 2u);
    EXPECT_FALSE(structure.parts[1].imageData);

    // A file cut inside its scan data, or a segment longer than the file.
    const Bytes cutInScan(file.begin(), file.begin() + 28);
    EXPECT_EQ(ListJpegSegments(cutInScan).error, "the file ends before EOI");
    EXPECT_EQ(Names(ListJpegSegments(cutInScan)), "SOI:0+2,APP1 Exif:2+10,SOS:12+10,scan data:22+6");
    const Bytes longSegment = Concat({{0xFF, 0xD8, 0xFF, 0xFE, 0x01, 0x00}, Bytes(20, 'x')});
    const FileStructure cut = ListJpegSegments(longSegment);
    EXPECT_EQ(cut.error, "the COM segment at offset 2 declares 256 bytes, past the end of the file");
    EXPECT_EQ(Names(cut), "SOI:0+2");
    EXPECT_EQ(ListJpegSegments({0xFF, 0xD8, 0xFF, 0xDB, 0x00}).error,
              "the length of the DQT segment at offset 2 is cut short");
}

TEST(FileStructureTest, PngChunkLengthsAreCheckedAgainstTheFile)
{
    const Bytes ihdr = PngChunk("IHDR", Bytes(13, 1));
    const Bytes good = Concat({kPngSignature, ihdr, PngChunk("IDAT", {1, 2, 3}), PngChunk("IEND", {}), {'x'}});
    const FileStructure structure = ListPngChunks(good);
    EXPECT_EQ(structure.error, "");
    EXPECT_EQ(Names(structure), "signature:0+8,IHDR:8+25,IDAT:33+15,IEND:48+12,trailing:60+1");
    EXPECT_TRUE(structure.parts[2].imageData);

    for (const std::uint32_t declared : {0xFFFFFFF0u, 0x80000000u, 4u}) {
        const Bytes bad = Concat({kPngSignature, ihdr, PngChunk("IDAT", {1, 2, 3}, declared)});
        const FileStructure listed = ListPngChunks(bad);
        EXPECT_EQ(Names(listed), "signature:0+8,IHDR:8+25") << declared;
        EXPECT_EQ(listed.error, "the IDAT chunk at offset 33 declares " + std::to_string(declared) +
                                    " bytes, past the end of the file");
    }
    EXPECT_EQ(ListPngChunks(Concat({kPngSignature, ihdr})).error, "the file ends before IEND");
}

// A 3 x 2 picture of 24 bits: rows of 9 sample bytes and 3 of padding, the
// padding told apart from the samples.
TEST(FileStructureTest, BmpPaddingIsAPartApartFromTheSamples)
{
    Bytes file = Concat({{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, // pixels at 54
                         {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0},
                         Bytes(24, 0),
                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}});
    const FileStructure plain = ListBmpParts(file);
    EXPECT_EQ(plain.error, "");
    EXPECT_EQ(Names(plain), "file header:0+14,info header:14+40,samples:54+18,row padding:63+6");

    Bytes padded = file;
    padded[54 + 12 + 10] = 0xAA; // padding of the second row
    const std::string padding = CompareStructure(plain, ListBmpParts(padded), {true, {}});
    EXPECT_EQ(padding, "  #3/#3 row padding: 6 / 6 bytes, contents differ\n");
    Bytes changed = file;
    changed[54 + 12 + 1] ^= 1; // a sample of the second row
    EXPECT_EQ(CompareStructure(plain, ListBmpParts(changed), {true, {}}), "");
    EXPECT_EQ(CompareStructure(plain, ListBmpParts(changed)), "  #2/#2 samples: 18 / 18 bytes, contents differ\n");

    Bytes cut(file.begin(), file.end() - 1);
    EXPECT_EQ(ListBmpParts(cut).error, "the rows are cut short: 2 rows of 12 bytes, 23 bytes left");
}

// What is missing, added, moved or changed is named where it stands, and
// the rules let only what they name differ.
TEST(FileStructureTest, ComparisonNamesWhatDiffers)
{
    const Bytes ihdr = PngChunk("IHDR", Bytes(13, 1));
    const Bytes text = PngChunk("tEXt", {'a', 0, 'b'});
    const Bytes gama = PngChunk("gAMA", {0, 0, 0xB1, 0x8F});
    const Bytes end = PngChunk("IEND", {});
    const FileStructure cover = ListPngChunks(
        Concat({kPngSignature, ihdr, gama, PngChunk("IDAT", Bytes(8, 1)), PngChunk("IDAT", {1}), text, end}));

    const FileStructure sameLayout = ListPngChunks(
        Concat({kPngSignature, ihdr, gama, PngChunk("IDAT", Bytes(8, 2)), PngChunk("IDAT", {1, 2}), text, end}));
    EXPECT_EQ(CompareStructure(cover, cover), "");
    EXPECT_EQ(CompareStructure(cover, sameLayout, {true, {}}), "");
    EXPECT_EQ(CompareStructure(cover, sameLayout),
              "  #3/#3 IDAT: 20 / 20 bytes, contents differ\n  #4/#4 IDAT: 13 / 14 bytes, sizes differ\n");

    const FileStructure rewritten =
        ListPngChunks(Concat({kPngSignature, ihdr, PngChunk("IDAT", Bytes(8, 1)), gama, PngChunk("IDAT", {1}), end}));
    EXPECT_EQ(CompareStructure(cover, rewritten, {true, {}}), "  first #2 gAMA: only in the first (16 bytes)\n"
                                                              "  second #3 gAMA: only in the second (16 bytes)\n"
                                                              "  first #5 tEXt: only in the first (15 bytes)\n");
    EXPECT_EQ(CompareStructure(cover, ListPngChunks(Concat({kPngSignature, ihdr, gama})), {true, {}}),
              "  first #3 IDAT: only in the first (20 bytes)\n"
              "  first #4 IDAT: only in the first (13 bytes)\n"
              "  first #5 tEXt: only in the first (15 bytes)\n"
              "  first #6 IEND: only in the first (12 bytes)\n"
              "  errors: \"\" / \"the file ends before IEND\"\n");

    const FileStructure otherText = ListPngChunks(Concat({kPngSignature, ihdr, gama, PngChunk("IDAT", Bytes(8, 1)),
                                                          PngChunk("IDAT", {1}), PngChunk("tEXt", {'c'}), end}));
    EXPECT_EQ(CompareStructure(cover, otherText, {true, {"tEXt"}}), "");
    EXPECT_NE(CompareStructure(cover, otherText, {true, {"IDAT"}}), "");
}

// The corpus files as their makers laid them out.
TEST(FileStructureTest, CorpusFilesAsTheirMakersLaidThemOut)
{
    const std::string dir = QUILLMERE_TWINS_DIR;
    const auto restart = ReadFileBytes(dir + "/cjpeg-restart.jpg");
    ASSERT_TRUE(restart.has_value());
    const FileStructure restartParts = ListJpegSegments(*restart);
    EXPECT_EQ(restartParts.error, "");
    EXPECT_EQ(PartLengths(restartParts, "DRI"), std::vector<std::size_t>{6});
    ASSERT_EQ(PartLengths(restartParts, "scan data").size(), 1u);
    // One restart interval per MCU row: 240 / 16 rows, a marker between each two.
    EXPECT_EQ(restartParts.parts[restartParts.parts.size() - 2].restartMarkers, 14u);

    const auto phone = ReadFileBytes(dir + "/phone-mpf.jpg");
    ASSERT_TRUE(phone.has_value());
    const FileStructure phoneParts = ListJpegSegments(*phone);
    ASSERT_GE(phoneParts.parts.size(), 4u);
    EXPECT_EQ(phoneParts.parts[1].name, "APP1 Exif");
    EXPECT_EQ(phoneParts.parts[2].name, "APP2 MPF");
    const FilePart& second = phoneParts.parts.back();
    EXPECT_EQ(second.name, "trailing");
    EXPECT_EQ(ListJpegSegments(Bytes(phone->begin() + static_cast<std::ptrdiff_t>(second.offset), phone->end())).error,
              "");

    const auto bmp = ReadFileBytes(dir + "/v5.bmp");
    ASSERT_TRUE(bmp.has_value());
    const FileStructure bmpParts = ListBmpParts(*bmp);
    EXPECT_EQ(bmpParts.error, "");
    EXPECT_EQ(PartLengths(bmpParts, "info header"), std::vector<std::size_t>{124});
    EXPECT_EQ(PartLengths(bmpParts, "samples"), std::vector<std::size_t>{160 * 120 * 3});
}

} // namespace
} // namespace quillmere::test
