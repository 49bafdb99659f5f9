#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quillmere {

// A BMP picture as the carrier holds it: 24 bits per pixel, rows bottom-up,
// each row width x 3 bytes (blue, green, red) with no padding, plus what
// saving needs from the original header.
struct BmpImage
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t fileBitCount = 0; // bits per pixel of the file as loaded
    std::int32_t xPelsPerMeter = 0; // copied from the file
    std::int32_t yPelsPerMeter = 0; // copied from the file
    std::uint32_t clrImportant = 0; // the file's value for a 24-bit file, else 0
    std::uint32_t pixelSize = 0;    // width x height x 3
    std::unique_ptr<std::uint8_t[]> pixels;
};

// Parses a whole BMP file held in memory. On failure `image` is untouched.
[[nodiscard]] CarrierError ReadBmp(const std::uint8_t* data, std::size_t size, BmpImage& image);

// Reads an opened regular file and parses it. On failure `image` is untouched.
[[nodiscard]] CarrierError ReadBmpFile(CInputFile& file, BmpImage& image);

// Opens the file at `path` (regular files only) and reads it as above.
[[nodiscard]] CarrierError ReadBmpFile(const std::string& path, BmpImage& image);

} // namespace quillmere
