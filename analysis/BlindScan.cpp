#include "analysis/BlindScan.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

namespace quillmere {

namespace {

// Below this many bytes a second thread costs more than it saves.
constexpr std::uint64_t kThreadedBytes = 1u << 20;

// The piece each byte offset falls in: piece s holds [Bound(s), Bound(s + 1)).
class CSegmentBounds
{
public:
    explicit CSegmentBounds(std::uint64_t size) : m_nSize(size) {}
    [[nodiscard]] std::uint64_t Bound(int s) const
    {
        return m_nSize * static_cast<std::uint64_t>(s) / ANALYSIS_SEGMENTS;
    }
    [[nodiscard]] int SegmentOf(std::uint64_t offset) const
    {
        int s = static_cast<int>(offset * ANALYSIS_SEGMENTS / m_nSize);
        // The division may land one piece off where sizes do not divide evenly.
        while (s > 0 && offset < Bound(s)) {
            --s;
        }
        while (s + 1 < ANALYSIS_SEGMENTS && offset >= Bound(s + 1)) {
            ++s;
        }
        return s;
    }

private:
    std::uint64_t m_nSize;
};

// One row split into its channels (and the row after it, whose pixels lie
// above in the picture): the pair loops then run over plain arrays, which
// the compiler turns into vector code.
class CChannelRows
{
public:
    explicit CChannelRows(std::uint32_t width) : m_nWidth(width), m_bytes(static_cast<std::size_t>(width) * 6) {}

    // Row `row` as the current one; its successor (when there is one) as the next.
    void Load(const PixelBuffer& pixels, std::uint32_t row)
    {
        if (m_nRow != kNone && row == m_nRow + 1) {
            std::swap(m_nCurrent, m_nNext);
        } else {
            Split(pixels, row, m_nCurrent);
        }
        m_nRow = row;
        if (row + 1 < pixels.height) {
            Split(pixels, row + 1, m_nNext);
        }
    }
    [[nodiscard]] const std::uint8_t* Current(int channel) const { return Plane(m_nCurrent, channel); }
    [[nodiscard]] const std::uint8_t* Next(int channel) const { return Plane(m_nNext, channel); }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    [[nodiscard]] const std::uint8_t* Plane(int half, int channel) const
    {
        return m_bytes.data() + (static_cast<std::size_t>(half) * 3 + static_cast<std::size_t>(channel)) * m_nWidth;
    }
    void Split(const PixelBuffer& pixels, std::uint32_t row, int half)
    {
        const std::uint8_t* source = pixels.data + static_cast<std::size_t>(row) * m_nWidth * 3;
        std::uint8_t* out = m_bytes.data() + static_cast<std::size_t>(half) * 3 * m_nWidth;
        for (std::size_t x = 0; x < m_nWidth; ++x) {
            out[x] = source[3 * x];
            out[m_nWidth + x] = source[3 * x + 1];
            out[2 * static_cast<std::size_t>(m_nWidth) + x] = source[3 * x + 2];
        }
    }

