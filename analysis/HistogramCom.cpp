#include "analysis/HistogramCom.h"

#include <array>
#include <cmath>

namespace quillmere {

namespace {

constexpr int kValues = 256;
constexpr int kFrequencies = kValues / 2; // 1 … 128: the rest mirror them

struct CTwiddles
{
    std::array<double, kValues> cosine{};
    std::array<double, kValues> sine{};
    CTwiddles()
    {
        const double step = 2.0 * std::acos(-1.0) / kValues;
        for (int i = 0; i < kValues; ++i) {
            cosine[static_cast<std::size_t>(i)] = std::cos(step * i);
            sine[static_cast<std::size_t>(i)] = std::sin(step * i);
        }
    }
};

} // namespace

double HistogramCentreOfMass(const std::uint64_t (&histogram)[256])
{
    static const CTwiddles twiddles;
    double weighted = 0.0;
    double total = 0.0;
    for (int k = 1; k <= kFrequencies; ++k) {
        double re = 0.0;
        double im = 0.0;
        // The index k·v wraps round the table: the transform is periodic in 256.
        for (int v = 0; v < kValues; ++v) {
            const auto at = static_cast<std::size_t>((k * v) & (kValues - 1));
            const auto count = static_cast<double>(histogram[v]);
            re += count * twiddles.cosine[at];
            im -= count * twiddles.sine[at];
        }
        const double magnitude = std::hypot(re, im);
        weighted += k * magnitude;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

double CalibratedCentreOfMass(const std::uint64_t (&histogram)[256], const std::uint64_t (&halved)[256])
{
    const double picture = HistogramCentreOfMass(histogram);
    const double calibration = HistogramCentreOfMass(halved);
    if (picture <= 0.0 || calibration <= 0.0) {
        return 1.0;
    }
    return picture / calibration;
}

} // namespace quillmere
