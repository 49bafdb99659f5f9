#pragma once

#include "base/CarrierError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillmere::test {

using Bytes = std::vector<std::uint8_t>;

// What a generated BMP file says about itself. Defaults give a valid
// 16 x 16 24-bit file with a 40-byte header and zero pixels.
struct BmpParams
{
    std::int32_t width = 16;
    std::int32_t height = 16; // negative: top-down
    std::uint16_t bitCount = 24;
    std::uint32_t headerSize = 40; // 12 writes a core header (16-bit sizes, 3-byte colours)
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
    std::int32_t xPelsPerMeter = 2835;
    std::int32_t yPelsPerMeter = 2835;
    // Bit-field masks (red, green, blue): inside headers of 52 bytes and up,
    // else written after a 40-byte header when `compression` is 3.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    // Colour entries 0x00RRGGBB, written as blue, green, red (, reserved).
    std::vector<std::uint32_t> palette;
    // Default: right after the colour table. Bytes up to the offset (or the
    // header size) are padded with zeros unless it lies more than 64 KB on.
    std::optional<std::uint32_t> pixelOffset;
    // The stored rows exactly as they go into the file. Empty: zero bytes,
    // StoredRowBytes(width, bitCount) x |height| of them.
    Bytes pixelData;
};

// Stored length of one row, padding to 4 bytes included.
[[nodiscard]] std::size_t StoredRowBytes(std::int32_t width, std::uint16_t bitCount);

// The file bytes for `params`. No consistency checks: the parameters may describe a broken file.
[[nodiscard]] Bytes BuildBmp(const BmpParams& params);

// A deterministic unpadded bottom-up 24-bit pixel buffer (blue, green, red).
[[nodiscard]] Bytes PatternPixels(std::int32_t width, std::int32_t height, std::uint32_t seed = 1);

// A 24-bit file holding `pixels` (unpadded, bottom-up, width x height x 3 bytes).
[[nodiscard]] Bytes BuildBmp24(std::int32_t width, std::int32_t height, const Bytes& pixels);

// Little-endian field access for checking written headers.
[[nodiscard]] std::uint32_t ReadLe32(const Bytes& bytes, std::size_t offset);
[[nodiscard]] std::uint16_t ReadLe16(const Bytes& bytes, std::size_t offset);

} // namespace quillmere::test

namespace quillmere {

// Lets GoogleTest print error codes as their text.
inline void PrintTo(CarrierError error, std::ostream* os)
{
    *os << static_cast<int>(error) << " (" << CarrierErrorText(error) << ")";
}

} // namespace quillmere
