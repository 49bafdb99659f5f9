#include "carrier/picture/CarrierPicture.h"

#include "carrier/picture/PictureFormat.h"
#include "carrier/picture/bmp/BmpWriter.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "carrier/picture/png/PngWriter.h"

#include <cstdint>
#include <new>
#include <utility>

namespace quillmere {

namespace {

unsigned SamplesPerPixel(PngColorType type)
{
    switch (type) {
    case PngColorType::Rgb:
        return 3;
    case PngColorType::GrayAlpha:
        return 2;
    case PngColorType::Rgba:
        return 4;
    case PngColorType::Gray:
    case PngColorType::Palette:
        break;
    }
    return 1;
}

// A pHYs value as a BMP's pixels per metre: only in the unit metre, and only
// what the BMP's signed field holds (the PNG format allows no more anyway).
std::int32_t PelsPerMeter(const PngMetadata& metadata, bool vertical)
{
    if (!metadata.physical || metadata.physical->unit != 1) {
        return 0;
    }
    const std::uint32_t value = vertical ? metadata.physical->pixelsPerUnitY : metadata.physical->pixelsPerUnitX;
    return value <= 0x7FFFFFFFU ? static_cast<std::int32_t>(value) : 0;
}

void AdoptPng(PngImage& png, CarrierPicture& picture)
{
    picture.format = CarrierFormat::Png;
    picture.image = BmpImage{};
    picture.image.width = png.width;
    picture.image.height = png.height;
    picture.image.fileBitCount = static_cast<std::uint16_t>(png.fileBitDepth * SamplesPerPixel(png.fileColorType));
    picture.image.xPelsPerMeter = PelsPerMeter(png.metadata, false);
    picture.image.yPelsPerMeter = PelsPerMeter(png.metadata, true);
    picture.image.pixelSize = png.pixelSize;
    picture.image.pixels = std::move(png.pixels);
    picture.alpha = std::move(png.alpha);
    picture.pngMetadata = std::move(png.metadata);
    picture.pngBitDepth = png.fileBitDepth;
    picture.pngColorType = png.fileColorType;
    picture.samples16 = std::move(png.samples16);
    picture.alpha16 = std::move(png.alpha16);
    picture.jpeg.reset();
}

void AdoptBmp(BmpImage& bmp, CarrierPicture& picture)
{
    picture.format = CarrierFormat::Bmp;
    picture.image = std::move(bmp);
    picture.alpha.reset();
    picture.pngMetadata = PngMetadata{};
    picture.pngBitDepth = 0;
    picture.pngColorType = PngColorType::Rgb;
    picture.samples16.clear();
    picture.alpha16.clear();
    picture.jpeg.reset();
}

// JFIF density as a BMP's pixels per metre, for a PNG's pHYs.
std::int32_t JpegPelsPerMeter(std::uint8_t unit, std::uint16_t density)
{
    switch (unit) {
    case 1: // per inch
        return static_cast<std::int32_t>((density * 10000L + 127) / 254);
    case 2: // per centimetre
        return static_cast<std::int32_t>(density * 100L);
    default:
        return 0;
    }
}

// A JPEG in memory: its coefficients, then its pixels for the buffer.
CarrierError ReadJpegPicture(const std::uint8_t* data, std::size_t size, CarrierPicture& picture)
{
    auto jpeg = std::unique_ptr<JpegPicture>(new (std::nothrow) JpegPicture);
    if (!jpeg) {
        return CarrierError::OutOfMemory;
    }
    CarrierError read = ReadJpeg(data, size, *jpeg);
    std::unique_ptr<std::uint8_t[]> pixels;
    if (read == CarrierError::None) {
        read = DecodeJpegPixels(data, size, *jpeg, pixels);
    }
    if (read != CarrierError::None) {
        return read;
    }
    // The pixels stand upright: a quarter turn swaps the sides, and with them
    // the densities.
    const CJpegOrientation orientation = JpegPixelOrientation(*jpeg);
    const std::uint32_t width = orientation.UprightWidth();
    const std::uint32_t height = orientation.UprightHeight();
    const bool turned = orientation.SwapsSides();
    picture.format = CarrierFormat::Jpeg;
    picture.image = BmpImage{};
    picture.image.width = static_cast<std::int32_t>(width);
    picture.image.height = static_cast<std::int32_t>(height);
    picture.image.fileBitCount = jpeg->color == JpegColor::Gray ? 8 : 24;
    if (jpeg->jfif && jpeg->xDensity > 0 && jpeg->yDensity > 0) {
        const std::int32_t x = JpegPelsPerMeter(jpeg->densityUnit, jpeg->xDensity);
        const std::int32_t y = JpegPelsPerMeter(jpeg->densityUnit, jpeg->yDensity);
        picture.image.xPelsPerMeter = turned ? y : x;
        picture.image.yPelsPerMeter = turned ? x : y;
    }
    // At most 2^28 pixels (the reader's limit): the size fits 32 bits.
    picture.image.pixelSize = width * height * 3;
    picture.image.pixels = std::move(pixels);
    picture.alpha.reset();
    picture.pngMetadata = PngMetadata{};
    picture.pngBitDepth = 0;
    picture.pngColorType = PngColorType::Rgb;
    picture.samples16.clear();
    picture.alpha16.clear();
    picture.jpeg = std::move(jpeg);
    return CarrierError::None;
}

// Reads with `readPng`, `readJpeg` or `readBmp` by what `sniffed` says the file is.
template <typename ReadPngFn, typename ReadJpegFn, typename ReadBmpFn>
CarrierError ReadAs(PictureFormat sniffed, CarrierPicture& picture, ReadPngFn readPng, ReadJpegFn readJpeg,
                    ReadBmpFn readBmp)
{
    const CarrierError refused = CarrierFormatError(sniffed);
    if (refused != CarrierError::None) {
        return refused;
    }
    if (sniffed == PictureFormat::Jpeg) {
        return readJpeg();
    }
    if (sniffed == PictureFormat::Png) {
        PngImage png;
        const CarrierError read = readPng(png);
        if (read == CarrierError::None) {
            AdoptPng(png, picture);
        }
        return read;
    }
    BmpImage bmp;
    const CarrierError read = readBmp(bmp);
    if (read == CarrierError::None) {
        AdoptBmp(bmp, picture);
    }
    return read;
}

// What a PNG written from `picture` carries besides the pixels: a PNG's own
// chunks, or a BMP's resolution as pHYs.
PngPicture PngPictureFor(const CarrierPicture& picture, const std::uint8_t* pixels, PngMetadata& fromBmp)
{
    PngPicture png{picture.image.width, picture.image.height, pixels, nullptr, nullptr};
    if (picture.format == CarrierFormat::Png) {
        png.alpha = picture.alpha.get();
        png.metadata = &picture.pngMetadata;
    } else {
        if (picture.image.xPelsPerMeter > 0 && picture.image.yPelsPerMeter > 0) {
            fromBmp.physical = PngMetadata::Physical{static_cast<std::uint32_t>(picture.image.xPelsPerMeter),
                                                     static_cast<std::uint32_t>(picture.image.yPelsPerMeter), 1};
        }
        png.metadata = &fromBmp;
    }
    return png;
}

} // namespace

namespace {

bool EndsWithIgnoringCase(const std::string& path, const char* suffix, std::size_t length)
{
    if (path.size() < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        char c = path[path.size() - length + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

CarrierFormat CarrierFormatForPath(const std::string& path)
{
    if (EndsWithIgnoringCase(path, ".png", 4)) {
        return CarrierFormat::Png;
    }
    if (EndsWithIgnoringCase(path, ".jpg", 4) || EndsWithIgnoringCase(path, ".jpeg", 5)) {
        return CarrierFormat::Jpeg;
    }
    return CarrierFormat::Bmp;
}

CarrierError ReadCarrierPicture(const std::uint8_t* data, std::size_t size, CarrierPicture& picture)
{
    const PictureFormat sniffed = data != nullptr ? SniffPictureFormat(data, size) : PictureFormat::Unknown;
    return ReadAs(
        sniffed, picture, [&](PngImage& png) { return ReadPng(data, size, png); },
        [&]() { return ReadJpegPicture(data, size, picture); },
        [&](BmpImage& bmp) { return ReadBmp(data, size, bmp); });
}

CarrierError ReadCarrierPicture(CInputFile& file, CarrierPicture& picture)
{
    if (!file.IsOpen() || !file.IsRegular()) {
        return CarrierError::NotRegularFile;
    }
    std::uint8_t head[PICTURE_SNIFF_BYTES];
    const std::size_t headSize =
        file.Size() < PICTURE_SNIFF_BYTES ? static_cast<std::size_t>(file.Size()) : PICTURE_SNIFF_BYTES;
    const CarrierError headRead = file.ReadAt(0, head, headSize);
    if (headRead != CarrierError::None) {
        return headRead;
    }
    return ReadAs(
        SniffPictureFormat(head, headSize), picture, [&](PngImage& png) { return ReadPngFile(file, png); },
        [&]() {
            std::vector<std::uint8_t> bytes;
            const CarrierError read = ReadJpegFileBytes(file, bytes);
            return read == CarrierError::None ? ReadJpegPicture(bytes.data(), bytes.size(), picture) : read;
        },
        [&](BmpImage& bmp) { return ReadBmpFile(file, bmp); });
}

std::uint64_t CarrierPictureFileSize(const CarrierPicture& picture, CarrierFormat format)
{
    switch (format) {
    case CarrierFormat::Bmp:
        return Bmp24FileSize(picture.image.width, picture.image.height);
    case CarrierFormat::Png:
    case CarrierFormat::Jpeg:
        break;
    }
    return 0;
}

bool WriteCarrierPicture(std::FILE* file, const CarrierPicture& picture, const std::uint8_t* pixels,
                         CarrierFormat format, CarrierError* error)
{
    switch (format) {
    case CarrierFormat::Bmp:
        return WriteBmp24(file, picture.image, pixels, error);
    case CarrierFormat::Png: {
        PngMetadata fromBmp;
        const CarrierError written = WritePngFile(file, PngPictureFor(picture, pixels, fromBmp));
        return written == CarrierError::None ? Succeed(error) : Fail(error, written);
    }
    case CarrierFormat::Jpeg: {
        std::vector<std::uint8_t> bytes;
        if (!EncodeCarrierPicture(picture, pixels, format, bytes, error)) {
            return false;
        }
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            return Fail(error, CarrierError::WriteFailed);
        }
        return Succeed(error);
    }
    }
    return Fail(error, CarrierError::WriteFailed);
}

bool EncodeCarrierPicture(const CarrierPicture& picture, const std::uint8_t* pixels, CarrierFormat format,
                          std::vector<std::uint8_t>& out, CarrierError* error)
{
    switch (format) {
    case CarrierFormat::Bmp:
        break;
    case CarrierFormat::Png: {
        PngMetadata fromBmp;
        const CarrierError encoded = EncodePng(PngPictureFor(picture, pixels, fromBmp), out);
        return encoded == CarrierError::None ? Succeed(error) : Fail(error, encoded);
    }
    case CarrierFormat::Jpeg: {
        if (picture.format != CarrierFormat::Jpeg || !picture.jpeg) {
            return Fail(error, CarrierError::JpegFromPixels);
        }
        const CarrierError encoded = EncodeJpeg(*picture.jpeg, picture.jpegKeepAllMetadata, out);
        return encoded == CarrierError::None ? Succeed(error) : Fail(error, encoded);
    }
    }
    return Fail(error, CarrierError::WriteFailed);
}

} // namespace quillmere
