#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/bmp/BmpReader.h"

#include <cstdint>
#include <cstdio>

namespace quillmere {

// Bytes of an uncompressed bottom-up 24-bit BMP of width x height pixels:
// 54 bytes of headers and the rows, each padded to a multiple of 4. 0 for a
// picture without area.
[[nodiscard]] std::uint64_t Bmp24FileSize(std::int32_t width, std::int32_t height);

// Writes an uncompressed bottom-up 24-bit BMP: the 14-byte file header, a
// 40-byte info header (size, resolutions and colours-important from `info`)
// and the rows of `pixels` (width x 3 bytes each, no padding) padded with
// zero bytes to a multiple of 4. WriteFailed when an argument is missing or a
// write fails, TooLarge when the sizes do not fit the format's 32-bit fields,
// OutOfMemory when the staging area for padded rows cannot be had (nothing is
// written then).
[[nodiscard]] bool WriteBmp24(std::FILE* file, const BmpImage& info, const std::uint8_t* pixels,
                              CarrierError* error = nullptr);

} // namespace quillmere
