#include "stego/HillCost.h"

#include "stego/CostMap.h"
#include "stego/UsableMask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

namespace quillmere {

namespace {

constexpr std::ptrdiff_t kBandRows = 32;
// Reach of each filter on either side: high-pass, 3 x 3 average, 15 x 15 average.
constexpr std::ptrdiff_t kHighPass = 1;
constexpr std::ptrdiff_t kSmall = 1;
constexpr std::ptrdiff_t kLarge = 7;
// The reciprocal of a zero average, finite so that sums stay numbers: real
// reciprocals stay at or below 36 (the smallest non-zero average is 1/36), and
// any 15 x 15 window that holds this one averages above 2^14 / 225 > 72, past
// the wet threshold. Kept this small, every sum below is exact in doubles
// whatever its order (terms on a grid of 2^-33, totals below 2^22), so the
// costs are a function of the picture alone, as the format document states.
constexpr float kFlatReciprocal = 16384.0F;
constexpr double kWetThreshold = 64.0;

// Mirrors an index into [0, n), the edge sample repeated (…, 1, 0 | 0, 1, …).
std::ptrdiff_t Mirror(std::ptrdiff_t i, std::ptrdiff_t n)
{
    while (i < 0 || i >= n) {
        i = i < 0 ? -i - 1 : 2 * n - i - 1;
    }
    return i;
}

// The costs of one band of rows of one plane.
class CBandWorker
{
public:
    CBandWorker(const std::uint8_t* bytes, const PlaneLayout& layout)
        : m_bytes(bytes), m_width(static_cast<std::ptrdiff_t>(layout.width)),
          m_height(static_cast<std::ptrdiff_t>(layout.height)), m_channels(static_cast<std::ptrdiff_t>(layout.channels))
    {
        const auto rows = static_cast<std::size_t>(kBandRows + 2 * (kSmall + kLarge));
        const auto width = static_cast<std::size_t>(m_width);
        m_small.resize(rows * width);
        m_reciprocal.resize(rows * width);
        m_wide.resize(rows * width);
        m_line.resize(width + 2 * kLarge);
        m_second.resize(3 * width);
        m_cost.resize(static_cast<std::size_t>(kBandRows) * width);
    }

    // Costs of rows [y0, y1) of plane `channel`, row by row into Cost(y).
    void Run(std::ptrdiff_t channel, std::ptrdiff_t y0, std::ptrdiff_t y1)
    {
        // Rows each stage must cover so that the next finds every (mirrored) neighbour.
        const std::ptrdiff_t smallLo = std::max<std::ptrdiff_t>(0, y0 - kLarge - kSmall);
        const std::ptrdiff_t smallHi = std::min(m_height, y1 + kLarge + kSmall);
        const std::ptrdiff_t recipLo = std::max<std::ptrdiff_t>(0, y0 - kLarge);
        const std::ptrdiff_t recipHi = std::min(m_height, y1 + kLarge);
        for (std::ptrdiff_t y = smallLo; y < smallHi; ++y) {
            SmallRow(channel, y, Row(m_small, y - smallLo));
        }
        for (std::ptrdiff_t y = recipLo; y < recipHi; ++y) {
            const float* up = Row(m_small, Mirror(y - 1, m_height) - smallLo);
            const float* mid = Row(m_small, y - smallLo);
            const float* down = Row(m_small, Mirror(y + 1, m_height) - smallLo);
            float* out = Row(m_reciprocal, y - recipLo);
            for (std::ptrdiff_t x = 0; x < m_width; ++x) {
                // Sums of quarter-integers: exact in floats, so zero is exactly zero.
                const float sum = up[x] + mid[x] + down[x];
                out[x] = sum > 0 ? 9.0F / sum : kFlatReciprocal;
            }
            WideRow(out, Row(m_wide, y - recipLo));
        }
        // Running column sums in doubles, exact (see kFlatReciprocal).
        double* sums = m_line.data();
        std::fill(sums, sums + m_width, 0.0);
        for (std::ptrdiff_t d = -kLarge; d < kLarge; ++d) {
            AddRow(sums, Row(m_wide, Mirror(y0 + d, m_height) - recipLo), 1.0);
        }
        constexpr double kArea = double((2 * kLarge + 1) * (2 * kLarge + 1));
        for (std::ptrdiff_t y = y0; y < y1; ++y) {
            AddRow(sums, Row(m_wide, Mirror(y + kLarge, m_height) - recipLo), 1.0);
            float* out = Row(m_cost, y - y0);
            for (std::ptrdiff_t x = 0; x < m_width; ++x) {
                const double cost = sums[x] / kArea;
                out[x] = cost > kWetThreshold ? CCostMap::Wet() : static_cast<float>(cost);
            }
            AddRow(sums, Row(m_wide, Mirror(y - kLarge, m_height) - recipLo), -1.0);
        }
    }

