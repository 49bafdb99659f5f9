#include "bench/detector/SrmFeatures.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace quillmere::detector {
namespace {

constexpr int kT = 2;
constexpr int kValues = 2 * kT + 1;
constexpr int kCodes = kValues * kValues * kValues * kValues;
constexpr int kTriples = kValues * kValues * kValues;
constexpr std::size_t kSingleClasses = 169;
constexpr std::size_t kMinMaxClasses = 325;
constexpr std::size_t kTripleClasses = 63;
// Every kernel reaches at most two pixels from its centre: all residual maps
// share the picture less a two-pixel border.
constexpr std::int32_t kMargin = 2;

struct Tap
{
    int dy;
    int dx;
    int weight;
};
using Kernel = std::vector<Tap>;

enum class Scan
{
    Rows,
    Columns,
    Both,
};

// One set of directions whose residuals a submodel takes singly (one
// member) or as their minimum and maximum, counted along `scan`.
struct Item
{
    std::vector<int> members;
    Scan scan;
};

struct Submodel
{
    bool single;
    std::vector<Item> items;
};

struct Family
{
    int centre;
    std::vector<double> steps;
    std::vector<Kernel> residuals;
    std::vector<Submodel> submodels;
};

Scan Swapped(Scan scan)
{
    return scan == Scan::Rows ? Scan::Columns : scan == Scan::Columns ? Scan::Rows : Scan::Both;
}

// The same submodel with rows and columns exchanged ("h" and "v" forms).
Submodel Transposed(Submodel submodel)
{
    for (Item& item : submodel.items) {
        item.scan = Swapped(item.scan);
    }
    return submodel;
}

Kernel Directional(const std::vector<std::pair<int, int>>& offsetsAndWeights, int dy, int dx)
{
    Kernel kernel;
    for (const auto& [k, weight] : offsetsAndWeights) {
        kernel.push_back({k * dy, k * dx, weight});
    }
    return kernel;
}

// Taps of a square kernel on one side of its centre row or column (the centre line included).
Kernel Half(const Kernel& square, int side)
{
    Kernel half;
    for (const Tap& tap : square) {
        const bool keep = side == 0 ? tap.dy <= 0 : side == 1 ? tap.dy >= 0 : side == 2 ? tap.dx <= 0 : tap.dx >= 0;
        if (keep) {
            half.push_back(tap);
        }
    }
    return half;
}

Kernel Square(const std::vector<std::vector<int>>& rows)
{
    Kernel kernel;
    const int radius = static_cast<int>(rows.size()) / 2;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x < static_cast<int>(rows.size()); ++x) {
            const int weight = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (weight != 0) {
                kernel.push_back({y - radius, x - radius, weight});
            }
        }
    }
    return kernel;
}

// First and third order: eight directions R L U D RU RD LU LD (0..7).
std::vector<Submodel> EightDirectionSubmodels()
{
    enum
    {
        R,
        L,
        U,
        D,
        RU,
        RD,
        LU,
        LD
    };
    const Submodel spamH{true, {{{R}, Scan::Rows}, {{U}, Scan::Columns}}};
    const Submodel minmax22H{false, {{{R, L}, Scan::Rows}, {{U, D}, Scan::Columns}}};
    const Submodel minmax34H{
        false,
        {{{R, L, U}, Scan::Rows}, {{R, L, D}, Scan::Rows}, {{U, D, R}, Scan::Columns}, {{U, D, L}, Scan::Columns}}};
    const Submodel minmax48H{false,
                             {{{R, L, U, LU}, Scan::Rows},
                              {{R, L, U, RU}, Scan::Rows},
                              {{R, L, D, LD}, Scan::Rows},
                              {{R, L, D, RD}, Scan::Rows},
                              {{U, D, R, RU}, Scan::Columns},
                              {{U, D, R, RD}, Scan::Columns},
                              {{U, D, L, LU}, Scan::Columns},
                              {{U, D, L, LD}, Scan::Columns}}};
    return {
        spamH,
        Transposed(spamH),
        minmax22H,
        Transposed(minmax22H),
        {false, {{{R, U}, Scan::Both}, {{R, D}, Scan::Both}, {{L, U}, Scan::Both}, {{L, D}, Scan::Both}}},
        minmax34H,
        Transposed(minmax34H),
        {false, {{{R, L, U, D}, Scan::Both}}},
        {false,
         {{{R, U, RU}, Scan::Both}, {{R, D, RD}, Scan::Both}, {{L, U, LU}, Scan::Both}, {{L, D, LD}, Scan::Both}}},
        minmax48H,
        Transposed(minmax48H),
        {false,
         {{{R, L, U, LU, RU}, Scan::Both},
          {{R, L, D, LD, RD}, Scan::Both},
          {{U, D, R, RU, RD}, Scan::Both},
          {{U, D, L, LU, LD}, Scan::Both}}},
    };
}

