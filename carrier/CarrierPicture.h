#pragma once

#include "carrier/BmpReader.h"
#include "carrier/CarrierError.h"
#include "carrier/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace quillmere {

// The file formats a carrier picture is read from and written in. This file
// is the one place that knows them: loading recognises the format by the
// file's first bytes, and saving writes the format its caller chose. Every
// format gives the same pixel buffer (rows bottom row first, each pixel blue,
// green, red, no padding), so the hidden data does not depend on it.
enum class CarrierFormat
{
    Bmp, // read in 1, 4, 8, 16, 24 and 32 bits per pixel, written as uncompressed 24-bit BMP
};

// A carrier picture as read: its pixels in the buffer layout, its size and
// what writing it back in its own format keeps from the file.
struct CarrierPicture
{
    CarrierFormat format = CarrierFormat::Bmp; // what the file was
    BmpImage image;
};

// Reads a whole picture file held in memory. On failure `picture` is untouched.
[[nodiscard]] CarrierError ReadCarrierPicture(const std::uint8_t* data, std::size_t size, CarrierPicture& picture);

// The same from an opened regular file, judged by its headers before anything
// in proportion to its size is read or allocated.
[[nodiscard]] CarrierError ReadCarrierPicture(CInputFile& file, CarrierPicture& picture);

// The length of the file WriteCarrierPicture writes, when it is known in
// advance (0 otherwise): room reserved before a file is rewritten in place.
[[nodiscard]] std::uint64_t CarrierPictureFileSize(const CarrierPicture& picture, CarrierFormat format);

// Writes a picture of `picture`'s size with the pixel buffer `pixels` in `format`.
[[nodiscard]] bool WriteCarrierPicture(std::FILE* file, const CarrierPicture& picture, const std::uint8_t* pixels,
                                       CarrierFormat format, CarrierError* error = nullptr);

} // namespace quillmere
