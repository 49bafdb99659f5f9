// Multiplication and squaring: schoolbook below the thresholds, Karatsuba above.

#include "crypto/BigInt.h"
#include "crypto/BigIntLimbs.h"
#include "crypto/FatalError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quillmere {

using namespace zdetail;

namespace {

// Karatsuba pays off from 16 limbs for products and from 32 limbs for squares.
constexpr std::int32_t kMulSchoolbookMax = 15;
constexpr std::int32_t kSqSchoolbookMax = 31;

// Scratch for Karatsuba temporaries, reused across calls and grown on demand,
// one block per thread.
struct KaratsubaScratch
{
    KaratsubaScratch() = default;
    KaratsubaScratch(const KaratsubaScratch&) = delete;
    KaratsubaScratch& operator=(const KaratsubaScratch&) = delete;
    ~KaratsubaScratch() { std::free(m_block); }

    Limb* m_block = nullptr;
    std::size_t m_limbs = 0;
};
thread_local KaratsubaScratch theKaratsuba;

void ClearLimbs(Limb* r, std::int64_t count)
{
    std::memset(r, 0, static_cast<std::size_t>(count) * sizeof(Limb));
}

// r[0 .. la + lb) = a * b.
void SchoolbookMul(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb, Limb* r)
{
    if (la < lb) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    ClearLimbs(r, std::int64_t{la} + lb);
    for (std::int32_t i = 0; i < lb; ++i) {
        const Wide factor = static_cast<Wide>(b[i]);
        if (factor == 0) {
            continue;
        }
        Wide carry = 0;
        for (std::int32_t j = 0; j < la; ++j) {
            const Wide t = static_cast<Wide>(r[i + j]) + factor * static_cast<Wide>(a[j]) + carry;
            r[i + j] = LowBits(t);
            carry = t >> kZRadixBits;
        }
        r[i + la] = LowBits(carry);
    }
}

// r[0 .. 2n) = a * a: each cross product once, doubled, then the squares added.
void SchoolbookSq(const Limb* a, std::int32_t n, Limb* r)
{
    ClearLimbs(r, 2 * std::int64_t{n});
    for (std::int32_t i = 0; i < n; ++i) {
        const Wide factor = static_cast<Wide>(a[i]);
        Wide carry = 0;
        for (std::int32_t j = i + 1; j < n; ++j) {
            const Wide t = static_cast<Wide>(r[i + j]) + factor * static_cast<Wide>(a[j]) + carry;
            r[i + j] = LowBits(t);
            carry = t >> kZRadixBits;
        }
        r[i + n] = LowBits(carry);
    }
    Limb carry = 0;
    for (std::int32_t i = 0; i < 2 * n; ++i) {
        const Limb doubled = (r[i] << 1) | carry; // r[i] < 2^30, so no overflow
        r[i] = doubled & kZLimbMask;
        carry = doubled >> kZRadixBits;
    }
    Wide up = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const Wide square = static_cast<Wide>(a[i]) * static_cast<Wide>(a[i]);
        Wide t = static_cast<Wide>(r[2 * i]) + (square & static_cast<Wide>(kZLimbMask)) + up;
        r[2 * i] = LowBits(t);
        t = static_cast<Wide>(r[2 * i + 1]) + (square >> kZRadixBits) + (t >> kZRadixBits);
        r[2 * i + 1] = LowBits(t);
        up = t >> kZRadixBits;
    }
}

// r[0 .. lr) += a[0 .. la); a carry out of r is dropped (callers know the sum fits).
void AddInto(Limb* r, std::int32_t lr, const Limb* a, std::int32_t la)
{
    la = std::min(la, lr);
    Limb carry = 0;
    std::int32_t i = 0;
    for (; i < la; ++i) {
        const Limb sum = r[i] + a[i] + carry;
        r[i] = sum & kZLimbMask;
        carry = sum >> kZRadixBits;
    }
    for (; carry != 0 && i < lr; ++i) {
        const Limb sum = r[i] + carry;
        r[i] = sum & kZLimbMask;
        carry = sum >> kZRadixBits;
    }
}

// Scratch limbs a Karatsuba recursion on n limbs may use, everything below it
// included, when each level above `schoolbookMax` limbs takes `perHalf` x
// (half + 1) limbs.
std::int64_t KaratsubaScratchLimbs(std::int64_t n, std::int64_t schoolbookMax, std::int64_t perHalf)
{
    std::int64_t total = 0;
    while (n > schoolbookMax) {
        const std::int64_t half = (n + 1) / 2;
        total += perHalf * half + perHalf;
        n = half + 1;
    }
    return total;
}

// For a product whose longer operand has n limbs, and for a square.
std::int64_t MulScratchLimbs(std::int64_t n)
{
    return KaratsubaScratchLimbs(n, kMulSchoolbookMax, 4);
}

std::int64_t SqScratchLimbs(std::int64_t n)
{
    return KaratsubaScratchLimbs(n, kSqSchoolbookMax, 3);
}

void EnsureScratch(std::int64_t limbs)
{
    if (static_cast<std::size_t>(limbs) <= theKaratsuba.m_limbs) {
        return;
    }
    void* grown = std::realloc(theKaratsuba.m_block, static_cast<std::size_t>(limbs) * sizeof(Limb));
    if (grown == nullptr) {
        Fatal("karatsuba算法内存不足!");
    }
    theKaratsuba.m_block = static_cast<Limb*>(grown);
    theKaratsuba.m_limbs = static_cast<std::size_t>(limbs);
}

