#pragma once
// Room crypto: AES, big integers, the verifier, MD5, the password buffer, sealed keys and streams.

// Helpers shared by the big-integer sources; not part of the public interface.

#include "crypto/BigInt.h"

#include <cstdint>

namespace quillmere {
namespace zdetail {

using Limb = std::int32_t;
using Wide = std::uint64_t;

inline bool IsZero(ZNumber a)
{
    return a == nullptr || (a[0] == 1 && a[1] == 0);
}
inline bool IsNegative(ZNumber a)
{
    return a != nullptr && a[0] < 0;
}
// Limbs in use; 1 for an unallocated number (which reads as zero).
inline std::int32_t Size(ZNumber a)
{
    return a == nullptr ? 1 : (a[0] < 0 ? -a[0] : a[0]);
}
inline const Limb* Limbs(ZNumber a)
{
    static const Limb zero = 0;
    return a == nullptr ? &zero : a + 1;
}
inline Limb LowBits(Wide value)
{
    return static_cast<Limb>(value & static_cast<Wide>(kZLimbMask));
}

// Strips leading zero limbs from the first length limbs of c and stores the
// signed length; zero is never negative.
void Normalize(ZNumber c, std::int32_t length, bool negative);

// |a| <=> |b| on magnitudes with no leading zero limbs.
int CompareMagnitudes(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb);

// r = a + b over max(la, lb) + 1 limbs. r may be a or b.
void AddMagnitudes(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb, Limb* r);
// r = a - b over la limbs, for |a| >= |b|. r may be a or b.
void SubtractMagnitudes(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb, Limb* r);

// c = a + b, or a - b when subtract is set.
void AddSigned(ZNumber a, ZNumber b, bool subtract, ZNumber& c);

// Scratch storage is per thread, so that threads may compute at once; each
// thread's numbers are freed when it ends.
struct ScratchNumber
{
    ScratchNumber() = default;
    ScratchNumber(const ScratchNumber&) = delete;
    ScratchNumber& operator=(const ScratchNumber&) = delete;
    ~ScratchNumber() { zfree(m_number); }

    ZNumber m_number = nullptr;
};

// The variable to compute into: c itself, or scratch when c shares storage
// with an operand that is still to be read.
inline ZNumber& Target(ZNumber& c, ZNumber a, ZNumber b, ZNumber& scratch)
{
    return (c != nullptr && (c == a || c == b)) ? scratch : c;
}

} // namespace zdetail
} // namespace quillmere
