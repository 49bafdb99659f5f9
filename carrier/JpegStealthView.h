#pragma once
// Room carrier: CCarrier and its operations over the rooms below it.

#include "carrier/picture/jpeg/JpegPicture.h"
#include "carrier/protection/stealth/StealthCoefficients.h"

#include <cstdint>
#include <vector>

namespace quillmere {

// A JPEG's coefficients in one run, every component's blocks after the
// previous one's: what the stealth payload is hidden in and read from.
// False when they do not fit in memory.
[[nodiscard]] bool GatherJpegCoefficients(const JpegPicture& picture, std::vector<std::int16_t>& values);

// The stealth view of `values` as gathered from `picture` (the planes, their
// tables and freely writable frequencies); empty when out of memory.
[[nodiscard]] StealthCoefficientView JpegCoefficientView(const JpegPicture& picture,
                                                         const std::vector<std::int16_t>& values);

} // namespace quillmere
