// PNG carriers: loading by signature, saving in the caller's format, and the
// hidden data, transparency and kept chunks moving between BMP and PNG.

#include "carrier/Carrier.h"
#include "carrier/picture/PictureLimits.h"
#include "carrier/picture/png/PngReader.h"
#include "carrier/picture/png/PngWriter.h"
#include "tests/carrier/ItemTestKit.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/common/SmallTmpfs.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace quillmere::test {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "png password";

// Loads `bytes` as a carrier from memory.
void LoadMemory(CCarrier& carrier, const Bytes& bytes)
{
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapMemory(bytes.data(), bytes.size(), &error)) << CarrierErrorText(error);
}

// Saves in `format` into `dir` and gives the file's bytes.
Bytes SaveAs(CCarrier& carrier, const TempDir& dir, const std::string& name, CarrierFormat format)
{
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.SaveBitmapFile(dir.File(name), format, &error)) << CarrierErrorText(error);
    return ReadFileBytes(dir.File(name));
}

std::set<std::string> ChunkTypes(const Bytes& png)
{
    std::set<std::string> types;
    for (const auto& chunk : ListPngChunks(png)) {
        types.insert(chunk.first);
    }
    return types;
}

// Two items of two passwords, so that the directory has something to keep.
void HideTwoItems(CCarrier& carrier)
{
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.AddMessage("subject", "a message kept across formats", kPassword, &error))
        << CarrierErrorText(error);
    ASSERT_TRUE(carrier.AddMessage("other", std::string(3000, 'x'), "other password", &error))
        << CarrierErrorText(error);
}

void ExpectTwoItems(CCarrier& carrier)
{
    ASSERT_TRUE(carrier.DigestValid());
    ASSERT_EQ(carrier.ItemCount(), 2u);
    EXPECT_EQ(UnlockCount(carrier, kPassword), 1u);
    EXPECT_EQ(AsText(ReadContent(carrier, 0)), "a message kept across formats");
    EXPECT_EQ(UnlockCount(carrier, "other password"), 1u);
    EXPECT_EQ(ReadContent(carrier, 1), Bytes(3000, 'x'));
}

// A 40 x 24 RGBA picture: every alpha value, colours under transparent pixels
// that differ from each other, and the colour chunks of a real file.
struct TransparentPng
{
    Bytes pixels = PatternPixels(40, 24, 5);
    Bytes alpha;
    PngMetadata metadata;
    Bytes file;

    TransparentPng()
    {
        alpha.resize(40 * 24);
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            alpha[i] = static_cast<std::uint8_t>(i * 7);
        }
        metadata.srgbIntent = 1;
        metadata.gamma = 45455;
        metadata.iccProfile = PngMetadata::IccProfile{"test profile", Bytes(300, 0x42)};
        metadata.physical = PngMetadata::Physical{3780, 2835, 1};
        const CarrierError encoded = EncodePng(PngPicture{40, 24, pixels.data(), alpha.data(), &metadata}, file);
        EXPECT_EQ(encoded, CarrierError::None);
    }
};

