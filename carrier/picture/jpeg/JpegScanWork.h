#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmere {

// A frame's size and components, as its header gives them.
struct JpegFrameLayout
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t count = 0; // components, at most 4
    std::array<std::uint8_t, 4> ids{};
    std::array<std::uint8_t, 4> hSampling{};
    std::array<std::uint8_t, 4> vSampling{};
};

// The blocks a frame holds, all components together.
[[nodiscard]] std::uint64_t JpegFrameBlocks(const JpegFrameLayout& layout);

// The block visits a decoder of the file makes, over every scan's header
// (SOS) to the end of the image: one per block of its components a scan
// covers. Walks the markers and skips each scan's coded data without
// decoding it; stops early, with a sum past `budget`, once it is past.
// Damaged marker structure ends the walk there: the decoder refuses it anyway.
[[nodiscard]] std::uint64_t JpegScanVisits(const std::uint8_t* data, std::size_t size, const JpegFrameLayout& layout,
                                           std::uint64_t budget);

// The visits a file of this layout may need: JPEG_MAX_SCAN_PASSES times its
// blocks, never less than JPEG_MIN_SCAN_WORK_BLOCKS.
[[nodiscard]] std::uint64_t JpegScanBudget(const JpegFrameLayout& layout);

} // namespace quillmere
