// JPEG carriers: a JPEG loads as its decoded pixels, turned upright by its
// Exif orientation, with its coefficients beside them, is written back as
// JPEG only from those coefficients and only without changes, and takes items
// that are saved as PNG or BMP.

#include "carrier/Carrier.h"
#include "carrier/picture/CarrierPicture.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "tests/carrier/ItemTestKit.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere::test {
namespace {

const std::string kPassword = "jpeg password";

std::string CorpusPath(const std::string& name)
{
    return std::string(QUILLMERE_JPEG_DIR) + "/" + name;
}

JpegPicture ReadJpegFile(const std::string& path)
{
    const Bytes bytes = ReadFileBytes(path);
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(bytes.data(), bytes.size(), picture), CarrierError::None) << path;
    return picture;
}

TEST(JpegCarrierTest, LoadsAsDecodedPixelsWithItsCoefficients)
{
    for (const char* name : {"progressive-420.jpg", "gray.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = CorpusPath(name);
        const Bytes file = ReadFileBytes(path);
        CCarrier fromFile;
        CCarrier fromMemory;
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(fromFile.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(fromMemory.LoadBitmapMemory(file.data(), file.size(), &error)) << CarrierErrorText(error);
        const JpegPicture picture = ReadJpegFile(path);
        std::unique_ptr<std::uint8_t[]> pixels;
        ASSERT_EQ(DecodeJpegPixels(file.data(), file.size(), picture, pixels), CarrierError::None);
        for (const CCarrier* carrier : {&fromFile, &fromMemory}) {
            EXPECT_EQ(carrier->Format(), CarrierFormat::Jpeg);
            EXPECT_EQ(carrier->Width(), static_cast<std::int32_t>(picture.width));
            EXPECT_EQ(carrier->Height(), static_cast<std::int32_t>(picture.height));
            EXPECT_EQ(carrier->FileBitCount(), picture.color == JpegColor::Gray ? 8 : 24);
            EXPECT_EQ(carrier->ItemCount(), 0u);
            ASSERT_NE(carrier->Jpeg(), nullptr);
            EXPECT_TRUE(carrier->Jpeg()->components[0].SameCoefficients(picture.components[0]));
            ASSERT_EQ(carrier->BufferSize(), picture.width * picture.height * 3);
        }
        // The pixels come when asked for, the same as a decode at load gave.
        for (CCarrier* carrier : {&fromFile, &fromMemory}) {
            EXPECT_FALSE(carrier->PixelsDecoded());
            ASSERT_EQ(carrier->EnsurePixels(), CarrierError::None);
            EXPECT_TRUE(std::equal(pixels.get(), pixels.get() + carrier->BufferSize(), carrier->Buffer()));
        }
    }
}

TEST(JpegCarrierTest, WritesJpegOnlyFromItsOwnUnchangedCoefficients)
{
    TempDir dir;
    const std::string source = CorpusPath("metadata.jpg");
    CCarrier carrier;
    ASSERT_TRUE(carrier.LoadBitmapFile(source));
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.ConvertBitmapFile(dir.File("same.jpg"), CarrierFormat::Jpeg, &error))
        << CarrierErrorText(error);
    const JpegPicture original = ReadJpegFile(source);
    const JpegPicture same = ReadJpegFile(dir.File("same.jpg"));
    for (std::size_t i = 0; i < original.components.size(); ++i) {
        EXPECT_TRUE(same.components[i].SameCoefficients(original.components[i]));
    }
    EXPECT_EQ(ReadFileBytes(dir.File("same.jpg")), ReadFileBytes(source)); // every marker kept
    EXPECT_TRUE(carrier.RecordsLocation());
    carrier.StripLocation(true);
    ASSERT_TRUE(carrier.ConvertBitmapFile(dir.File("nowhere.jpg"), CarrierFormat::Jpeg, &error));
    const JpegPicture nowhere = ReadJpegFile(dir.File("nowhere.jpg"));
    EXPECT_EQ(nowhere.markers.size(), original.markers.size());
    EXPECT_FALSE(JpegRecordsLocation(nowhere));
    carrier.StripLocation(false);

    // With an item the pixels are what matters: JPEG is refused, PNG keeps it.
    ASSERT_TRUE(carrier.AddMessage("subject", "hidden in a JPEG's pixels", kPassword, &error))
        << CarrierErrorText(error);
    for (const bool convert : {false, true}) {
        const std::string out = dir.File("items.jpg");
        const bool saved = convert ? carrier.ConvertBitmapFile(out, CarrierFormat::Jpeg, &error)
                                   : carrier.SaveBitmapFile(out, CarrierFormat::Jpeg, &error);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, CarrierError::JpegNeedsExactPixels);
        EXPECT_TRUE(ReadFileBytes(out).empty());
        EXPECT_TRUE(carrier.IsModified());
    }
    ASSERT_TRUE(carrier.SaveBitmapFile(dir.File("items.png"), CarrierFormat::Png, &error)) << CarrierErrorText(error);
    // The carrier is that PNG now: without its item, it no longer writes the JPEG's coefficients.
    EXPECT_EQ(carrier.Format(), CarrierFormat::Png);
    EXPECT_EQ(carrier.Jpeg(), nullptr);
    ASSERT_TRUE(carrier.RemoveItem(0, &error)) << CarrierErrorText(error);
    EXPECT_FALSE(carrier.SaveBitmapFile(dir.File("removed.jpg"), CarrierFormat::Jpeg, &error));
    EXPECT_EQ(error, CarrierError::JpegNeedsExactPixels);
    CCarrier reopened;
    ASSERT_TRUE(reopened.LoadBitmapFile(dir.File("items.png")));
    EXPECT_EQ(reopened.Format(), CarrierFormat::Png);
    ASSERT_EQ(UnlockCount(reopened, kPassword), 1u);
    EXPECT_EQ(AsText(ReadContent(reopened, 0)), "hidden in a JPEG's pixels");

    // A lossless picture never becomes a JPEG, with items or without.
    for (const bool convert : {false, true}) {
        const bool saved = convert ? reopened.ConvertBitmapFile(dir.File("png.jpg"), CarrierFormat::Jpeg, &error)
                                   : reopened.SaveBitmapFile(dir.File("png.jpg"), CarrierFormat::Jpeg, &error);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, convert ? CarrierError::JpegFromPixels : CarrierError::JpegNeedsExactPixels);
    }
    EXPECT_TRUE(ReadFileBytes(dir.File("png.jpg")).empty());
}

