#pragma once
// Room analysis: what an examiner finds: blind tests, the estimate of the used share, the verdict.

#include "analysis/RsGroups.h"
#include "analysis/SamplePairs.h"

#include <cstdint>
#include <vector>

namespace quillmere {

// The blind tests look at the buffer in embedding order (bottom row first,
// blue, green, red) cut into this many equal pieces: the prefixes 1 … 100 %.
constexpr int ANALYSIS_SEGMENTS = 100;
constexpr int ANALYSIS_CHANNELS = 3; // blue, green, red: buffer byte i is channel i % 3
constexpr int ANALYSIS_PLANES = 2;   // the lowest bit, and the second (value >> 1)

// A picture's colour bytes as the carrier holds them: rows without padding,
// bottom row first, three bytes a pixel.
struct PixelBuffer
{
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What one piece of the buffer contributes to every test. A pixel belongs
// to the piece its first byte lies in, and so do the pairs and the group it
// begins: pairs are neighbours of one channel, side by side and one above
// the other (the one above may lie in a later piece), groups four side by
// side starting at every fourth pixel of a row.
struct SegmentCounts
{
    SamplePairCounts pairs[ANALYSIS_CHANNELS][ANALYSIS_PLANES];
    RsCounts groups[ANALYSIS_CHANNELS][ANALYSIS_PLANES];
    // Blue with green and green with red of one pixel: where neighbouring
    // pixels have little in common (fine, sharp patterns), a pixel's channels
    // still do.
    SamplePairCounts channelPairs[ANALYSIS_PLANES];
    std::uint64_t histogram[ANALYSIS_CHANNELS][256] = {};
    // The picture halved in each direction: each 2 × 2 block whose bottom
    // left pixel starts at an even row and column, averaged (rounded down).
    // Calibrates the histogram's centre of mass; a block belongs with its
    // first pixel.
    std::uint64_t halved[ANALYSIS_CHANNELS][256] = {};

    SegmentCounts& operator+=(const SegmentCounts& other);
};

// One pass over the buffer (on two threads when it is large and a second
// thread can be had). `segments` receives ANALYSIS_SEGMENTS entries. False,
// with nothing counted, for an empty picture or for sizes whose buffer
// would not fit the address space.
[[nodiscard]] bool ScanPixelBuffer(const PixelBuffer& pixels, std::vector<SegmentCounts>& segments);

} // namespace quillmere