// Second order: horizontal, vertical and the two diagonals (0..3).
std::vector<Submodel> FourDirectionSubmodels()
{
    const Submodel spamH{true, {{{0}, Scan::Rows}, {{1}, Scan::Columns}}};
    const Submodel minmax24H{
        false, {{{0, 2}, Scan::Rows}, {{0, 3}, Scan::Rows}, {{1, 2}, Scan::Columns}, {{1, 3}, Scan::Columns}}};
    return {spamH,     Transposed(spamH),     {false, {{{0, 1}, Scan::Both}}}, {false, {{{0, 1, 2, 3}, Scan::Both}}},
            minmax24H, Transposed(minmax24H), {false, {{{2, 3}, Scan::Both}}}};
}

// The 3x3 and 5x5 kernels: edge halves U D L R (0..3), then the square (4).
std::vector<Submodel> EdgeSubmodels()
{
    const Submodel spamH{true, {{{0}, Scan::Rows}, {{2}, Scan::Columns}}};
    const Submodel minmax22H{false, {{{0, 1}, Scan::Rows}, {{2, 3}, Scan::Columns}}};
    return {{true, {{{4}, Scan::Both}}},
            spamH,
            Transposed(spamH),
            minmax22H,
            Transposed(minmax22H),
            {false, {{{0, 2}, Scan::Both}, {{0, 3}, Scan::Both}, {{1, 2}, Scan::Both}, {{1, 3}, Scan::Both}}},
            {false, {{{0, 1, 2, 3}, Scan::Both}}}};
}

