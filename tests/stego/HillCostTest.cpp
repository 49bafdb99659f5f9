#include "stego/HillCost.h"
#include "stego/CostMap.h"
#include "stego/UsableMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace quillmere {
namespace {

using Plane = std::vector<std::vector<double>>; // [y][x]

std::ptrdiff_t Mirror(std::ptrdiff_t i, std::ptrdiff_t n)
{
    while (i < 0 || i >= n) {
        i = i < 0 ? -i - 1 : 2 * n - i - 1;
    }
    return i;
}

// Straight 2-D filtering with the plane mirrored at its edges, as the method is written down.
Plane Filter(const Plane& in, const std::vector<std::vector<double>>& kernel)
{
    const auto h = static_cast<std::ptrdiff_t>(in.size());
    const auto w = static_cast<std::ptrdiff_t>(in[0].size());
    const auto r = static_cast<std::ptrdiff_t>(kernel.size() / 2);
    Plane out(in.size(), std::vector<double>(in[0].size()));
    for (std::ptrdiff_t y = 0; y < h; ++y) {
        for (std::ptrdiff_t x = 0; x < w; ++x) {
            double sum = 0;
            for (std::ptrdiff_t dy = -r; dy <= r; ++dy) {
                for (std::ptrdiff_t dx = -r; dx <= r; ++dx) {
                    sum += kernel[static_cast<std::size_t>(dy + r)][static_cast<std::size_t>(dx + r)] *
                           in[static_cast<std::size_t>(Mirror(y + dy, h))][static_cast<std::size_t>(Mirror(x + dx, w))];
                }
            }
            out[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = sum;
        }
    }
    return out;
}

std::vector<std::vector<double>> Average(std::size_t side)
{
    return std::vector<std::vector<double>>(side, std::vector<double>(side, 1.0 / double(side * side)));
}

// The costs of one plane; infinity where the reciprocal of a zero average reaches.
Plane ReferenceCosts(const Plane& pixels)
{
    const std::vector<std::vector<double>> highPass = {{-0.25, 0.5, -0.25}, {0.5, -1.0, 0.5}, {-0.25, 0.5, -0.25}};
    Plane residual = Filter(pixels, highPass);
    for (auto& row : residual) {
        for (double& v : row) {
            v = std::fabs(v);
        }
    }
    Plane reciprocal = Filter(residual, Average(3));
    for (auto& row : reciprocal) {
        for (double& v : row) {
            v = v < 1e-9 ? std::numeric_limits<double>::infinity() : 1.0 / v;
        }
    }
    return Filter(reciprocal, Average(15));
}

struct Picture
{
    PlaneLayout layout;
    std::vector<std::uint8_t> bytes;
};

// Noise over a slope, with an optional flat square (all channels 200).
Picture Noisy(std::size_t width, std::size_t height, bool flatSquare)
{
    Picture picture;
    picture.layout = {width, height, 3};
    std::mt19937 rng(static_cast<unsigned>(width * height));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                const bool flat = flatSquare && x >= 20 && x < 26 && y >= 30 && y < 36;
                picture.bytes.push_back(
                    static_cast<std::uint8_t>(flat ? 200 : (x * 2 + y + c * 40 + rng() % 23) % 256));
            }
        }
    }
    return picture;
}

Plane PlaneOf(const Picture& picture, std::size_t channel)
{
    const PlaneLayout& layout = picture.layout;
    Plane plane(layout.height, std::vector<double>(layout.width));
    for (std::size_t y = 0; y < layout.height; ++y) {
        for (std::size_t x = 0; x < layout.width; ++x) {
            plane[y][x] = picture.bytes[(y * layout.width + x) * 3 + channel];
        }
    }
    return plane;
}

class HillCostTest : public ::testing::TestWithParam<bool>
{};

INSTANTIATE_TEST_SUITE_P(FlatSquare, HillCostTest, ::testing::Bool());

