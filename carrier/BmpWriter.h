#pragma once

#include "carrier/BmpReader.h"

#include <cstdint>
#include <cstdio>

namespace quillmere {

// Writes an uncompressed bottom-up 24-bit BMP: the 14-byte file header, a
// 40-byte info header (size, resolutions and colours-important from `info`)
// and the rows of `pixels` (width x 3 bytes each, no padding) padded with
// zero bytes to a multiple of 4. False if any write fails or the sizes do
// not fit the format's 32-bit fields.
[[nodiscard]] bool WriteBmp24(std::FILE* file, const BmpImage& info, const std::uint8_t* pixels);

} // namespace quillmere
