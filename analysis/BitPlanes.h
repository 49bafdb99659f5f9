#pragma once
// Room analysis: what an examiner finds: blind tests, the estimate of the used share, the verdict.

#include "analysis/BlindScan.h"

#include <cstdint>
#include <vector>

namespace quillmere {

// One bit plane of the colour bytes made visible: each byte becomes 255
// where its bit `plane` (0: the lowest) is set and 0 where it is clear, in
// the buffer's own layout. Written low bits look like even noise there,
// natural ones keep the picture's shapes. False for a plane above 7, an
// empty picture, a size past the address space or want of memory.
[[nodiscard]] bool AmplifyBitPlane(const PixelBuffer& pixels, unsigned plane, std::vector<std::uint8_t>& out);

} // namespace quillmere