// Tall enough for several bands of rows; a map over part of the buffer gets the same costs.
TEST_P(HillCostTest, MatchesTheFiltersWrittenOut)
{
    const Picture picture = Noisy(41, 75, GetParam());
    const std::size_t size = picture.bytes.size();
    CHillCost hill(picture.bytes.data(), picture.layout, nullptr, 2);
    CCostMap whole;
    ASSERT_TRUE(whole.Reset(0, size));
    ASSERT_TRUE(hill.Fill(whole));
    CCostMap part;
    ASSERT_TRUE(part.Reset(size / 3 + 1, 2 * size / 3));
    ASSERT_TRUE(hill.Fill(part));

    std::size_t wet = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const Plane expected = ReferenceCosts(PlaneOf(picture, c));
        for (std::size_t y = 0; y < picture.layout.height; ++y) {
            for (std::size_t x = 0; x < picture.layout.width; ++x) {
                const std::size_t at = (y * picture.layout.width + x) * 3 + c;
                const double want = expected[y][x];
                const float got = whole.Get(at);
                if (std::isinf(want)) {
                    ASSERT_TRUE(std::isinf(got)) << x << "," << y << " channel " << c;
                    ++wet;
                } else {
                    // Costs are kept to 8 significant bits.
                    ASSERT_NEAR(got, want, want / 128) << x << "," << y << " channel " << c;
                }
                if (at >= part.Begin() && at < part.End()) {
                    ASSERT_EQ(part.Get(at), got);
                }
            }
        }
    }
    // In the 6 x 6 flat square the residual vanishes on 4 x 4 pixels and its 3 x 3 average on 2 x 2;
    // the 15 x 15 average wets 7 more on each side, and nothing else.
    EXPECT_EQ(wet, GetParam() ? 3U * (2 + 14) * (2 + 14) : 0U);
}