    [[nodiscard]] const float* Cost(std::ptrdiff_t bandRow) const
    {
        return m_cost.data() + static_cast<std::size_t>(bandRow) * static_cast<std::size_t>(m_width);
    }

private:
    void AddRow(double* sums, const float* row, double sign) const
    {
        for (std::ptrdiff_t x = 0; x < m_width; ++x) {
            sums[x] += sign * row[x];
        }
    }

    float* Row(std::vector<float>& plane, std::ptrdiff_t row) const
    {
        return plane.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width);
    }

    int Pixel(std::ptrdiff_t channel, std::ptrdiff_t x, std::ptrdiff_t y) const
    {
        const std::ptrdiff_t at = (y * m_width + x) * m_channels + channel;
        return m_bytes[at];
    }

    // The horizontal second difference of row y into `out`.
    void Second(std::ptrdiff_t channel, std::ptrdiff_t y, int* out) const
    {
        const std::uint8_t* row = m_bytes + y * m_width * m_channels + channel;
        const std::ptrdiff_t step = m_channels;
        for (std::ptrdiff_t x = 1; x + 1 < m_width; ++x) {
            out[x] = row[(x - 1) * step] - 2 * row[x * step] + row[(x + 1) * step];
        }
        for (const std::ptrdiff_t x : {std::ptrdiff_t{0}, m_width - 1}) {
            out[x] = Pixel(channel, Mirror(x - 1, m_width), y) - 2 * Pixel(channel, x, y) +
                     Pixel(channel, Mirror(x + 1, m_width), y);
        }
    }

    // |residual| of row y summed over three columns: the kernel is the outer
    // product of (1, -2, 1) with itself, so it runs as two second differences.
    void SmallRow(std::ptrdiff_t channel, std::ptrdiff_t y, float* out)
    {
        const auto width = static_cast<std::size_t>(m_width);
        int* up = m_second.data();
        int* mid = up + width;
        int* down = mid + width;
        Second(channel, Mirror(y - kHighPass, m_height), up);
        Second(channel, y, mid);
        Second(channel, Mirror(y + kHighPass, m_height), down);
        float* residual = Row(m_reciprocal, 0); // free until the reciprocal stage
        for (std::size_t x = 0; x < width; ++x) {
            residual[x] = 0.25F * static_cast<float>(std::abs(up[x] - 2 * mid[x] + down[x]));
        }
        for (std::ptrdiff_t x = 1; x + 1 < m_width; ++x) {
            out[x] = residual[x - 1] + residual[x] + residual[x + 1];
        }
        for (const std::ptrdiff_t x : {std::ptrdiff_t{0}, m_width - 1}) {
            out[x] = residual[Mirror(x - 1, m_width)] + residual[x] + residual[Mirror(x + 1, m_width)];
        }
    }

