#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"

#include <cstddef>
#include <cstdint>

namespace quillmere {

// What a file's first bytes say it is. Only BMP, PNG and JPEG can carry
// hidden items; the others are recognised so that a refusal can say why.
enum class PictureFormat
{
    Unknown,
    Bmp,
    Png,
    Jpeg,
    // Recognised, never loaded.
    Gif,
    WebP,
    Tiff,
    Heif, // HEIC and other ISO base media files with an image brand
    Avif,
    JpegXl,
    Jpeg2000,
    Qoi,
};

// Bytes SniffPictureFormat looks at; fewer are fine (a short file is just
// less likely to be recognised).
constexpr std::size_t PICTURE_SNIFF_BYTES = 64;

// Decides from the signature alone, never from a file name.
[[nodiscard]] PictureFormat SniffPictureFormat(const std::uint8_t* data, std::size_t size);

// UnsupportedFormat for a recognised format that cannot be a carrier; None
// for BMP, PNG and JPEG, and for Unknown: a file of no known kind is left to the
// BMP reader, which refuses it with its own reason.
[[nodiscard]] CarrierError CarrierFormatError(PictureFormat format);

// A short English name ("JPEG", "PNG", ...) for messages; "unknown" for Unknown.
[[nodiscard]] const char* PictureFormatName(PictureFormat format);

} // namespace quillmere