TEST(PngCarrierTest, BmpToPngToBmpKeepsBufferDigestItemsAndResolution)
{
    TempDir dir;
    BmpParams params;
    params.width = 64;
    params.height = 48;
    params.xPelsPerMeter = 3780;
    params.yPelsPerMeter = 2835;
    params.pixelData = PatternPixels(64, 48, 3); // rows of 192 bytes need no padding
    CCarrier carrier;
    LoadMemory(carrier, BuildBmp(params));
    HideTwoItems(carrier);

    const Bytes png = SaveAs(carrier, dir, "carrier.png", CarrierFormat::Png);
    const Bytes sealed = BufferCopy(carrier);
    // 8-bit RGB, not interlaced, the resolution as pHYs in metres, nothing else kept.
    PngImage decoded;
    ASSERT_EQ(ReadPng(png.data(), png.size(), decoded), CarrierError::None);
    EXPECT_EQ(ReadBe32(png, 16 + 8), 0x08020000u); // depth 8, colour type 2, compression, filter
    EXPECT_EQ(png[16 + 12], 0);                    // interlace
    EXPECT_EQ(decoded.alpha, nullptr);
    ASSERT_TRUE(decoded.metadata.physical.has_value());
    EXPECT_EQ(decoded.metadata.physical->pixelsPerUnitX, 3780u);
    EXPECT_EQ(decoded.metadata.physical->pixelsPerUnitY, 2835u);
    EXPECT_EQ(decoded.metadata.physical->unit, 1);
    EXPECT_EQ((ChunkTypes(png)), (std::set<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));

    CCarrier fromPng;
    LoadMemory(fromPng, png);
    EXPECT_EQ(fromPng.Format(), CarrierFormat::Png);
    EXPECT_FALSE(fromPng.HasAlpha());
    EXPECT_EQ(fromPng.FileBitCount(), 24);
    EXPECT_EQ(BufferCopy(fromPng), sealed);
    ExpectTwoItems(fromPng);

    const Bytes bmp = SaveAs(fromPng, dir, "again.bmp", CarrierFormat::Bmp);
    EXPECT_EQ(ReadLe32(bmp, 38), 3780u);
    EXPECT_EQ(ReadLe32(bmp, 42), 2835u);
    CCarrier fromBmp;
    LoadMemory(fromBmp, bmp);
    EXPECT_EQ(fromBmp.Format(), CarrierFormat::Bmp);
    EXPECT_EQ(BufferCopy(fromBmp), sealed);
    ExpectTwoItems(fromBmp);
}

// BMP -> PNG -> BMP against the BMP the carrier writes directly. pHYs holds
// only a positive pair in metres and PNG has no colours-important field: a
// file outside that comes back with those header fields zeroed and nothing
// else changed.
TEST(PngCarrierTest, BmpToPngToBmpGivesTheSameFileWherePngHoldsTheHeader)
{
    const struct
    {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t important;
        bool resolutionKept;
    } kCases[] = {
        {2835, 2835, 0, true},       {3780, 2835, 0, true},   {1, INT32_MAX, 0, true}, {0, 0, 0, true},
        {2835, 0, 0, false},         {0, 3000, 0, false},     {-100, 3000, 0, false},  {-1, -1, 0, false},
        {INT32_MIN, 2835, 0, false}, {2835, 2835, 256, true}, {0, 0, 1, true},         {-5, 7, 0xFFFFFFFFu, false},
    };
    TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " ppm, " << c.important << " important");
        BmpParams params;
        params.width = 66; // rows of 198 bytes: padded
        params.height = 48;
        params.xPelsPerMeter = c.x;
        params.yPelsPerMeter = c.y;
        params.colorsImportant = c.important;
        CCarrier source;
        LoadMemory(source, BuildBmp(params));
        HideTwoItems(source);
        const Bytes direct = SaveAs(source, dir, "direct.bmp", CarrierFormat::Bmp);
        ASSERT_EQ(ReadLe32(direct, 50), c.important);

        CCarrier fromBmp;
        LoadMemory(fromBmp, direct);
        CCarrier fromPng;
        LoadMemory(fromPng, SaveAs(fromBmp, dir, "through.png", CarrierFormat::Png));
        const Bytes back = SaveAs(fromPng, dir, "back.bmp", CarrierFormat::Bmp);
        Bytes expected = direct;
        if (!c.resolutionKept) {
            std::fill(expected.begin() + 38, expected.begin() + 46, 0);
        }
        std::fill(expected.begin() + 50, expected.begin() + 54, 0);
        EXPECT_EQ(back, expected);
        CCarrier reloaded;
        LoadMemory(reloaded, back);
        ExpectTwoItems(reloaded);
    }
}

