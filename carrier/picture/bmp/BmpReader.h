#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillmere {

// What a BMP written back as BMP keeps of the file it was read from, so that
// saving it changes no byte but the pixels' own. A 24- or 32-bit file is
// rebuilt around the pixels: every byte before the rows (both headers
// whatever their version, colour-space fields, a profile or gap placed
// there), each row's padding bytes as they were, a 32-bit pixel's fourth
// byte, and every byte after the rows (a profile placed there, trailing
// data). A file of 1, 4, 8 or 16 bits is kept whole and written as it was
// while its pixels are those it gives; changed pixels go out as a 24-bit
// file of the writer's own. Empty for a picture of another format, and where
// the bytes before or after the rows exceed BMP_MAX_KEPT_BYTES.
struct BmpCoverFile
{
    std::uint16_t bitCount = 0;      // 0: nothing kept
    std::uint64_t rowBytes = 0;      // stored row length, padding included
    std::vector<std::uint8_t> head;  // 24 and 32 bits: the bytes before the rows
    std::vector<std::uint8_t> extra; // 24 and 32 bits: each row's padding, or each pixel's fourth byte, in file order
    std::vector<std::uint8_t> tail;  // 24 and 32 bits: the bytes after the rows
    std::vector<std::uint8_t> whole; // 1, 4, 8 and 16 bits: the file
};

// The bytes a BMP may have before or after its rows that BmpCoverFile keeps:
// far more than any profile and header.
constexpr std::uint64_t BMP_MAX_KEPT_BYTES = std::uint64_t{16} << 20;

// A BMP picture as the carrier holds it: 24 bits per pixel, rows bottom-up,
// each row width x 3 bytes (blue, green, red) with no padding, plus what
// saving needs from the original file.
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
    BmpCoverFile cover; // BMP only
};

// Parses a whole BMP file held in memory (keeping what a save needs of it,
// BmpCoverFile, unless told not to). On failure `image` is untouched.
[[nodiscard]] CarrierError ReadBmp(const std::uint8_t* data, std::size_t size, BmpImage& image, bool keepCover = true);

// Reads an opened regular file and parses it. On failure `image` is untouched.
[[nodiscard]] CarrierError ReadBmpFile(CInputFile& file, BmpImage& image);

// Opens the file at `path` (regular files only) and reads it as above.
[[nodiscard]] CarrierError ReadBmpFile(const std::string& path, BmpImage& image);

} // namespace quillmere
