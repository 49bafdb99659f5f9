#include "crypto/AesTables.h"

namespace quillmere {
namespace {

constexpr std::uint8_t Times2(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0x00));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0) {
            product ^= a;
        }
        a = Times2(a);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

constexpr std::uint8_t RotateByte(std::uint8_t x, int bits)
{
    return static_cast<std::uint8_t>((x << bits) | (x >> (8 - bits)));
}

constexpr std::uint32_t RotateWord(std::uint32_t x, int bits)
{
    return bits == 0 ? x : (x << bits) | (x >> (32 - bits));
}

constexpr std::uint32_t Column(std::uint8_t row0, std::uint8_t row1, std::uint8_t row2, std::uint8_t row3)
{
    return std::uint32_t{row0} | (std::uint32_t{row1} << 8) | (std::uint32_t{row2} << 16) | (std::uint32_t{row3} << 24);
}

constexpr AesTables MakeTables()
{
    AesTables tables{};

    // Powers of the generator 3 walk through every non-zero element, which gives
    // multiplicative inverses without a search.
    std::uint8_t power[256]{};
    std::uint8_t logarithm[256]{};
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = static_cast<std::uint8_t>(i);
        x = Multiply(x, 3);
    }

    for (int i = 0; i < 256; ++i) {
        const std::uint8_t inverse = i == 0 ? 0 : power[(255 - logarithm[i]) % 255];
        const std::uint8_t s = static_cast<std::uint8_t>(inverse ^ RotateByte(inverse, 1) ^ RotateByte(inverse, 2) ^
                                                         RotateByte(inverse, 3) ^ RotateByte(inverse, 4) ^ 0x63);
        tables.sbox[i] = s;
        tables.invSbox[s] = static_cast<std::uint8_t>(i);
    }

    for (int i = 0; i < 256; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(i);
        const std::uint8_t s = tables.sbox[i];
        const std::uint8_t v = tables.invSbox[i];
        const std::uint32_t enc = Column(Multiply(s, 2), s, s, Multiply(s, 3));
        const std::uint32_t dec = Column(Multiply(v, 14), Multiply(v, 9), Multiply(v, 13), Multiply(v, 11));
        const std::uint32_t mix = Column(Multiply(b, 14), Multiply(b, 9), Multiply(b, 13), Multiply(b, 11));
        for (int k = 0; k < 4; ++k) {
            tables.enc[k][i] = RotateWord(enc, 8 * k);
            tables.dec[k][i] = RotateWord(dec, 8 * k);
            tables.invMix[k][i] = RotateWord(mix, 8 * k);
        }
    }
    return tables;
}

} // namespace

extern constexpr AesTables kAesTables = MakeTables();

static_assert(kAesTables.sbox[0x00] == 0x63 && kAesTables.sbox[0x53] == 0xed, "S-box differs from FIPS-197");
static_assert(kAesTables.invSbox[0x63] == 0x00 && kAesTables.invSbox[0xed] == 0x53, "inverse S-box is not inverse");

} // namespace quillmere