TEST(PngCarrierTest, PngToPngKeepsAlphaColourChunksAndText)
{
    TempDir dir;
    const TransparentPng source;
    CCarrier carrier;
    LoadMemory(carrier, source.file);
    EXPECT_EQ(carrier.Format(), CarrierFormat::Png);
    EXPECT_TRUE(carrier.HasAlpha());
    EXPECT_EQ(carrier.FileBitCount(), 32);
    EXPECT_EQ(BufferCopy(carrier), source.pixels);
    HideTwoItems(carrier);

    const Bytes png = SaveAs(carrier, dir, "carrier.PNG", CarrierFormat::Png);
    PngImage decoded;
    ASSERT_EQ(ReadPng(png.data(), png.size(), decoded), CarrierError::None);
    EXPECT_EQ(ReadBe32(png, 16 + 8), 0x08060000u); // RGBA
    ASSERT_NE(decoded.alpha, nullptr);
    EXPECT_EQ(Bytes(decoded.alpha.get(), decoded.alpha.get() + 40 * 24), source.alpha);
    EXPECT_EQ(decoded.metadata.srgbIntent, source.metadata.srgbIntent);
    EXPECT_EQ(decoded.metadata.gamma, source.metadata.gamma);
    ASSERT_TRUE(decoded.metadata.iccProfile.has_value());
    EXPECT_EQ(decoded.metadata.iccProfile->profile, source.metadata.iccProfile->profile);
    ASSERT_TRUE(decoded.metadata.physical.has_value());
    EXPECT_EQ(decoded.metadata.physical->pixelsPerUnitX, 3780u);

    CCarrier reloaded;
    LoadMemory(reloaded, png);
    EXPECT_EQ(BufferCopy(reloaded), BufferCopy(carrier));
    EXPECT_TRUE(reloaded.HasAlpha());
    ExpectTwoItems(reloaded);

    // A file with a text chunk: the text comes along.
    CCarrier texted;
    LoadMemory(texted, SimpleRgbPng(32, 32));
    const Bytes resaved = SaveAs(texted, dir, "texted.png", CarrierFormat::Png);
    EXPECT_EQ((ChunkTypes(resaved)), (std::set<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
}

TEST(PngCarrierTest, PngToBmpDropsAlphaAndKeepsItems)
{
    TempDir dir;
    const TransparentPng source;
    CCarrier carrier;
    LoadMemory(carrier, source.file);
    HideTwoItems(carrier);
    const Bytes bmp = SaveAs(carrier, dir, "flat.bmp", CarrierFormat::Bmp);
    EXPECT_EQ(ReadLe16(bmp, 28), 24); // no alpha in a 24-bit file
    EXPECT_EQ(ReadLe32(bmp, 38), 3780u);
    EXPECT_EQ(ReadLe32(bmp, 42), 2835u);
    CCarrier flat;
    LoadMemory(flat, bmp);
    EXPECT_FALSE(flat.HasAlpha());
    EXPECT_EQ(BufferCopy(flat), BufferCopy(carrier));
    ExpectTwoItems(flat);
    // The carrier is the BMP now: saved as PNG again, it stays opaque.
    EXPECT_FALSE(carrier.HasAlpha());
    CCarrier again;
    LoadMemory(again, SaveAs(carrier, dir, "again.png", CarrierFormat::Png));
    EXPECT_FALSE(again.HasAlpha());
}

// After a save the carrier is the file it wrote: it reports what loading that
// file reports, and its next save in another format writes what the loaded
// file's would.
TEST(PngCarrierTest, SavedCarrierIsTheFileItWrote)
{
    BmpParams params;
    params.width = 40;
    params.height = 24;
    params.xPelsPerMeter = 3780;
    params.yPelsPerMeter = 2835;
    params.pixelData = PatternPixels(40, 24, 9);
    const Bytes bmp = BuildBmp(params);
    const TransparentPng transparent;
    struct Case
    {
        const char* name;
        const Bytes& source;
        CarrierFormat first;
        CarrierFormat second;
    };
    const Case cases[] = {
        {"transparent PNG as BMP", transparent.file, CarrierFormat::Bmp, CarrierFormat::Png},
        {"transparent PNG as PNG", transparent.file, CarrierFormat::Png, CarrierFormat::Bmp},
        {"BMP as PNG", bmp, CarrierFormat::Png, CarrierFormat::Bmp},
    };
    const auto name = [](const char* base, CarrierFormat format) {
        return std::string(base) + (format == CarrierFormat::Png ? ".png" : ".bmp");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CCarrier carrier;
        LoadMemory(carrier, c.source);
        HideTwoItems(carrier);
        CCarrier written;
        LoadMemory(written, SaveAs(carrier, dir, name("first", c.first), c.first));
        EXPECT_EQ(carrier.Format(), c.first);
        EXPECT_EQ(carrier.Format(), written.Format());
        EXPECT_EQ(carrier.HasAlpha(), written.HasAlpha());
        EXPECT_EQ(carrier.FileBitCount(), written.FileBitCount());
        EXPECT_TRUE(written.DigestValid());
        EXPECT_EQ(carrier.DigestValid(), written.DigestValid());
        EXPECT_EQ(SaveAs(carrier, dir, name("second", c.second), c.second),
                  SaveAs(written, dir, name("written", c.second), c.second));
    }
}

// A pHYs that gives an aspect ratio only (unit 0) is no resolution in metres.
TEST(PngCarrierTest, AspectRatioOnlyGivesNoBmpResolution)
{
    TempDir dir;
    PngMetadata metadata;
    metadata.physical = PngMetadata::Physical{2, 1, 0};
    const Bytes pixels = PatternPixels(16, 16);
    Bytes file;
    ASSERT_EQ(EncodePng(PngPicture{16, 16, pixels.data(), nullptr, &metadata}, file), CarrierError::None);
    CCarrier carrier;
    LoadMemory(carrier, file);
    // Written back into PNG, the ratio stays.
    PngImage decoded;
    const Bytes png = SaveAs(carrier, dir, "out.png", CarrierFormat::Png);
    ASSERT_EQ(ReadPng(png.data(), png.size(), decoded), CarrierError::None);
    ASSERT_TRUE(decoded.metadata.physical.has_value());
    EXPECT_EQ(decoded.metadata.physical->unit, 0);
    EXPECT_EQ(decoded.metadata.physical->pixelsPerUnitX, 2u);
    const Bytes bmp = SaveAs(carrier, dir, "out.bmp", CarrierFormat::Bmp);
    EXPECT_EQ(ReadLe32(bmp, 38), 0u);
    EXPECT_EQ(ReadLe32(bmp, 42), 0u);
}

TEST(PngCarrierTest, FileBitCountIsTheFilesDepthTimesItsSamples)
{
    const struct
    {
        const char* name;
        std::uint16_t bits;
        bool alpha;
    } kCases[] = {
        {"basn0g01.png", 1, false}, {"basn0g16.png", 16, false}, {"basn2c16.png", 48, false},
        {"basn3p04.png", 4, false}, {"basn4a08.png", 16, true},  {"basn6a16.png", 64, true},
        {"tbrn2c08.png", 24, true}, // tRNS on RGB: transparent all the same
    };
    for (const auto& c : kCases) {
        CCarrier carrier;
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.LoadBitmapFile(std::string(QUILLMERE_PNGSUITE_DIR "/png/") + c.name, &error))
            << c.name << ": " << CarrierErrorText(error);
        EXPECT_EQ(carrier.FileBitCount(), c.bits) << c.name;
        EXPECT_EQ(carrier.HasAlpha(), c.alpha) << c.name;
        EXPECT_EQ(carrier.Format(), CarrierFormat::Png) << c.name;
    }
}

// Reading a file (in pieces) and reading the same bytes from memory agree
// on every corpus file and on every cut of a picture larger than a piece.
TEST(PngCarrierTest, FileAndMemoryLoadsAgree)
{
    TempDir dir;
    const auto check = [&dir](const std::string& what, const Bytes& bytes) {
        const std::string path = dir.Write("probe.png", bytes);
        CCarrier fromFile;
        CCarrier fromMemory;
        CarrierError fileError = CarrierError::None;
        CarrierError memoryError = CarrierError::None;
        const bool fileLoaded = fromFile.LoadBitmapFile(path, &fileError);
        const bool memoryLoaded = fromMemory.LoadBitmapMemory(bytes.data(), bytes.size(), &memoryError);
        EXPECT_EQ(fileLoaded, memoryLoaded) << what;
        EXPECT_EQ(fileError, memoryError) << what;
        if (fileLoaded && memoryLoaded) {
            EXPECT_EQ(BufferCopy(fromFile), BufferCopy(fromMemory)) << what;
            EXPECT_EQ(fromFile.HasAlpha(), fromMemory.HasAlpha()) << what;
        }
    };
    std::size_t corpus = 0;
    for (const auto& entry : fs::directory_iterator(QUILLMERE_PNGSUITE_DIR "/png")) {
        if (entry.path().extension() == ".png") {
            check(entry.path().filename().string(), ReadFileBytes(entry.path().string()));
            ++corpus;
        }
    }
    EXPECT_GT(corpus, 150u) << "the corpus is part of the repository";
    // Noise barely compresses: about 200 KiB, several pieces of the file reader.
    const Bytes big = SimpleRgbPng(300, 230, 9);
    ASSERT_GT(big.size(), std::size_t{3} << 16);
    for (const std::size_t cut : {std::size_t{8}, std::size_t{33}, std::size_t{65535}, std::size_t{65536},
                                  std::size_t{65537}, big.size() / 2, big.size() - 13, big.size() - 1}) {
        check("cut at " + std::to_string(cut), Bytes(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    check("whole", big);
}

// What cannot be a carrier is refused by its signature, whatever its name,
// and leaves the loaded carrier as it was.
TEST(PngCarrierTest, RefusalsKeepTheLoadedCarrier)
{
    TempDir dir;
    CCarrier carrier;
    LoadMemory(carrier, SimpleRgbPng(32, 32));
    const Bytes before = BufferCopy(carrier);
    const Bytes png = SimpleRgbPng(32, 32, 4);
    Bytes badCrc = png;
    const std::size_t idat = FindPngChunk(png, "IDAT");
    badCrc[idat + 8 + ReadBe32(png, idat) + 3] ^= 1; // the chunk's CRC
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const struct
    {
        const char* name;
        Bytes bytes;
        CarrierError expected;
    } kCases[] = {
        // A JPEG's header alone: read as the JPEG it is, whatever its name.
        {"photo.png", jpeg, CarrierError::Truncated},
        {"photo.bmp", jpeg, CarrierError::Truncated},
        {"anim.png", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, CarrierError::UnsupportedFormat},
        {"noise.png", Bytes(100, 0x11), CarrierError::NotBmp},
        {"cut.png", Bytes(png.begin(), png.end() - 20), CarrierError::Truncated},
        {"crc.png", badCrc, CarrierError::PngChecksum},
        {"tiny.png", SimpleRgbPng(MIN_PICTURE_SIDE - 1, 40), CarrierError::TooSmall},
        // 16384 x 16385 declared in a few bytes: too many pixels, refused before allocating.
        {"huge.png",
         PngFile({PngChunk("IHDR", IhdrData(16384, 16385)), PngChunk("IDAT", ZlibCompress(Bytes(100, 0))),
                  PngChunk("IEND", {})}),
         CarrierError::TooLarge},
    };
    for (const auto& c : kCases) {
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(carrier.LoadBitmapFile(dir.Write(c.name, c.bytes), &error)) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_FALSE(carrier.LoadBitmapMemory(c.bytes.data(), c.bytes.size(), &error)) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
        EXPECT_EQ(BufferCopy(carrier), before) << c.name;
        EXPECT_EQ(carrier.Format(), CarrierFormat::Png);
    }
    EXPECT_STREQ(CarrierErrorText(CarrierError::UnsupportedFormat),
                 "unsupported picture format: hidden items need a BMP, PNG or JPEG picture");
}

TEST(PngCarrierTest, FormatFollowsTheName)
{
    const struct
    {
        const char* path;
        CarrierFormat format;
    } kCases[] = {
        {"out.png", CarrierFormat::Png},  {"OUT.PNG", CarrierFormat::Png}, {"dir.bmp/x.Png", CarrierFormat::Png},
        {".png", CarrierFormat::Png},     {"out.bmp", CarrierFormat::Bmp}, {"out.png.bmp", CarrierFormat::Bmp},
        {"out.pngx", CarrierFormat::Bmp}, {"png", CarrierFormat::Bmp},     {"outpng", CarrierFormat::Bmp},
        {"out.jpg", CarrierFormat::Jpeg}, {"", CarrierFormat::Bmp},        {"OUT.JPEG", CarrierFormat::Jpeg},
        {"out.jpe", CarrierFormat::Bmp},  {"jpg", CarrierFormat::Bmp},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CarrierFormatForPath(c.path), c.format) << c.path;
    }
}

// Converting writes the buffer as loaded: a picture that holds no carrier
// stays bit for bit what it was, in either direction.
TEST(PngCarrierTest, ConvertKeepsThePixelsExactly)
{
    TempDir dir;
    const Bytes pixels = PatternPixels(32, 20, 11);
    CCarrier plain;
    LoadMemory(plain, BuildBmp24(32, 20, pixels));
    ASSERT_FALSE(plain.DigestValid());
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(plain.ConvertBitmapFile(dir.File("plain.png"), CarrierFormat::Png, &error)) << CarrierErrorText(error);
    CCarrier converted;
    ASSERT_TRUE(converted.LoadBitmapFile(dir.File("plain.png"), &error)) << CarrierErrorText(error);
    EXPECT_EQ(BufferCopy(converted), pixels);
    EXPECT_FALSE(converted.DigestValid());
    ASSERT_TRUE(converted.ConvertBitmapFile(dir.File("plain.bmp"), CarrierFormat::Bmp, &error));
    EXPECT_EQ(ReadFileBytes(dir.File("plain.bmp")), BuildBmp24(32, 20, pixels));

    // A carrier with items converts unchanged; one with unsaved changes is sealed first.
    HideTwoItems(plain);
    ASSERT_TRUE(plain.ConvertBitmapFile(dir.File("items.png"), CarrierFormat::Png, &error));
    EXPECT_FALSE(plain.IsModified());
    CCarrier withItems;
    ASSERT_TRUE(withItems.LoadBitmapFile(dir.File("items.png"), &error));
    ExpectTwoItems(withItems);
    ASSERT_TRUE(withItems.ConvertBitmapFile(dir.File("items.bmp"), CarrierFormat::Bmp, &error));
    CCarrier back;
    ASSERT_TRUE(back.LoadBitmapFile(dir.File("items.bmp"), &error));
    EXPECT_EQ(BufferCopy(back), BufferCopy(withItems));
    ExpectTwoItems(back);
}

// A PNG save that fails (here: the disk is full) leaves the carrier, its
// buffer and the old file as they were.
TEST(PngCarrierTest, FailedPngSaveChangesNothing)
{
    TempDir dir;
    const SmallTmpfs disk((dir.Path() / "tiny").string());
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    }
    // Noise does not compress: about 77 KB of PNG, more than the 64 KiB disk.
    CCarrier carrier;
    LoadMemory(carrier, BuildBmp24(160, 160, PatternPixels(160, 160, 2)));
    ASSERT_TRUE(carrier.AddMessage("kept", "in memory only", "pw"));
    const Bytes buffer = BufferCopy(carrier);
    const std::string target = (fs::path(disk.Path()) / "carrier.png").string();
    const Bytes old(4000, 0x5A);
    ASSERT_TRUE(WriteFileBytes(target, old));
    CarrierError error = CarrierError::None;
    EXPECT_FALSE(carrier.SaveBitmapFile(target, CarrierFormat::Png, &error));
    EXPECT_EQ(error, CarrierError::WriteFailed);
    EXPECT_TRUE(carrier.IsModified());
    EXPECT_EQ(BufferCopy(carrier), buffer);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.Path()), fs::directory_iterator{}), 1);
}

} // namespace
} // namespace quillmere::test
