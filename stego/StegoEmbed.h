#pragma once
// Room stego: stealth embedding: content-adaptive costs, key-ordered positions, syndrome-trellis codes, the payload.

#include "stego/KeyStream.h"
#include "stego/StcCode.h"
#include "stego/StegoStatus.h"

#include <cstddef>
#include <cstdint>

namespace quillmere {

class CUsableMask;
class ICostSource;

struct StegoOptions
{
    unsigned height = STC_HEIGHT; // the code's constraint height; reader and writer must agree
    unsigned threads = 2;         // pieces coded at once; the result does not depend on it
};

struct StegoReport
{
    std::size_t changes = 0; // bytes changed by +1 or -1
    double distortion = 0;   // their summed cost
};

// Message bits a buffer with `usable` usable bytes takes at `bitsPerByte`
// message bits per usable byte (clamped to 1; 0 for anything not above 0).
// The rate counts in millionths, rounded to the nearest, and the product is
// floored in integers: 0.7 of 10,400 is 7,280, as written, not the 7,279 that
// the binary fraction nearest 0.7 gives.
[[nodiscard]] std::size_t StegoCapacityBits(std::size_t usable, double bitsPerByte);
// The rate in millionths StegoCapacityBits counts with (0 to 1,000,000).
[[nodiscard]] std::uint32_t StegoRateMillionths(double bitsPerByte);

// Hides `bitCount` message bits (bit i is bit i % 8 of message[i / 8]) in the
// usable bytes of `bytes` under `key`: each change is +1 or -1, never past 0
// or 255, and never at a usable byte the costs leave wet. On any failure the
// bytes are left as they were. TooLarge when the bits outnumber the usable
// bytes, NoRoom when the costs leave no solution.
[[nodiscard]] StegoStatus EmbedBits(std::uint8_t* bytes, std::size_t size, const CUsableMask& usable,
                                    ICostSource& costs, const StegoKey& key, const std::uint8_t* message,
                                    std::size_t bitCount, const StegoOptions& options = {},
                                    StegoReport* report = nullptr);

// The range ±1 changes keep JPEG coefficients to: 8-bit JPEG codes AC values from -1023 to 1023.
constexpr std::int16_t STEGO_COEFFICIENT_LIMIT = 1023;

// The same over 16-bit signed values (a JPEG's quantised coefficients): a
// value's bit is its parity (value & 1, two's complement), and each change is
// +1 or -1 that never leaves [-STEGO_COEFFICIENT_LIMIT, STEGO_COEFFICIENT_LIMIT]
// (+1 at or below its lower edge, -1 at or above its upper one).
[[nodiscard]] StegoStatus EmbedBits(std::int16_t* coefficients, std::size_t size, const CUsableMask& usable,
                                    ICostSource& costs, const StegoKey& key, const std::uint8_t* message,
                                    std::size_t bitCount, const StegoOptions& options = {},
                                    StegoReport* report = nullptr);

// Reads `bitCount` bits back into message[0 .. ceil(bitCount / 8)) (spare high
// bits zero). Any buffer, key and count give some bits: whether they mean
// anything is for the layer above to check.
[[nodiscard]] StegoStatus ExtractBits(const std::uint8_t* bytes, std::size_t size, const CUsableMask& usable,
                                      const StegoKey& key, std::size_t bitCount, std::uint8_t* message,
                                      const StegoOptions& options = {});
[[nodiscard]] StegoStatus ExtractBits(const std::int16_t* coefficients, std::size_t size, const CUsableMask& usable,
                                      const StegoKey& key, std::size_t bitCount, std::uint8_t* message,
                                      const StegoOptions& options = {});

} // namespace quillmere
