#include "carrier/picture/jpeg/JpegScanWork.h"

#include "carrier/picture/jpeg/JpegPicture.h"

#include <cstring>

namespace quillmere {

namespace {

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return b == 0 ? 0 : (a + b - 1) / b;
}

struct Maximum
{
    std::uint64_t h = 1;
    std::uint64_t v = 1;
};

Maximum MaximumSampling(const JpegFrameLayout& layout)
{
    Maximum max;
    for (std::size_t i = 0; i < layout.count && i < 4; ++i) {
        max.h = layout.hSampling[i] > max.h ? layout.hSampling[i] : max.h;
        max.v = layout.vSampling[i] > max.v ? layout.vSampling[i] : max.v;
    }
    return max;
}

// A component's own blocks: its samples rounded up to whole blocks.
std::uint64_t ComponentBlocks(const JpegFrameLayout& layout, std::size_t i, const Maximum& max)
{
    const std::uint64_t columns = CeilDiv(std::uint64_t{layout.width} * layout.hSampling[i], max.h);
    const std::uint64_t rows = CeilDiv(std::uint64_t{layout.height} * layout.vSampling[i], max.v);
    return CeilDiv(columns, 8) * CeilDiv(rows, 8);
}

// Blocks one scan covers: a single component's own blocks, or whole MCUs of
// every component it interleaves.
std::uint64_t ScanBlocks(const JpegFrameLayout& layout, const std::uint8_t* ids, std::size_t count)
{
    const Maximum max = MaximumSampling(layout);
    std::uint64_t perMcu = 0;
    std::size_t found = 0;
    std::size_t single = 0;
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t i = 0; i < layout.count && i < 4; ++i) {
            if (layout.ids[i] == ids[s]) {
                perMcu += std::uint64_t{layout.hSampling[i]} * layout.vSampling[i];
                single = i;
                ++found;
                break;
            }
        }
    }
    if (found == 0) {
        return 0;
    }
    if (count == 1) {
        return ComponentBlocks(layout, single, max);
    }
    return CeilDiv(layout.width, 8 * max.h) * CeilDiv(layout.height, 8 * max.v) * perMcu;
}

// The offset just past a scan's coded data: at the first marker that is
// neither a stuffed zero nor a restart marker.
std::size_t SkipCodedData(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    while (at < size) {
        const void* found = std::memchr(data + at, 0xFF, size - at);
        if (found == nullptr) {
            return size;
        }
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        if (at + 1 >= size) {
            return size;
        }
        const std::uint8_t next = data[at + 1];
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) {
            return at;
        }
        at += 2;
    }
    return size;
}

} // namespace

std::uint64_t JpegFrameBlocks(const JpegFrameLayout& layout)
{
    const Maximum max = MaximumSampling(layout);
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < layout.count && i < 4; ++i) {
        blocks += ComponentBlocks(layout, i, max);
    }
    return blocks;
}

std::uint64_t JpegScanBudget(const JpegFrameLayout& layout)
{
    // Sides below 2^16 and at most 4 components: no overflow.
    const std::uint64_t passes = JpegFrameBlocks(layout) * JPEG_MAX_SCAN_PASSES;
    return passes > JPEG_MIN_SCAN_WORK_BLOCKS ? passes : JPEG_MIN_SCAN_WORK_BLOCKS;
}

std::uint64_t JpegScanVisits(const std::uint8_t* data, std::size_t size, const JpegFrameLayout& layout,
                             std::uint64_t budget)
{
    std::uint64_t visits = 0;
    std::size_t at = 2; // past SOI
    while (at + 1 < size && visits <= budget) {
        if (data[at] != 0xFF) {
            break;
        }
        while (at + 1 < size && data[at + 1] == 0xFF) {
            ++at; // fill bytes before a marker
        }
        if (at + 1 >= size) {
            break;
        }
        const std::uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xD9) {
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue; // no length
        }
        if (at + 2 > size) {
            break;
        }
        const std::size_t length = std::size_t{data[at]} << 8 | data[at + 1];
        if (length < 2 || length > size - at) {
            break;
        }
        if (marker == 0xDA) {
            const std::size_t count = length >= 3 ? data[at + 2] : 0;
            if (count == 0 || count > 4 || 3 + 2 * count > length) {
                break;
            }
            std::uint8_t ids[4] = {};
            for (std::size_t s = 0; s < count; ++s) {
                ids[s] = data[at + 3 + 2 * s];
            }
            visits += ScanBlocks(layout, ids, count);
            at = SkipCodedData(data, size, at + length);
        } else {
            at += length;
        }
    }
    return visits;
}

} // namespace quillmere
