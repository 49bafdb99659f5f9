#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "carrier/picture/bmp/BmpHeader.h"

#include <cstdint>

namespace quillmere {

// Converts `rowCount` stored rows starting at row `firstRow` (counted from the
// first stored row) into unpadded 24-bit rows of `pixels`, which holds the
// whole picture. `source` points at the first of those rows; each is
// layout.sourceRowBytes long.
void ConvertBmpRows(const BmpLayout& layout, const BmpPalette& palette, const std::uint8_t* source,
                    std::uint32_t firstRow, std::uint32_t rowCount, std::uint8_t* pixels);

} // namespace quillmere
