#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "carrier/picture/jpeg/JpegPicture.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The orientation an Exif block (an APP1 payload starting "Exif\0\0") gives
// its picture, 1 to 8; none when the block has no valid orientation tag.
// Only IFD0 is read, in either byte order, every offset checked against the
// block: a directory cut short or declaring more entries than fit, or a tag
// other than one SHORT value, gives none.
[[nodiscard]] std::optional<std::uint16_t> ExifOrientation(const std::vector<std::uint8_t>& app1);

// The orientation `picture`'s markers give: that of the first Exif block
// with a valid orientation tag; none when no block has one (as stored).
[[nodiscard]] std::optional<std::uint16_t> TaggedOrientation(const JpegPicture& picture);

// An APP1 payload holding an Exif block with the orientation tag alone.
[[nodiscard]] std::vector<std::uint8_t> MinimalExifBlock(std::uint16_t orientation);

// Whether an Exif block (an APP1 payload) records where its picture was
// taken: IFD0 points to a GPS directory.
[[nodiscard]] bool ExifRecordsLocation(const std::vector<std::uint8_t>& app1);

// Whether any of `picture`'s Exif blocks records where it was taken.
[[nodiscard]] bool JpegRecordsLocation(const JpegPicture& picture);

// Removes the location from an Exif block (APP1 payload) in place: the GPS
// pointer leaves IFD0 (the entries after it and the next-IFD link move up
// one entry, the freed entry is zeroed) and the GPS directory's bytes, with
// the values it points to, are zeroed. Nothing else moves, so every other
// offset in the block stays valid. False when the block has no location or
// its directories do not hold together (then it is unchanged).
[[nodiscard]] bool StripExifLocation(std::vector<std::uint8_t>& app1);

} // namespace quillmere
