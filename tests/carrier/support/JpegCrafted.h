#pragma once
// JPEG files a decoder takes but an encoder would never write, crafted from
// ordinary ones: scans dropped or reordered, tables redefined between scans,
// point transforms past what an encoder allows.

#include "carrier/picture/jpeg/JpegPicture.h"
#include "tests/carrier/support/BmpFixture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere::test {

// `file`'s coefficients written as a progressive JPEG with `scans` (a script
// the encoder takes).
[[nodiscard]] Bytes WithScans(const Bytes& file, const std::vector<JpegScan>& scans);

// A marker segment of a file: from its 0xFF to its end (for a scan, the end
// of its coded data).
struct JpegSegment
{
    std::size_t offset = 0;
    std::uint8_t marker = 0;
    std::size_t end = 0;
};
[[nodiscard]] std::vector<JpegSegment> Segments(const Bytes& file);

// The offsets of the scans' SOS segments, in file order.
[[nodiscard]] std::vector<JpegSegment> ScanSegments(const Bytes& file);

// `file` without the scans (SOS and coded data) whose only component has `id`.
[[nodiscard]] Bytes WithoutScansOf(const Bytes& file, std::uint8_t id);

// `file` with `segment` inserted just before its scan number `scan` (from 0).
[[nodiscard]] Bytes InsertBeforeScan(const Bytes& file, std::size_t scan, const Bytes& segment);

// `file` with scan `scan`'s successive approximation byte (Ah << 4 | Al) set.
[[nodiscard]] Bytes WithApproximation(const Bytes& file, std::size_t scan, std::uint8_t ahAl);

// A DQT segment defining 8-bit table `slot` as `natural` (natural order).
[[nodiscard]] Bytes DqtSegment(std::uint8_t slot, const std::array<std::uint16_t, 64>& natural);

// One scan of a script.
[[nodiscard]] JpegScan Scan(std::initializer_list<std::uint8_t> components, std::uint8_t ss, std::uint8_t se,
                            std::uint8_t ah = 0, std::uint8_t al = 0);

} // namespace quillmere::test
