#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/PictureLimits.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmere {

// Everything the pixel conversion needs, taken from a file's headers that
// passed the acceptance test. All offsets and lengths are checked against the
// file size already.
struct BmpLayout
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrImportant = 0; // the file's own value
    std::uint32_t pixelSize = 0;    // width x height x 3 of the 24-bit result
    std::uint64_t pixelOffset = 0;  // file offset of the first stored row
    std::uint64_t sourceRowBytes = 0;
    std::uint64_t tableOffset = 0;     // file offset of the colour table
    std::uint32_t tableEntries = 0;    // entries worth reading: at most 2^bitCount
    std::uint32_t tableEntryBytes = 4; // 3 after a core header
};

// The largest picture (PictureLimits.h) saved as a 24-bit file always fits
// the format's 32-bit size fields: a row of w >= 16 pixels takes at most
// 3w + 3 <= 3.1875w bytes, so the file is at most 54 + 3.1875 x 2^28 bytes,
// about 856 MB.
static_assert(MIN_PICTURE_SIDE >= 16, "the bound below counts on rows of at least 16 pixels");
static_assert(54 + (MAX_PICTURE_PIXELS * 51 + 15) / 16 <= 0xFFFFFFFFu, "a 24-bit file of the largest picture fits");

// Headers, bit-field masks and the part of the colour table that can be
// indexed always lie within this many bytes of the file's start.
constexpr std::size_t kBmpMaxHeadBytes = 14 + 124 + 256 * 4;

// Checks the headers in `head` (the first `headSize` bytes of a file of
// `fileSize` bytes; headSize >= min(fileSize, kBmpMaxHeadBytes)) and fills
// `layout`. No allocation; sizes are decided here, before any is made.
[[nodiscard]] CarrierError ParseBmpLayout(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                                          BmpLayout& layout);

// Colour table as blue, green, red triples; entries the file does not give
// stay black, so any 8-bit index is safe to look up.
using BmpPalette = std::array<std::uint8_t, 256 * 3>;

// Fills `palette` from the colour table inside `head` (checked by ParseBmpLayout).
void ReadBmpPalette(const std::uint8_t* head, const BmpLayout& layout, BmpPalette& palette);

} // namespace quillmere