// The costs bit for bit as the format document computes them: exact sums,
// rounded to single precision after the reciprocal, the 15 columns and the
// average, then to 8 significant bits; wet where a flat position is in reach.
// Maps that start at other rows (and so other bands) get the same costs.
TEST(HillCostTest, CostsAreTheDocumentedArithmetic)
{
    const Picture picture = Noisy(37, 70, true);
    const auto w = static_cast<std::ptrdiff_t>(picture.layout.width);
    const auto h = static_cast<std::ptrdiff_t>(picture.layout.height);
    const std::size_t size = picture.bytes.size();
    CCostMap expected;
    ASSERT_TRUE(expected.Reset(0, size));
    for (std::size_t c = 0; c < 3; ++c) {
        const Plane p = PlaneOf(picture, c);
        const auto at = [&](const Plane& plane, std::ptrdiff_t x, std::ptrdiff_t y) {
            return plane[static_cast<std::size_t>(Mirror(y, h))][static_cast<std::size_t>(Mirror(x, w))];
        };
        Plane residual = p;
        Plane reciprocal = p;
        Plane columns = p;
        for (std::ptrdiff_t y = 0; y < h; ++y) {
            for (std::ptrdiff_t x = 0; x < w; ++x) {
                double d = 0;
                for (std::ptrdiff_t dy = -1; dy <= 1; ++dy) {
                    for (std::ptrdiff_t dx = -1; dx <= 1; ++dx) {
                        d += double((dx == 0 ? -2 : 1) * (dy == 0 ? -2 : 1)) * at(p, x + dx, y + dy);
                    }
                }
                residual[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = std::fabs(d) / 4;
            }
        }
        for (std::ptrdiff_t y = 0; y < h; ++y) {
            for (std::ptrdiff_t x = 0; x < w; ++x) {
                double sum = 0;
                for (std::ptrdiff_t dy = -1; dy <= 1; ++dy) {
                    for (std::ptrdiff_t dx = -1; dx <= 1; ++dx) {
                        sum += at(residual, x + dx, y + dy);
                    }
                }
                reciprocal[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                    sum > 0 ? double(9.0F / static_cast<float>(sum)) : 16384.0;
            }
        }
        for (std::ptrdiff_t y = 0; y < h; ++y) {
            for (std::ptrdiff_t x = 0; x < w; ++x) {
                double sum = 0;
                for (std::ptrdiff_t dx = -7; dx <= 7; ++dx) {
                    sum += at(reciprocal, x + dx, y);
                }
                columns[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = double(static_cast<float>(sum));
            }
        }
        for (std::ptrdiff_t y = 0; y < h; ++y) {
            for (std::ptrdiff_t x = 0; x < w; ++x) {
                double sum = 0;
                for (std::ptrdiff_t dy = -7; dy <= 7; ++dy) {
                    sum += at(columns, x, y + dy);
                }
                const double cost = sum / 225;
                expected.Set(static_cast<std::size_t>(y * w + x) * 3 + c,
                             cost > 64 ? CCostMap::Wet() : static_cast<float>(cost));
            }
        }
    }
    CHillCost hill(picture.bytes.data(), picture.layout, nullptr, 2);
    for (const std::size_t begin : {std::size_t{0}, size / 5, size / 2 + 7}) {
        CCostMap map;
        ASSERT_TRUE(map.Reset(begin, size));
        ASSERT_TRUE(hill.Fill(map));
        for (std::size_t i = begin; i < size; ++i) {
            ASSERT_EQ(map.Get(i), expected.Get(i)) << "offset " << i << " from " << begin;
        }
    }
}

TEST(HillCostTest, BusyAreasCostLessThanSmoothOnes)
{
    // Left half noise, right half a gentle slope with a little noise.
    Picture picture;
    picture.layout = {64, 32, 3};
    std::mt19937 rng(1);
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 64; ++x) {
            for (int c = 0; c < 3; ++c) {
                picture.bytes.push_back(static_cast<std::uint8_t>(x < 32 ? rng() % 256 : 100 + x / 4 + rng() % 2));
            }
        }
    }
    CHillCost hill(picture.bytes.data(), picture.layout, nullptr, 1);
    CCostMap map;
    ASSERT_TRUE(map.Reset(0, picture.bytes.size()));
    ASSERT_TRUE(hill.Fill(map));
    const auto at = [](std::size_t x, std::size_t y) { return (y * 64 + x) * 3 + 1; };
    EXPECT_LT(map.Get(at(8, 16)) * 20, map.Get(at(56, 16)));
}

TEST(HillCostTest, FlatPicturesAndExcludedBytesAreWet)
{
    Picture flat;
    flat.layout = {20, 20, 3};
    flat.bytes.assign(20 * 20 * 3, 77);
    CHillCost flatHill(flat.bytes.data(), flat.layout, nullptr, 2);
    CCostMap map;
    ASSERT_TRUE(map.Reset(0, flat.bytes.size()));
    ASSERT_TRUE(flatHill.Fill(map));
    for (std::size_t i = 0; i < flat.bytes.size(); ++i) {
        ASSERT_TRUE(std::isinf(map.Get(i))) << i;
    }

    const Picture noisy = Noisy(30, 30, false);
    CUsableMask mask;
    ASSERT_TRUE(mask.Reset(noisy.bytes.size(), true));
    for (std::size_t i = 0; i < 90; ++i) {
        mask.Set(i, false); // the bottom row's pixels, as if transparent
    }
    CHillCost hill(noisy.bytes.data(), noisy.layout, &mask, 2);
    ASSERT_TRUE(map.Reset(0, noisy.bytes.size()));
    ASSERT_TRUE(hill.Fill(map));
    for (std::size_t i = 0; i < noisy.bytes.size(); ++i) {
        EXPECT_EQ(std::isinf(map.Get(i)), i < 90) << i;
    }
}

TEST(HillCostTest, RefusesAMapBeyondTheLayout)
{
    const Picture picture = Noisy(16, 16, false);
    CHillCost hill(picture.bytes.data(), picture.layout, nullptr, 1);
    CCostMap map;
    ASSERT_TRUE(map.Reset(0, picture.bytes.size() + 1));
    EXPECT_FALSE(hill.Fill(map));
}

} // namespace
} // namespace quillmere
