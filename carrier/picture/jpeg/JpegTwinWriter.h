#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/jpeg/JpegFileLayout.h"
#include "carrier/picture/jpeg/JpegPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// Writes `picture` into the file it was read from, `layout`: every piece of
// that file as it was, in its place, but the entropy-coded data of each
// scan, coded anew in the file's own way (its scans, restart interval, and
// its Huffman tables when they code every symbol, else tables optimised
// again, which then replace the file's DHT segments). Data after the end of
// the image stay; the offsets of a multi-picture index (APP2 "MPF") move by
// what the first picture's length changed. `stripLocation` removes the GPS
// directory from the Exif block (StripExifLocation). `twinned` is false
// (and `out` unset) when the file's structure is one the encoder cannot
// follow (tables changing between scans of a sequential file, a restart
// interval changing between scans, ...): the caller then writes a file of
// its own.
[[nodiscard]] CarrierError EncodeJpegTwin(const JpegPicture& picture, const JpegFileLayout& layout, bool stripLocation,
                                          std::vector<std::uint8_t>& out, bool& twinned) noexcept;

// Moves the picture offsets of a multi-picture index (an APP2 segment, its
// marker first, holding "MPF\0" and a TIFF structure): every picture after
// the first by `shift` bytes, and the first picture's size from `oldFirst`
// to `newFirst` where it was recorded as `oldFirst`. False when the segment
// is no such index or does not hold together (then it is unchanged).
[[nodiscard]] bool CorrectMpfOffsets(std::uint8_t* segment, std::size_t length, std::int64_t shift,
                                     std::uint32_t oldFirst, std::uint32_t newFirst);

} // namespace quillmere