// Stored pixel (x, y), rows top first, of a buffer (rows bottom first).
const std::uint8_t* PixelAt(const CCarrier& carrier, int x, int y)
{
    return carrier.Buffer() + (static_cast<std::size_t>(carrier.Height() - 1 - y) * carrier.Width() + x) * 3;
}

TEST(JpegCarrierTest, AnOrientedJpegLoadsUprightAndIsSavedUpright)
{
    // The same coefficients, the second tagged to be turned clockwise (6).
    CCarrier stored;
    CCarrier turned;
    ASSERT_TRUE(stored.LoadBitmapFile(CorpusPath("q95-444-odd.jpg")));
    ASSERT_TRUE(turned.LoadBitmapFile(CorpusPath("metadata.jpg")));
    ASSERT_EQ(stored.EnsurePixels(), CarrierError::None);
    ASSERT_EQ(turned.EnsurePixels(), CarrierError::None);
    ASSERT_EQ(stored.Width(), 61);
    ASSERT_EQ(stored.Height(), 45);
    ASSERT_EQ(turned.Width(), 45);
    ASSERT_EQ(turned.Height(), 61);
    EXPECT_EQ(turned.Jpeg()->width, 61u); // the coefficients are not turned
    // The stored top row is the upright right column, and the stored left
    // column the upright top row, read from the right.
    bool same = true;
    for (int x = 0; x < 61; ++x) {
        same = same && std::equal(PixelAt(stored, x, 0), PixelAt(stored, x, 0) + 3, PixelAt(turned, 44, x));
    }
    for (int y = 0; y < 45; ++y) {
        same = same && std::equal(PixelAt(stored, 0, y), PixelAt(stored, 0, y) + 3, PixelAt(turned, 44 - y, 0));
    }
    EXPECT_TRUE(same);

    // Saved with an item, BMP and PNG hold the upright picture.
    TempDir dir;
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(turned.AddMessage("subject", "upright", kPassword, &error)) << CarrierErrorText(error);
    const struct
    {
        const char* name;
        CarrierFormat format;
    } outputs[] = {{"upright.png", CarrierFormat::Png}, {"upright.bmp", CarrierFormat::Bmp}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        ASSERT_TRUE(turned.SaveBitmapFile(dir.File(output.name), output.format, &error)) << CarrierErrorText(error);
        CCarrier reopened;
        ASSERT_TRUE(reopened.LoadBitmapFile(dir.File(output.name)));
        EXPECT_EQ(reopened.Width(), 45);
        EXPECT_EQ(reopened.Height(), 61);
        EXPECT_EQ(BufferCopy(reopened), BufferCopy(turned));
        ASSERT_EQ(UnlockCount(reopened, kPassword), 1u);
        EXPECT_EQ(AsText(ReadContent(reopened, 0)), "upright");
    }
}

TEST(JpegCarrierTest, AQuarterTurnSwapsTheDensities)
{
    JpegPicture picture = ReadJpegFile(CorpusPath("q95-444-odd.jpg"));
    picture.file.reset(); // written from these fields, not into its file
    picture.jfif = true;
    picture.densityUnit = 1; // per inch
    picture.xDensity = 72;
    picture.yDensity = 144;
    const struct
    {
        std::uint16_t orientation;
        std::int32_t x, y; // pixels per metre
    } cases[] = {{3, 2835, 5669}, {6, 5669, 2835}, {5, 5669, 2835}};
    for (const auto& c : cases) {
        picture.markers = {JpegMarker{0xE1, MinimalExifBlock(c.orientation)}};
        Bytes file;
        ASSERT_EQ(EncodeJpeg(picture, file), CarrierError::None);
        CarrierPicture read;
        ASSERT_EQ(ReadCarrierPicture(file.data(), file.size(), read), CarrierError::None);
        EXPECT_EQ(read.image.xPelsPerMeter, c.x) << c.orientation;
        EXPECT_EQ(read.image.yPelsPerMeter, c.y) << c.orientation;
    }
}

TEST(JpegCarrierTest, ARefusedJpegLeavesTheLoadedCarrierAsItWas)
{
    CCarrier carrier;
    const Bytes png = SimpleRgbPng(32, 32);
    ASSERT_TRUE(carrier.LoadBitmapMemory(png.data(), png.size()));
    const Bytes before = BufferCopy(carrier);
    for (const char* name : {"truncated.jpg", "many-scans.jpg", "huge-declared.jpg", "twelve-bit.jpg"}) {
        CarrierError error = CarrierError::None;
        EXPECT_FALSE(carrier.LoadBitmapFile(CorpusPath(name), &error)) << name;
        EXPECT_NE(error, CarrierError::None);
        EXPECT_EQ(carrier.Format(), CarrierFormat::Png);
        EXPECT_EQ(carrier.Jpeg(), nullptr);
        EXPECT_EQ(BufferCopy(carrier), before);
    }
}

} // namespace
} // namespace quillmere::test
