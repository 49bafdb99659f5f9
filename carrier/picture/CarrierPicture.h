#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/bmp/BmpReader.h"
#include "carrier/picture/jpeg/JpegPicture.h"
#include "carrier/picture/png/PngReader.h"
#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quillmere {

// The file formats a carrier picture is read from and written in. This file
// is the one place that knows them: loading recognises the format by the
// file's first bytes, and saving writes the format its caller chose. Every
// format gives the same pixel buffer (rows bottom row first, each pixel blue,
// green, red, no padding), so the hidden data does not depend on it.
enum class CarrierFormat
{
    Bmp, // read in 1 to 32 bits per pixel; written around its own file (BmpCoverFile), else as 24-bit BMP
    // Read in every colour type and depth; written back as the file it was
    // (PngTwinWriter.h), anything else as 8-bit RGB, or RGBA with transparency.
    Png,
    // Read as its coefficients, its pixels decoded when first needed
    // (DecodeCarrierPixels); written only from its own coefficients (a JPEG's
    // pixels cannot hold hidden bits exactly).
    Jpeg,
};

// The format a picture saved under `path` takes: PNG for a name ending in
// ".png", JPEG for ".jpg" and ".jpeg" (in any case), BMP for every other name.
[[nodiscard]] CarrierFormat CarrierFormatForPath(const std::string& path);

// A carrier picture as read: its pixels in the buffer layout, its size and
// what writing it back keeps from the file.
//
// The resolution travels between the formats where PNG can hold it: a BMP's
// pixels per metre, both positive, are a PNG's pHYs in the unit metre and
// back. Other pairs and a BMP's colours-important field have no standard
// chunk and are not carried in a private one, which would mark the file. A
// PNG's transparency and colour chunks are written back into PNG only; a BMP
// has no place for them.
struct CarrierPicture
{
    CarrierFormat format = CarrierFormat::Bmp; // what the file was
    // Width, height, pixels and resolution for every format. fileBitCount is
    // the file's bits per pixel (a PNG's depth times its samples per pixel).
    // A JPEG's pixels are null until DecodeCarrierPixels; pixelSize is known
    // from the start.
    BmpImage image;
    // PNG only: the alpha plane (one byte a pixel in the buffer's row order;
    // null without transparency), the kept chunks and the file's own kind.
    std::unique_ptr<std::uint8_t[]> alpha;
    PngMetadata pngMetadata;
    std::uint8_t pngBitDepth = 0;
    PngColorType pngColorType = PngColorType::Rgb;
    // A 16-bit PNG's own samples (PngImage::samples16 and alpha16): the colour
    // samples in the buffer's layout (rows bottom row first, per pixel blue,
    // green, red, or one a pixel for grey and grey+alpha files) and the alpha
    // samples, one a pixel; empty otherwise.
    std::vector<std::uint16_t> samples16;
    std::vector<std::uint16_t> alpha16;
    // PNG only: the file as loaded, which a PNG save keeps (PngImage::cover).
    std::shared_ptr<const PngCover> pngCover;
    // JPEG only: the file's coefficients, which a JPEG is written back from
    // (into the file read, every marker kept), and whether that save removes
    // the location from its Exif (JpegWriter.h).
    std::unique_ptr<JpegPicture> jpeg;
    bool jpegStripLocation = false;
    // JPEG only, until its pixels are decoded: the file's bytes, which they
    // are decoded from (the coefficients may have changed since).
    std::vector<std::uint8_t> jpegFile;
};

// Reads a whole picture file held in memory, in the format its signature
// shows: PNG, JPEG, or BMP (also for a file of no known kind, which the BMP
// reader then refuses with its reason). A JPEG is read as its coefficients
// only: stealth work needs nothing else, and decoding its pixels costs about
// twice the read. Its file's bytes are kept for DecodeCarrierPixels. A
// recognised format that cannot
// hold hidden items (GIF, WebP, ...) is UnsupportedFormat. On failure
// `picture` is untouched.
[[nodiscard]] CarrierError ReadCarrierPicture(const std::uint8_t* data, std::size_t size, CarrierPicture& picture);

// The same from an opened regular file, judged by its headers before anything
// in proportion to its size is read or allocated.
[[nodiscard]] CarrierError ReadCarrierPicture(CInputFile& file, CarrierPicture& picture);

// Gives a JPEG read by ReadCarrierPicture its pixels, from the file's kept
// bytes (released then); nothing to do for a picture that has them. On
// failure (OutOfMemory, or whatever the decoder refuses) `picture` is
// untouched.
[[nodiscard]] CarrierError DecodeCarrierPixels(CarrierPicture& picture);

// The length of the file WriteCarrierPicture writes, when it is known in
// advance (0 otherwise: a PNG's depends on how well it compresses): room
// reserved before a file is rewritten in place.
[[nodiscard]] std::uint64_t CarrierPictureFileSize(const CarrierPicture& picture, CarrierFormat format);

// Writes a picture of `picture`'s size with the pixel buffer `pixels` in
// `format`. JPEG is written from `picture`'s own coefficients, never from
// `pixels`: a picture that was not a JPEG is refused (JpegFromPixels).
[[nodiscard]] bool WriteCarrierPicture(std::FILE* file, const CarrierPicture& picture, const std::uint8_t* pixels,
                                       CarrierFormat format, CarrierError* error = nullptr);

// The same into memory (`out` is replaced by the file's bytes), for a format
// whose length CarrierPictureFileSize cannot tell: it is then known before a
// file is touched. A format of known length is written straight into its file
// and refused here (WriteFailed).
[[nodiscard]] bool EncodeCarrierPicture(const CarrierPicture& picture, const std::uint8_t* pixels, CarrierFormat format,
                                        std::vector<std::uint8_t>& out, CarrierError* error = nullptr);

} // namespace quillmere