Limb* TakeScratch(Limb*& free, std::int64_t limbs)
{
    if (limbs > theKaratsuba.m_block + theKaratsuba.m_limbs - free) {
        Fatal("内部错误: 核心内存溢出!");
    }
    Limb* taken = free;
    free += limbs;
    return taken;
}

// r[0 .. la + lb) = a * b, la >= lb; temporaries come from scratch upwards.
void KaratsubaMul(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb, Limb* r, Limb* scratch)
{
    if (lb <= kMulSchoolbookMax) {
        SchoolbookMul(a, la, b, lb, r);
        return;
    }
    const std::int32_t half = (la + 1) / 2;
    if (lb <= half) {
        // b has no high part: r = a0 * b + (a1 * b) << half.
        const std::int32_t highLength = la - half;
        KaratsubaMul(a, half, b, lb, r, scratch);
        ClearLimbs(r + half + lb, la - half);
        Limb* free = scratch;
        Limb* high = TakeScratch(free, std::int64_t{highLength} + lb);
        if (highLength >= lb) {
            KaratsubaMul(a + half, highLength, b, lb, high, free);
        } else {
            KaratsubaMul(b, lb, a + half, highLength, high, free);
        }
        AddInto(r + half, la + lb - half, high, highLength + lb);
        return;
    }
    // r = z0 + (z1 - z0 - z2) << half + z2 << 2 half, z1 = (a0 + a1)(b0 + b1).
    const std::int32_t aHigh = la - half;
    const std::int32_t bHigh = lb - half;
    KaratsubaMul(a, half, b, half, r, scratch);
    if (aHigh >= bHigh) {
        KaratsubaMul(a + half, aHigh, b + half, bHigh, r + 2 * half, scratch);
    } else {
        KaratsubaMul(b + half, bHigh, a + half, aHigh, r + 2 * half, scratch);
    }
    Limb* free = scratch;
    Limb* aSum = TakeScratch(free, half + 1);
    Limb* bSum = TakeScratch(free, half + 1);
    Limb* middle = TakeScratch(free, 2 * std::int64_t{half} + 2);
    AddMagnitudes(a, half, a + half, aHigh, aSum);
    AddMagnitudes(b, half, b + half, bHigh, bSum);
    KaratsubaMul(aSum, half + 1, bSum, half + 1, middle, free);
    SubtractMagnitudes(middle, 2 * half + 2, r, 2 * half, middle);
    SubtractMagnitudes(middle, 2 * half + 2, r + 2 * half, aHigh + bHigh, middle);
    AddInto(r + half, la + lb - half, middle, 2 * half + 2);
}

void KaratsubaSq(const Limb* a, std::int32_t n, Limb* r, Limb* scratch)
{
    if (n <= kSqSchoolbookMax) {
        SchoolbookSq(a, n, r);
        return;
    }
    const std::int32_t half = (n + 1) / 2;
    const std::int32_t high = n - half;
    KaratsubaSq(a, half, r, scratch);
    KaratsubaSq(a + half, high, r + 2 * half, scratch);
    Limb* free = scratch;
    Limb* sum = TakeScratch(free, half + 1);
    Limb* middle = TakeScratch(free, 2 * std::int64_t{half} + 2);
    AddMagnitudes(a, half, a + half, high, sum);
    KaratsubaSq(sum, half + 1, middle, free);
    SubtractMagnitudes(middle, 2 * half + 2, r, 2 * half, middle);
    SubtractMagnitudes(middle, 2 * half + 2, r + 2 * half, 2 * high, middle);
    AddInto(r + half, 2 * n - half, middle, 2 * half + 2);
}

} // namespace

void zmul(ZNumber a, ZNumber b, ZNumber& c)
{
    if (a == b && a != nullptr) {
        zsq(a, c);
        return;
    }
    if (IsZero(a) || IsZero(b)) {
        zfromint(0, c);
        return;
    }
    thread_local ScratchNumber scratchStorage;
    ZNumber& scratch = scratchStorage.m_number;
    std::int32_t la = Size(a);
    std::int32_t lb = Size(b);
    const bool negative = IsNegative(a) != IsNegative(b);
    ZNumber& target = Target(c, a, b, scratch);
    zsetlength(target, static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{la} + lb, kZMaxLimbs + 1LL)));
    const Limb* am = Limbs(a);
    const Limb* bm = Limbs(b);
    if (la < lb) {
        std::swap(am, bm);
        std::swap(la, lb);
    }
    if (lb <= kMulSchoolbookMax) {
        SchoolbookMul(am, la, bm, lb, target + 1);
    } else {
        EnsureScratch(MulScratchLimbs(la));
        KaratsubaMul(am, la, bm, lb, target + 1, theKaratsuba.m_block);
    }
    Normalize(target, la + lb, negative);
    if (&target != &c) {
        zcopy(target, c);
    }
}

void zsq(ZNumber a, ZNumber& c)
{
    if (IsZero(a)) {
        zfromint(0, c);
        return;
    }
    thread_local ScratchNumber scratchStorage;
    ZNumber& scratch = scratchStorage.m_number;
    const std::int32_t n = Size(a);
    ZNumber& target = Target(c, a, a, scratch);
    zsetlength(target, static_cast<std::int32_t>(std::min<std::int64_t>(2 * std::int64_t{n}, kZMaxLimbs + 1LL)));
    if (n <= kSqSchoolbookMax) {
        SchoolbookSq(Limbs(a), n, target + 1);
    } else {
        EnsureScratch(SqScratchLimbs(n));
        KaratsubaSq(Limbs(a), n, target + 1, theKaratsuba.m_block);
    }
    Normalize(target, 2 * n, false);
    if (&target != &c) {
        zcopy(target, c);
    }
}

} // namespace quillmere