    std::size_t m_nWidth;
    std::vector<std::uint8_t> m_bytes; // two rows of three planes
    std::uint32_t m_nRow = kNone;
    int m_nCurrent = 0;
    int m_nNext = 1;
};

// Sample-pair counts of n pairs (u[i] >> Shift, v[i] >> Shift), as
// SamplePairCounts::Add counts them, in byte-wide steps that vectorise.
template <unsigned Shift>
void AddPairs(const std::uint8_t* u, const std::uint8_t* v, std::size_t n, SamplePairCounts& counts)
{
    std::uint32_t z = 0;
    std::uint32_t x = 0;
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<std::uint8_t>(u[i] >> Shift);
        const auto b = static_cast<std::uint8_t>(v[i] >> Shift);
        const std::uint8_t equal = a == b;
        const std::uint8_t less = a < b;
        const std::uint8_t odd = b & 1u;
        // In x: unequal, and b even exactly when a < b.
        const auto inX = static_cast<std::uint8_t>((equal ^ 1u) & (odd ^ less));
        const auto near = static_cast<std::uint8_t>((a ^ b) < 2u);
        z += equal;
        x += inX;
        w += static_cast<std::uint8_t>((equal ^ 1u) & (inX ^ 1u) & near);
    }
    counts.pairs += n;
    counts.z += z;
    counts.x += x;
    counts.y += n - z - x;
    counts.w += w;
}

void AddPairs(const std::uint8_t* u, const std::uint8_t* v, std::size_t n, unsigned plane, SamplePairCounts& counts)
{
    if (plane == 0) {
        AddPairs<0>(u, v, n, counts);
    } else {
        AddPairs<1>(u, v, n, counts);
    }
}

// Counts pixels [x0, x1) of the current row, all in piece `counts`.
void ScanRun(const PixelBuffer& pixels, const CChannelRows& rows, std::uint32_t row, std::uint32_t x0, std::uint32_t x1,
             SegmentCounts& counts)
{
    const std::uint32_t width = pixels.width;
    const std::size_t n = x1 - x0;
    // Pairs side by side begin at every pixel but the row's last.
    const std::size_t right = std::min(x1, width - 1) > x0 ? std::min(x1, width - 1) - x0 : 0;
    for (int c = 0; c < ANALYSIS_CHANNELS; ++c) {
        const std::uint8_t* a = rows.Current(c) + x0;
        for (std::size_t i = 0; i < n; ++i) {
            ++counts.histogram[c][a[i]];
        }
        for (unsigned plane = 0; plane < ANALYSIS_PLANES; ++plane) {
            AddPairs(a, a + 1, right, plane, counts.pairs[c][plane]);
            if (row + 1 < pixels.height) {
                AddPairs(a, rows.Next(c) + x0, n, plane, counts.pairs[c][plane]);
            }
            if (c + 1 < ANALYSIS_CHANNELS) {
                AddPairs(a, rows.Current(c + 1) + x0, n, plane, counts.channelPairs[plane]);
            }
            RsCounts groups;
            const std::uint8_t* q = rows.Current(c);
            for (std::uint32_t x = (x0 + 3u) & ~3u; x < x1 && x + 3 < width; x += 4) {
                groups.Add(q[x] >> plane, q[x + 1] >> plane, q[x + 2] >> plane, q[x + 3] >> plane);
            }
            counts.groups[c][plane] += groups;
        }
        if (row % 2 == 0 && row + 1 < pixels.height) {
            const std::uint8_t* q = rows.Current(c);
            const std::uint8_t* above = rows.Next(c);
            for (std::uint32_t x = (x0 + 1u) & ~1u; x < x1 && x + 1 < width; x += 2) {
                ++counts.halved[c][(q[x] + q[x + 1] + above[x] + above[x + 1]) >> 2];
            }
        }
    }
}

// A pixel, with the pairs and the group it begins, belongs to the piece its first byte lies in.
void ScanRows(const PixelBuffer& pixels, std::uint32_t firstRow, std::uint32_t endRow, const CSegmentBounds& bounds,
              CChannelRows& rows, std::vector<SegmentCounts>& segments)
{
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(pixels.width) * 3;
    for (std::uint32_t row = firstRow; row < endRow; ++row) {
        rows.Load(pixels, row);
        const std::uint64_t rowStart = row * rowBytes;
        std::uint32_t x = 0;
        while (x < pixels.width) {
            const int s = bounds.SegmentOf(rowStart + 3u * x);
            // The first pixel that starts in a later piece ends the run.
            std::uint32_t end = pixels.width;
            if (s + 1 < ANALYSIS_SEGMENTS) {
                const std::uint64_t next = bounds.Bound(s + 1);
                const std::uint64_t firstAfter = (next - rowStart + 2) / 3;
                end = static_cast<std::uint32_t>(std::min<std::uint64_t>(pixels.width, firstAfter));
            }
            ScanRun(pixels, rows, row, x, end, segments[static_cast<std::size_t>(s)]);
            x = end;
        }
    }
}

} // namespace

SegmentCounts& SegmentCounts::operator+=(const SegmentCounts& other)
{
    for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
        channelPairs[plane] += other.channelPairs[plane];
    }
    for (int c = 0; c < ANALYSIS_CHANNELS; ++c) {
        for (int plane = 0; plane < ANALYSIS_PLANES; ++plane) {
            pairs[c][plane] += other.pairs[c][plane];
            groups[c][plane] += other.groups[c][plane];
        }
        for (int v = 0; v < 256; ++v) {
            histogram[c][v] += other.histogram[c][v];
            halved[c][v] += other.halved[c][v];
        }
    }
    return *this;
}

bool ScanPixelBuffer(const PixelBuffer& pixels, std::vector<SegmentCounts>& segments)
{
    if (pixels.data == nullptr || pixels.width == 0 || pixels.height == 0) {
        return false;
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(pixels.width) * 3;
    if (rowBytes > std::numeric_limits<std::uint64_t>::max() / pixels.height ||
        rowBytes * pixels.height > std::numeric_limits<std::size_t>::max()) {
        return false;
    }
    const std::uint64_t size = rowBytes * pixels.height;
    const CSegmentBounds bounds(size);
    try {
        segments.assign(ANALYSIS_SEGMENTS, SegmentCounts{});
        CChannelRows lowerRows(pixels.width);
        if (size < kThreadedBytes || pixels.height < 2) {
            ScanRows(pixels, 0, pixels.height, bounds, lowerRows, segments);
            return true;
        }
        const std::uint32_t half = pixels.height / 2;
        std::vector<SegmentCounts> upper(ANALYSIS_SEGMENTS);
        CChannelRows upperRows(pixels.width);
        bool threaded = true;
        std::thread worker;
        try {
            worker = std::thread([&] { ScanRows(pixels, half, pixels.height, bounds, upperRows, upper); });
        } catch (const std::exception&) {
            threaded = false; // no thread to be had: the same work on this one
        }
        ScanRows(pixels, 0, half, bounds, lowerRows, segments);
        if (threaded) {
            worker.join();
        } else {
            ScanRows(pixels, half, pixels.height, bounds, upperRows, upper);
        }
        for (int s = 0; s < ANALYSIS_SEGMENTS; ++s) {
            segments[static_cast<std::size_t>(s)] += upper[static_cast<std::size_t>(s)];
        }
        return true;
    } catch (const std::bad_alloc&) {
        segments.clear();
        return false;
    }
}

} // namespace quillmere
