#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/bmp/BmpHeader.h"
#include "carrier/picture/bmp/BmpReader.h"

#include <cstdint>
#include <cstdio>

namespace quillmere {

// Reading: whether a file of `fileSize` bytes laid out as `layout` is kept
// (BmpCoverFile), and how: `cover` gets its depth and row length, and room
// for the row extras; the caller fills head, tail or whole. False (and
// `cover` empty) where it is not kept. OutOfMemory when the room cannot be had.
[[nodiscard]] CarrierError PlanBmpCover(const BmpLayout& layout, std::uint64_t fileSize, BmpCoverFile& cover,
                                        bool& kept);

// Appends the padding and fourth bytes of `rowCount` stored rows at `rows`
// (each cover.rowBytes long) to a 24- or 32-bit cover's extras.
void KeepBmpRowExtras(const BmpLayout& layout, const std::uint8_t* rows, std::uint32_t rowCount, BmpCoverFile& cover);

// Whether writing `image` with `pixels` as BMP gives its cover's file back
// around them (rather than a 24-bit file of the writer's own).
[[nodiscard]] bool BmpKeepsCover(const BmpImage& image, const std::uint8_t* pixels);

// The length of the BMP WriteBmp writes, when known in advance (0 for a
// whole cover, whose pixels decide).
[[nodiscard]] std::uint64_t BmpFileSize(const BmpImage& image);

// Writes `image` with `pixels` as BMP: its cover's file where BmpKeepsCover,
// else WriteBmp24.
[[nodiscard]] bool WriteBmp(std::FILE* file, const BmpImage& image, const std::uint8_t* pixels,
                            CarrierError* error = nullptr);

} // namespace quillmere
