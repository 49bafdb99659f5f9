#pragma once
// Room carrier: CCarrier and its operations over the rooms below it.

#include "base/CarrierError.h"
#include "carrier/picture/CarrierPicture.h"
#include "carrier/protection/stealth/StealthItem.h"
#include "carrier/protection/stealth/StealthPicture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

// Whether a picture file about to replace another, `size` bytes in `format`,
// holds the stealth payload it was written with: read as a loader reads it
// (a JPEG's coefficients, or a PNG's or BMP's pixels), the payload opened
// under `password` and its items compared with `items`, every field and
// byte. StealthNotReadBack when the file does not read, the payload does not
// open or its items differ; OutOfMemory when it cannot be tried.
[[nodiscard]] CarrierError CheckStealthReadBack(const std::uint8_t* file, std::size_t size, CarrierFormat format,
                                                std::string_view password, const StealthSettings& settings,
                                                const std::vector<const StealthItem*>& items);

} // namespace quillmere
