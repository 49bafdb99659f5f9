#include "carrier/picture/jpeg/JpegCoefficientCheck.h"

#include <array>
#include <cstdint>

namespace quillmere {

namespace {

// Position k of a scan's band (zigzag order) in a block's natural order.
constexpr std::uint8_t kNaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// In 16-bit lanes, so that the check runs as wide as the machine allows:
// a value v is in range when (v - low) as unsigned is at most `span`.
struct Rule
{
    std::array<std::uint16_t, 64> mask{}; // bits that must be clear (all of them where nothing was coded)
    std::array<std::uint16_t, 64> low{};
    std::array<std::uint16_t, 64> span{};
};

Rule RuleFor(const JpegPicture& picture, std::size_t component)
{
    Rule rule;
    rule.low.fill(static_cast<std::uint16_t>(-1023));
    rule.span.fill(2046);
    rule.low[0] = static_cast<std::uint16_t>(-1024);
    rule.span[0] = 2047;
    if (!picture.progressive) {
        return rule;
    }
    std::array<int, 64> lastAl;
    lastAl.fill(-1);
    for (const JpegScan& scan : picture.scans) {
        bool inScan = false;
        for (std::size_t i = 0; i < scan.componentCount && i < scan.components.size(); ++i) {
            inScan = inScan || scan.components[i] == component;
        }
        for (unsigned k = scan.ss; inScan && k <= scan.se && k < 64; ++k) {
            const int at = kNaturalOrder[k];
            if (lastAl[at] < 0 || scan.al < lastAl[at]) {
                lastAl[at] = scan.al;
            }
        }
    }
    for (std::size_t k = 0; k < 64; ++k) {
        // A point transform past 13 bits leaves nothing of a coefficient in range.
        rule.mask[k] = lastAl[k] < 0 ? std::uint16_t{0xFFFF}
                                     : static_cast<std::uint16_t>((1U << (lastAl[k] < 14 ? lastAl[k] : 14)) - 1);
    }
    return rule;
}

} // namespace

std::uint64_t FreelyWritableFrequencies(const JpegPicture& picture, std::size_t component)
{
    const Rule rule = RuleFor(picture, component);
    std::uint64_t frequencies = 0;
    for (std::size_t k = 1; k < 64; ++k) {
        if (rule.mask[k] == 0) {
            frequencies |= std::uint64_t{1} << k;
        }
    }
    return frequencies;
}

JpegAcCount CountJpegAc(const JpegPicture& picture)
{
    JpegAcCount count;
    for (std::size_t c = 0; c < picture.components.size(); ++c) {
        const JpegComponent& component = picture.components[c];
        std::uint64_t frequencies = FreelyWritableFrequencies(picture, c);
        std::uint64_t perBlock = 0;
        for (; frequencies != 0; frequencies &= frequencies - 1) {
            ++perBlock;
        }
        count.writable += perBlock * component.widthInBlocks * component.heightInBlocks;
        for (std::uint32_t row = 0; row < component.heightInBlocks && row < component.rows.size(); ++row) {
            const std::int16_t* block = component.Block(row, 0);
            for (std::uint32_t column = 0; column < component.widthInBlocks; ++column, block += 64) {
                for (std::size_t k = 1; k < 64; ++k) {
                    count.nonZero += block[k] != 0 ? 1 : 0;
                }
            }
        }
    }
    return count;
}

bool CoefficientsWritable(const JpegPicture& picture)
{
    for (std::size_t c = 0; c < picture.components.size(); ++c) {
        const JpegComponent& component = picture.components[c];
        const Rule rule = RuleFor(picture, c);
        std::array<std::uint16_t, 64> bad{};
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            const std::int16_t* block = component.Block(row, 0);
            for (std::uint32_t column = 0; column < component.widthInBlocks; ++column, block += 64) {
                for (std::size_t k = 0; k < 64; ++k) {
                    const auto v = static_cast<std::uint16_t>(block[k]);
                    const auto offset = static_cast<std::uint16_t>(v - rule.low[k]);
                    bad[k] |= static_cast<std::uint16_t>((v & rule.mask[k]) | (offset > rule.span[k] ? 1U : 0U));
                }
            }
        }
        for (const std::uint16_t b : bad) {
            if (b != 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace quillmere
