// Pictures are told apart by their first bytes, never by their names: a
// GIF, WebP, TIFF or HEIC saved under a .png name is still refused as what it
// is, with the reason that hidden items need BMP, PNG or JPEG.
#include "carrier/picture/PictureFormat.h"
#include "carrier/picture/png/PngReader.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/PngFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

using test::Bytes;
using F = PictureFormat;

Bytes Head(const std::string& bytes)
{
    Bytes out(bytes.begin(), bytes.end());
    out.resize(out.size() + 24, 0); // some picture data after the signature
    return out;
}

// An ISO base media "ftyp" box: size, type, major brand, minor version, compatible brands.
Bytes Ftyp(const std::string& major, const std::string& compatible)
{
    const std::string box = std::string("ftyp") + major + std::string(4, '\0') + compatible;
    const std::string file = std::string(3, '\0') + static_cast<char>(box.size() + 4) + box + std::string(16, '\0');
    return Bytes(file.begin(), file.end());
}

struct SniffCase
{
    const char* what;
    Bytes bytes;
    PictureFormat format;
};

std::vector<SniffCase> SniffCases()
{
    using namespace std::string_literals;
    return {
        {"PNG", test::SimpleRgbPng(16, 16), F::Png},
        {"BMP", test::BuildBmp(test::BmpParams{}), F::Bmp},
        {"JPEG (JFIF)", Head("\xFF\xD8\xFF\xE0\x00\x10JFIF\0"s), F::Jpeg},
        {"JPEG (Exif)",
         Head("\xFF\xD8\xFF\xE1\x12\x34"
              "Exif\0\0"s),
         F::Jpeg},
        {"GIF 87a", Head("GIF87a"), F::Gif},
        {"GIF 89a", Head("GIF89a"), F::Gif},
        {"WebP", Head("RIFF\x24\0\0\0WEBPVP8 "s), F::WebP},
        {"TIFF, little-endian", Head("II*\0"s), F::Tiff},
        {"TIFF, big-endian", Head("MM\0*"s), F::Tiff},
        {"BigTIFF", Head("II+\0"s), F::Tiff},
        {"HEIC", Ftyp("heic", "mif1heic"), F::Heif},
        {"HEIF under a generic brand", Ftyp("mif1", "mif1miaf"), F::Heif},
        {"AVIF", Ftyp("avif", "avifmif1miaf"), F::Avif},
        {"AVIF under a generic brand", Ftyp("mif1", "mif1avifmiaf"), F::Avif},
        {"JPEG XL code stream", Head("\xFF\x0A"s), F::JpegXl},
        {"JPEG XL container", Head("\0\0\0\x0CJXL \r\n\x87\n"s), F::JpegXl},
        {"JPEG 2000", Head("\0\0\0\x0CjP  \r\n\x87\n"s), F::Jpeg2000},
        {"QOI", Head("qoif"), F::Qoi},
        // Not pictures, or not ones we know: left to the BMP reader to refuse.
        {"MP4 video", Ftyp("isom", "isomavc1"), F::Unknown},
        {"RIFF audio", Head("RIFF\x24\0\0\0WAVEfmt "s), F::Unknown},
        {"text", Head("hello, world"), F::Unknown},
        {"PNG signature cut short", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, F::Unknown},
        {"one byte", Bytes{0xFF}, F::Unknown},
        {"empty", Bytes{}, F::Unknown},
    };
}

TEST(PictureFormat, SignaturesDecide)
{
    for (const SniffCase& c : SniffCases()) {
        EXPECT_EQ(SniffPictureFormat(c.bytes.data(), c.bytes.size()), c.format) << c.what;
        const CarrierError expected =
            (c.format == F::Bmp || c.format == F::Png || c.format == F::Jpeg || c.format == F::Unknown)
                ? CarrierError::None
                : CarrierError::UnsupportedFormat;
        EXPECT_EQ(CarrierFormatError(c.format), expected) << c.what;
    }
    EXPECT_EQ(SniffPictureFormat(nullptr, 0), F::Unknown);
}

// Only the bytes count: a file named .png holding another format is that format.
TEST(PictureFormat, NameDoesNotMatter)
{
    test::TempDir dir;
    for (const SniffCase& c : SniffCases()) {
        if (c.format == F::Png || c.format == F::Bmp || c.format == F::Jpeg || c.format == F::Unknown) {
            continue;
        }
        const Bytes bytes = test::ReadFileBytes(dir.Write("holiday.png", c.bytes));
        const PictureFormat format = SniffPictureFormat(bytes.data(), bytes.size());
        EXPECT_EQ(format, c.format) << c.what;
        EXPECT_EQ(CarrierFormatError(format), CarrierError::UnsupportedFormat) << c.what;
        PngImage image;
        EXPECT_EQ(ReadPng(bytes.data(), bytes.size(), image), CarrierError::NotPng) << c.what;
    }
    const Bytes png = test::ReadFileBytes(dir.Write("picture.jpg", test::SimpleRgbPng(16, 16)));
    EXPECT_EQ(SniffPictureFormat(png.data(), png.size()), F::Png);
    const std::string text = CarrierErrorText(CarrierError::UnsupportedFormat);
    EXPECT_NE(text.find("BMP, PNG or JPEG"), std::string::npos) << text;
}

} // namespace
} // namespace quillmere