    // A running sum of 15 along the row, in doubles: exact (see kFlatReciprocal).
    void WideRow(const float* in, float* out)
    {
        for (std::ptrdiff_t i = 0; i < m_width + 2 * kLarge; ++i) {
            m_line[static_cast<std::size_t>(i)] = in[Mirror(i - kLarge, m_width)];
        }
        double sum = 0;
        for (std::ptrdiff_t i = 0; i < 2 * kLarge; ++i) {
            sum += m_line[static_cast<std::size_t>(i)];
        }
        for (std::ptrdiff_t x = 0; x < m_width; ++x) {
            sum += m_line[static_cast<std::size_t>(x + 2 * kLarge)];
            out[x] = static_cast<float>(sum);
            sum -= m_line[static_cast<std::size_t>(x)];
        }
    }

    const std::uint8_t* m_bytes;
    std::ptrdiff_t m_width;
    std::ptrdiff_t m_height;
    std::ptrdiff_t m_channels;
    std::vector<float> m_small;      // |residual| summed over 3 columns
    std::vector<float> m_reciprocal; // 1 / average over 3 x 3 (its first row doubles as scratch before)
    std::vector<float> m_wide;       // reciprocals summed over 15 columns
    std::vector<double> m_line;      // a padded row, then the running column sums
    std::vector<int> m_second;
    std::vector<float> m_cost;
};

} // namespace

bool PlaneLayoutBytes(const PlaneLayout& layout, std::size_t& bytes)
{
    if (layout.width == 0 || layout.height == 0 || layout.channels == 0) {
        return false;
    }
    std::size_t row = 0;
    return !__builtin_mul_overflow(layout.width, layout.channels, &row) &&
           !__builtin_mul_overflow(row, layout.height, &bytes) && bytes <= static_cast<std::size_t>(PTRDIFF_MAX) / 2;
}

CHillCost::CHillCost(const std::uint8_t* bytes, const PlaneLayout& layout, const CUsableMask* usable, unsigned threads)
    : m_bytes(bytes), m_layout(layout), m_usable(usable), m_threads(std::max(1U, threads))
{}

bool CHillCost::Fill(CCostMap& map)
{
    std::size_t total = 0;
    if (!PlaneLayoutBytes(m_layout, total) || map.End() > total || (m_usable != nullptr && m_usable->Size() != total)) {
        return false;
    }
    if (map.Begin() >= map.End()) {
        return true;
    }
    const std::size_t rowBytes = m_layout.width * m_layout.channels;
    const auto firstRow = static_cast<std::ptrdiff_t>(map.Begin() / rowBytes);
    const auto endRow = static_cast<std::ptrdiff_t>((map.End() + rowBytes - 1) / rowBytes);
    const std::ptrdiff_t bands = (endRow - firstRow + kBandRows - 1) / kBandRows;

    std::atomic<std::ptrdiff_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        try {
            CBandWorker worker(m_bytes, m_layout);
            for (std::ptrdiff_t band = next++; band < bands && !failed; band = next++) {
                const std::ptrdiff_t y0 = firstRow + band * kBandRows;
                const std::ptrdiff_t y1 = std::min(endRow, y0 + kBandRows);
                for (std::size_t c = 0; c < m_layout.channels; ++c) {
                    worker.Run(static_cast<std::ptrdiff_t>(c), y0, y1);
                    for (std::ptrdiff_t y = y0; y < y1; ++y) {
                        const float* cost = worker.Cost(y - y0);
                        const std::size_t rowStart = static_cast<std::size_t>(y) * rowBytes + c;
                        for (std::size_t x = 0; x < m_layout.width; ++x) {
                            const std::size_t at = rowStart + x * m_layout.channels;
                            if (at >= map.Begin() && at < map.End() && (m_usable == nullptr || m_usable->Test(at))) {
                                map.Set(at, cost[x]);
                            }
                        }
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    const unsigned helpers = static_cast<unsigned>(std::min<std::ptrdiff_t>(m_threads, bands)) - 1;
    std::vector<std::thread> pool;
    try {
        for (unsigned i = 0; i < helpers; ++i) {
            pool.emplace_back(work);
        }
    } catch (const std::exception&) {
        // Fewer helpers only costs time: the calling thread does the rest.
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
    return !failed;
}

} // namespace quillmere
