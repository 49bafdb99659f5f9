#include "carrier/picture/jpeg/JpegQuality.h"

#include <cstdint>
#include <limits>

namespace quillmere {

namespace {

// The JPEG standard's example luminance table (natural order), which
// quality settings scale.
constexpr std::uint16_t kLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55, //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62, //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92, //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

std::uint32_t Scaled(std::uint16_t base, int quality)
{
    const long scale = quality < 50 ? 5000L / quality : 200L - 2L * quality;
    long value = (static_cast<long>(base) * scale + 50) / 100;
    if (value < 1) {
        value = 1;
    }
    if (value > 255) {
        value = 255;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

int EstimateJpegQuality(const JpegPicture& picture)
{
    if (picture.components.empty()) {
        return 0;
    }
    const std::uint8_t index = picture.components.front().quantTable;
    if (index >= 4 || !picture.quantTablePresent[index]) {
        return 0;
    }
    const auto& table = picture.quantTables[index];
    int best = 0;
    std::uint64_t bestDistance = std::numeric_limits<std::uint64_t>::max();
    for (int quality = 1; quality <= 100; ++quality) {
        std::uint64_t distance = 0;
        for (std::size_t k = 0; k < 64; ++k) {
            const std::uint32_t expected = Scaled(kLuminance[k], quality);
            distance += table[k] > expected ? table[k] - expected : expected - table[k];
        }
        // Ties go to the higher quality: tables clipped at 1 match several.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

} // namespace quillmere
