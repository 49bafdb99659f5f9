#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "carrier/picture/jpeg/JpegPicture.h"

namespace quillmere {

// Whether every coefficient is one an encoder writes back as it is: within
// the coding's range (DC from -1024 to 1023, AC from -1023 to 1023) and, in a
// progressive picture, at a position some scan of its component carried,
// with no bits below the last point transform there. Damaged coded data can
// put a coefficient outside its scan's band without the library noticing;
// such a picture would not come back the same from a re-save.
[[nodiscard]] bool CoefficientsWritable(const JpegPicture& picture);

// The AC frequencies (bit k for natural position k, 1 to 63) of a component
// whose every value in the coded range is written back as it is: all of them
// in a sequential picture; in a progressive one, those some scan of the
// component carried down to the last bit (point transform 0). A ±1 change
// anywhere else could not be saved.
[[nodiscard]] std::uint64_t FreelyWritableFrequencies(const JpegPicture& picture, std::size_t component);

// AC coefficients over every component: those at a freely writable frequency
// and the non-zero ones (wherever they are). Counted where the coefficients
// lie, without a copy: a large picture's coefficients take gigabytes.
struct JpegAcCount
{
    std::uint64_t writable = 0;
    std::uint64_t nonZero = 0;
};
[[nodiscard]] JpegAcCount CountJpegAc(const JpegPicture& picture);

} // namespace quillmere
