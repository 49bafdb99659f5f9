#include "carrier/Compression.h"

#include "carrier/ItemHeader.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace quillmere {

std::size_t CompressionWorkBufferSize(std::size_t n)
{
    return static_cast<std::size_t>((static_cast<double>(n) + 12.0) * 1.001 + 1.0);
}

std::size_t CompressPart(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out)
{
    const std::size_t work = CompressionWorkBufferSize(n);
    out.assign(static_cast<std::size_t>(PaddedLength(work)), 0);
    if (n > std::numeric_limits<uLong>::max() || work > std::numeric_limits<uLongf>::max()) {
        return work;
    }
    uLongf length = static_cast<uLongf>(work);
    if (compress2(out.data(), &length, data, static_cast<uLong>(n), 9) != Z_OK) {
        std::memset(out.data(), 0, out.size());
        return work;
    }
    // The cipher pads with zero bytes; keep whatever zlib left beyond the stream out of it.
    std::memset(out.data() + length, 0, out.size() - length);
    return static_cast<std::size_t>(length);
}

bool DecompressExact(const std::uint8_t* data, std::size_t n, std::size_t expected, std::vector<std::uint8_t>& out)
{
    if (expected > MaxInflatedLength(n) || n > std::numeric_limits<uLong>::max() ||
        expected + 2 > std::numeric_limits<uLongf>::max()) {
        return false;
    }
    out.resize(expected + 2);
    uLongf length = static_cast<uLongf>(expected + 2);
    if (uncompress(out.data(), &length, data, static_cast<uLong>(n)) != Z_OK || length != expected) {
        return false;
    }
    out.resize(expected);
    return true;
}

} // namespace quillmere
