// Signatures of the picture formats users are likely to try. Every test needs
// its bytes to be present, so a short file never reads past its end.
#include "carrier/picture/PictureFormat.h"

#include <cstring>

namespace quillmere {

namespace {

bool StartsWith(const std::uint8_t* data, std::size_t size, std::size_t offset, const char* magic, std::size_t length)
{
    return size >= offset && size - offset >= length && std::memcmp(data + offset, magic, length) == 0;
}

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

enum class BrandKind
{
    None,
    Heif,
    Avif,
};

BrandKind Brand(const std::uint8_t* brand)
{
    static const char* const kAvif[] = {"avif", "avis"};
    static const char* const kHeif[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1"};
    for (const char* name : kAvif) {
        if (std::memcmp(brand, name, 4) == 0) {
            return BrandKind::Avif;
        }
    }
    for (const char* name : kHeif) {
        if (std::memcmp(brand, name, 4) == 0) {
            return BrandKind::Heif;
        }
    }
    return BrandKind::None;
}

// An ISO base media file starts with an "ftyp" box: size, "ftyp", the major
// brand, a minor version, then compatible brands up to the box's end. HEIF
// files often carry the generic "mif1" as major brand and say "avif" or
// "heic" among the compatible ones, so all are looked at; AVIF wins.
PictureFormat SniffIsoMedia(const std::uint8_t* data, std::size_t size)
{
    if (!StartsWith(data, size, 4, "ftyp", 4) || size < 12) {
        return PictureFormat::Unknown;
    }
    const std::uint32_t boxSize = BigEndian32(data);
    const std::size_t end = boxSize < size ? boxSize : size;
    BrandKind found = Brand(data + 8);
    for (std::size_t offset = 16; offset + 4 <= end && found != BrandKind::Avif; offset += 4) {
        const BrandKind kind = Brand(data + offset);
        if (kind != BrandKind::None) {
            found = kind;
        }
    }
    switch (found) {
    case BrandKind::Avif:
        return PictureFormat::Avif;
    case BrandKind::Heif:
        return PictureFormat::Heif;
    case BrandKind::None:
        break;
    }
    return PictureFormat::Unknown; // a video or another ISO media file
}

} // namespace

PictureFormat SniffPictureFormat(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr) {
        return PictureFormat::Unknown;
    }
    if (StartsWith(data, size, 0, "\x89PNG\r\n\x1A\n", 8)) {
        return PictureFormat::Png;
    }
    if (StartsWith(data, size, 0, "BM", 2)) {
        return PictureFormat::Bmp;
    }
    if (StartsWith(data, size, 0, "\xFF\xD8\xFF", 3)) {
        return PictureFormat::Jpeg;
    }
    if (StartsWith(data, size, 0, "GIF87a", 6) || StartsWith(data, size, 0, "GIF89a", 6)) {
        return PictureFormat::Gif;
    }
    if (StartsWith(data, size, 0, "RIFF", 4) && StartsWith(data, size, 8, "WEBP", 4)) {
        return PictureFormat::WebP;
    }
    // Classic and BigTIFF, either byte order.
    if (StartsWith(data, size, 0, "II*\0", 4) || StartsWith(data, size, 0, "MM\0*", 4) ||
        StartsWith(data, size, 0, "II+\0", 4) || StartsWith(data, size, 0, "MM\0+", 4)) {
        return PictureFormat::Tiff;
    }
    // A bare JPEG XL code stream, or its container's signature box.
    if (StartsWith(data, size, 0, "\xFF\x0A", 2) || StartsWith(data, size, 0, "\0\0\0\x0CJXL \r\n\x87\n", 12)) {
        return PictureFormat::JpegXl;
    }
    // A JPEG 2000 file's signature box, or a bare code stream (SOC then SIZ).
    if (StartsWith(data, size, 0, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(data, size, 0, "\xFF\x4F\xFF\x51", 4)) {
        return PictureFormat::Jpeg2000;
    }
    if (StartsWith(data, size, 0, "qoif", 4)) {
        return PictureFormat::Qoi;
    }
    return SniffIsoMedia(data, size);
}

CarrierError CarrierFormatError(PictureFormat format)
{
    const bool loadable = format == PictureFormat::Bmp || format == PictureFormat::Png ||
                          format == PictureFormat::Jpeg || format == PictureFormat::Unknown;
    return loadable ? CarrierError::None : CarrierError::UnsupportedFormat;
}

const char* PictureFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Unknown:
        break;
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::WebP:
        return "WebP";
    case PictureFormat::Tiff:
        return "TIFF";
    case PictureFormat::Heif:
        return "HEIF";
    case PictureFormat::Avif:
        return "AVIF";
    case PictureFormat::JpegXl:
        return "JPEG XL";
    case PictureFormat::Jpeg2000:
        return "JPEG 2000";
    case PictureFormat::Qoi:
        return "QOI";
    }
    return "unknown";
}

} // namespace quillmere
