#include "analysis/BitPlanes.h"

#include <cstddef>
#include <limits>
#include <new>

namespace quillmere {

bool AmplifyBitPlane(const PixelBuffer& pixels, unsigned plane, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (plane > 7 || pixels.data == nullptr || pixels.width == 0 || pixels.height == 0) {
        return false;
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(pixels.width) * 3;
    if (rowBytes > std::numeric_limits<std::size_t>::max() / pixels.height) {
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(rowBytes) * pixels.height;
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        // 0 - 1 wraps to 255: set bits become white without a branch.
        out[i] = static_cast<std::uint8_t>(0u - ((pixels.data[i] >> plane) & 1u));
    }
    return true;
}

} // namespace quillmere