const std::vector<Family>& Families()
{
    static const std::vector<Family> families = [] {
        const int eight[8][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const int four[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
        Family first{1, {1, 2}, {}, EightDirectionSubmodels()};
        Family third{3, {1, 1.5, 2}, {}, EightDirectionSubmodels()};
        for (const auto& d : eight) {
            first.residuals.push_back(Directional({{1, 1}, {0, -1}}, d[0], d[1]));
            third.residuals.push_back(Directional({{2, 1}, {1, -3}, {0, 3}, {-1, -1}}, d[0], d[1]));
        }
        Family second{2, {1, 1.5, 2}, {}, FourDirectionSubmodels()};
        for (const auto& d : four) {
            second.residuals.push_back(Directional({{-1, 1}, {0, -2}, {1, 1}}, d[0], d[1]));
        }
        const Kernel square3 = Square({{-1, 2, -1}, {2, -4, 2}, {-1, 2, -1}});
        const Kernel square5 =
            Square({{-1, 2, -2, 2, -1}, {2, -6, 8, -6, 2}, {-2, 8, -12, 8, -2}, {2, -6, 8, -6, 2}, {-1, 2, -2, 2, -1}});
        Family edge3{4, {1, 1.5, 2}, {}, EdgeSubmodels()};
        Family edge5{12, {1, 1.5, 2}, {}, EdgeSubmodels()};
        for (int side = 0; side < 4; ++side) {
            edge3.residuals.push_back(Half(square3, side));
            edge5.residuals.push_back(Half(square5, side));
        }
        edge3.residuals.push_back(square3);
        edge5.residuals.push_back(square5);
        return std::vector<Family>{first, second, third, edge3, edge5};
    }();
    return families;
}

int Encode(const int (&d)[4])
{
    return ((d[0] * kValues + d[1]) * kValues + d[2]) * kValues + d[3];
}

// Class of each row of four codes: its orbit under reversal (and under
// negation too when `withNegation`), numbered in order of the orbit's smallest code.
std::array<std::uint16_t, kCodes> MakeClasses(bool withNegation, std::size_t expected)
{
    std::array<int, kCodes> canonical{};
    for (int code = 0; code < kCodes; ++code) {
        int d[4];
        int rest = code;
        for (int k = 3; k >= 0; --k) {
            d[k] = rest % kValues;
            rest /= kValues;
        }
        const int reversed[4] = {d[3], d[2], d[1], d[0]};
        int smallest = std::min(code, Encode(reversed));
        if (withNegation) {
            const int negated[4] = {4 - d[0], 4 - d[1], 4 - d[2], 4 - d[3]};
            const int both[4] = {4 - d[3], 4 - d[2], 4 - d[1], 4 - d[0]};
            smallest = std::min({smallest, Encode(negated), Encode(both)});
        }
        canonical[static_cast<std::size_t>(code)] = smallest;
    }
    std::array<int, kCodes> number{};
    number.fill(-1);
    std::array<std::uint16_t, kCodes> out{};
    int next = 0;
    for (int code = 0; code < kCodes; ++code) {
        int& n = number[static_cast<std::size_t>(canonical[static_cast<std::size_t>(code)])];
        if (n < 0) {
            n = next++;
        }
        out[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(n);
    }
    assert(static_cast<std::size_t>(next) == expected);
    static_cast<void>(expected);
    return out;
}

const std::array<std::uint16_t, kCodes>& SingleClasses()
{
    static const auto classes = MakeClasses(true, kSingleClasses);
    return classes;
}

const std::array<std::uint16_t, kCodes>& MinMaxClasses()
{
    static const auto classes = MakeClasses(false, kMinMaxClasses);
    return classes;
}

// The picture's three channels and, when given, their change probabilities,
// as planes over the inner grid.
struct Planes
{
    std::int32_t width = 0; // of the inner grid
    std::int32_t height = 0;
    std::array<std::vector<std::int32_t>, 3> residual; // scratch, one per channel
    const CropImage* picture = nullptr;
    std::array<std::vector<float>, 3> probability;    // empty without probabilities
    std::array<std::vector<float>, 3> maxAlongRow;    // of four in a row, from each pixel
    std::array<std::vector<float>, 3> maxAlongColumn; // of four in a column
    std::vector<float> maxAcross;                     // of the three channels at a pixel

    [[nodiscard]] std::size_t Size() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

void ComputeResidual(const Planes& planes, const Kernel& kernel, int channel, std::vector<std::int32_t>& out)
{
    out.assign(planes.Size(), 0);
    const CropImage& picture = *planes.picture;
    for (std::int32_t y = 0; y < planes.height; ++y) {
        std::int32_t* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(planes.width);
        for (const Tap& tap : kernel) {
            const std::int32_t sy = y + kMargin + tap.dy;
            for (std::int32_t x = 0; x < planes.width; ++x) {
                row[x] += tap.weight * picture.At(x + kMargin + tap.dx, sy, channel);
            }
        }
    }
}

// Rounds residual / step (halves away from zero) and truncates to [-T, T],
// in integers: every step is a multiple of a half.
void Quantise(const std::vector<std::int32_t>& residual, double step, std::vector<std::uint8_t>& codes)
{
    static_assert(kT == 2, "the thresholds below are those of T = 2");
    codes.resize(residual.size());
    const std::int32_t twice = static_cast<std::int32_t>(std::lround(2 * step));
    const std::int32_t half = twice;        // 4 r >= 2 step  <=>  r / step >= 1/2
    const std::int32_t oneHalf = 3 * twice; // 4 r >= 6 step  <=>  r / step >= 3/2
    for (std::size_t i = 0; i < residual.size(); ++i) {
        const std::int32_t r = 4 * residual[i];
        codes[i] = static_cast<std::uint8_t>(kT + (r >= half) + (r >= oneHalf) - (r <= -half) - (r <= -oneHalf));
    }
}

// Adds the rows of four of one channel's codes along `scan`; `negate` counts
// each row as its negation. Unweighted counts are exact in floating point.
template <bool Weighted>
void CountRowsOf(const Planes& planes, int channel, const std::uint8_t* codes, Scan scan, bool negate,
                 double* histogram)
{
    const int flip = negate ? kCodes - 1 : 0;
    const int sign = negate ? -1 : 1;
    const std::size_t w = static_cast<std::size_t>(planes.width);
    std::array<std::uint32_t, kCodes> counts{};
    if (scan != Scan::Columns) {
        const auto& weights = planes.maxAlongRow[static_cast<std::size_t>(channel)];
        for (std::int32_t y = 0; y < planes.height; ++y) {
            const std::uint8_t* row = codes + static_cast<std::size_t>(y) * w;
            int code = (row[0] * kValues + row[1]) * kValues + row[2];
            for (std::size_t x = 0; x + 3 < w; ++x) {
                code = (code * kValues + row[x + 3]) % kCodes;
                if constexpr (Weighted) {
                    histogram[flip + sign * code] += static_cast<double>(weights[static_cast<std::size_t>(y) * w + x]);
                } else {
                    ++counts[static_cast<std::size_t>(code)];
                }
            }
        }
    }
    if (scan != Scan::Rows) {
        const auto& weights = planes.maxAlongColumn[static_cast<std::size_t>(channel)];
        for (std::int32_t y = 0; y + 3 < planes.height; ++y) {
            const std::uint8_t* a = codes + static_cast<std::size_t>(y) * w;
            for (std::size_t x = 0; x < w; ++x) {
                const int code = ((a[x] * kValues + a[x + w]) * kValues + a[x + 2 * w]) * kValues + a[x + 3 * w];
                if constexpr (Weighted) {
                    histogram[flip + sign * code] += static_cast<double>(weights[static_cast<std::size_t>(y) * w + x]);
                } else {
                    ++counts[static_cast<std::size_t>(code)];
                }
            }
        }
    }
    if constexpr (!Weighted) {
        for (int code = 0; code < kCodes; ++code) {
            histogram[flip + sign * code] += static_cast<double>(counts[static_cast<std::size_t>(code)]);
        }
    }
}

void CountRows(const Planes& planes, int channel, const std::vector<std::uint8_t>& codes, Scan scan, bool negate,
               std::vector<double>& histogram)
{
    if (planes.width < 4 || planes.height < 4) {
        return;
    }
    if (planes.probability[0].empty()) {
        CountRowsOf<false>(planes, channel, codes.data(), scan, negate, histogram.data());
    } else {
        CountRowsOf<true>(planes, channel, codes.data(), scan, negate, histogram.data());
    }
}

// A triple and its negation share a class, so a maximum's triples count as they are.
void CountTriples(const Planes& planes, const std::array<std::vector<std::uint8_t>, 3>& codes,
                  std::vector<double>& histogram)
{
    std::array<std::uint32_t, kTriples> counts{};
    const bool weighted = !planes.maxAcross.empty();
    for (std::size_t at = 0; at < planes.Size(); ++at) {
        const int code = (codes[0][at] * kValues + codes[1][at]) * kValues + codes[2][at];
        if (weighted) {
            histogram[static_cast<std::size_t>(std::min(code, kTriples - 1 - code))] +=
                static_cast<double>(planes.maxAcross[at]);
        } else {
            ++counts[static_cast<std::size_t>(code)];
        }
    }
    for (int code = 0; code < kTriples; ++code) {
        histogram[static_cast<std::size_t>(std::min(code, kTriples - 1 - code))] +=
            static_cast<double>(counts[static_cast<std::size_t>(code)]);
    }
}

void AppendFolded(const std::vector<double>& histogram, const std::uint16_t* classes, std::size_t classCount,
                  std::vector<double>& features)
{
    std::vector<double> folded(classCount, 0.0);
    double total = 0;
    for (std::size_t code = 0; code < histogram.size(); ++code) {
        folded[classes == nullptr ? code : classes[code]] += histogram[code];
        total += histogram[code];
    }
    for (const double v : folded) {
        features.push_back(total > 0 ? v / total : 0.0);
    }
}

void PrepareWeights(Planes& planes, const CropImage& picture, const std::vector<float>& probabilities)
{
    const std::size_t w = static_cast<std::size_t>(planes.width);
    for (int c = 0; c < 3; ++c) {
        auto& p = planes.probability[static_cast<std::size_t>(c)];
        p.resize(planes.Size());
        for (std::int32_t y = 0; y < planes.height; ++y) {
            for (std::int32_t x = 0; x < planes.width; ++x) {
                const std::size_t source =
                    (static_cast<std::size_t>(y + kMargin) * static_cast<std::size_t>(picture.width) +
                     static_cast<std::size_t>(x + kMargin)) *
                        3 +
                    static_cast<std::size_t>(c);
                p[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = probabilities[source];
            }
        }
        auto& row = planes.maxAlongRow[static_cast<std::size_t>(c)];
        auto& column = planes.maxAlongColumn[static_cast<std::size_t>(c)];
        row.assign(planes.Size(), 0.0f);
        column.assign(planes.Size(), 0.0f);
        for (std::size_t at = 0; at < planes.Size(); ++at) {
            const std::size_t x = at % w;
            const std::size_t y = at / w;
            float m = 0;
            for (std::size_t k = 0; k < 4 && x + k < w; ++k) {
                m = std::max(m, p[at + k]);
            }
            row[at] = m;
            m = 0;
            for (std::size_t k = 0; k < 4 && y + k < static_cast<std::size_t>(planes.height); ++k) {
                m = std::max(m, p[at + k * w]);
            }
            column[at] = m;
        }
    }
    planes.maxAcross.resize(planes.Size());
    for (std::size_t at = 0; at < planes.Size(); ++at) {
        planes.maxAcross[at] =
            std::max({planes.probability[0][at], planes.probability[1][at], planes.probability[2][at]});
    }
}

} // namespace

void AppendSrmFeatures(const CropImage& picture, const std::vector<float>* changeProbabilities,
                       std::vector<double>& spatial, std::vector<double>& colour)
{
    Planes planes;
    planes.picture = &picture;
    planes.width = std::max(0, picture.width - 2 * kMargin);
    planes.height = std::max(0, picture.height - 2 * kMargin);
    if (changeProbabilities != nullptr && planes.Size() > 0) {
        PrepareWeights(planes, picture, *changeProbabilities);
    }
    const auto& single = SingleClasses();
    const auto& minmax = MinMaxClasses();
    for (const Family& family : Families()) {
        // Each direction's residual per channel, once for every submodel and step.
        std::vector<std::array<std::vector<std::int32_t>, 3>> residuals(family.residuals.size());
        for (std::size_t r = 0; r < family.residuals.size(); ++r) {
            for (int c = 0; c < 3; ++c) {
                ComputeResidual(planes, family.residuals[r], c, residuals[r][static_cast<std::size_t>(c)]);
            }
        }
        // Per submodel and item, the single residual or the minimum and maximum maps.
        struct Combined
        {
            std::array<std::vector<std::int32_t>, 3> low;
            std::array<std::vector<std::int32_t>, 3> high;
        };
        std::vector<std::vector<Combined>> combined(family.submodels.size());
        for (std::size_t s = 0; s < family.submodels.size(); ++s) {
            for (const Item& item : family.submodels[s].items) {
                Combined maps;
                for (std::size_t c = 0; c < 3; ++c) {
                    maps.low[c] = residuals[static_cast<std::size_t>(item.members[0])][c];
                    maps.high[c] = maps.low[c];
                    for (std::size_t m = 1; m < item.members.size(); ++m) {
                        const auto& other = residuals[static_cast<std::size_t>(item.members[m])][c];
                        for (std::size_t at = 0; at < other.size(); ++at) {
                            maps.low[c][at] = std::min(maps.low[c][at], other[at]);
                            maps.high[c][at] = std::max(maps.high[c][at], other[at]);
                        }
                    }
                }
                combined[s].push_back(std::move(maps));
            }
        }
        for (const double step : family.steps) {
            const double q = step * family.centre;
            for (std::size_t s = 0; s < family.submodels.size(); ++s) {
                const Submodel& submodel = family.submodels[s];
                std::vector<double> rows(kCodes, 0.0);
                std::vector<double> triples(kTripleClasses, 0.0);
                for (std::size_t i = 0; i < submodel.items.size(); ++i) {
                    const Item& item = submodel.items[i];
                    for (const bool high : {false, true}) {
                        if (high && submodel.single) {
                            continue;
                        }
                        const auto& maps = high ? combined[s][i].high : combined[s][i].low;
                        std::array<std::vector<std::uint8_t>, 3> codes;
                        for (std::size_t c = 0; c < 3; ++c) {
                            Quantise(maps[c], q, codes[c]);
                            CountRows(planes, static_cast<int>(c), codes[c], item.scan, high, rows);
                        }
                        CountTriples(planes, codes, triples);
                    }
                }
                if (submodel.single) {
                    AppendFolded(rows, single.data(), kSingleClasses, spatial);
                } else {
                    AppendFolded(rows, minmax.data(), kMinMaxClasses, spatial);
                }
                AppendFolded(triples, nullptr, kTripleClasses, colour);
            }
        }
    }
}

} // namespace quillmere::detector
