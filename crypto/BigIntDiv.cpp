// Division: remainders and quotients with floor semantics, and the odd part.

#include "crypto/BigInt.h"
#include "crypto/BigIntLimbs.h"
#include "crypto/FatalError.h"

#include <cstring>

namespace quillmere {

using namespace zdetail;

namespace {

// Remainder and quotient of a magnitude by a machine integer m (1 <= m <= 2^31).
// quotient, when given, receives la limbs.
Wide DivideByMachine(const Limb* a, std::int32_t la, Wide m, Limb* quotient)
{
    Wide remainder = 0;
    for (std::int32_t i = la - 1; i >= 0; --i) {
        const Wide current = (remainder << kZRadixBits) | static_cast<Wide>(a[i]);
        if (quotient != nullptr) {
            quotient[i] = LowBits(current / m); // below 2^30 because remainder < m
        }
        remainder = current % m;
    }
    return remainder;
}

std::int32_t LeadingZeroBits(Limb top)
{
    std::int32_t shift = 0;
    while ((top << shift & (1 << (kZRadixBits - 1))) == 0) {
        ++shift;
    }
    return shift;
}

thread_local ScratchNumber theNumeratorScratch;
thread_local ScratchNumber theDivisorScratch;
thread_local ScratchNumber theQuotientScratch;

// Long division of magnitudes u (lu limbs) by v (lv >= 2 limbs, top limb non-zero),
// lu >= lv. Leaves the remainder in theNumerator's limbs [0, lv) and, when wanted,
// the quotient in theQuotient's limbs [0, lu - lv + 1).
void DivideMagnitudes(const Limb* u, std::int32_t lu, const Limb* v, std::int32_t lv, bool wantQuotient)
{
    // Scale so that the divisor's top limb has its high bit set; the quotient
    // limb estimate from the two leading limbs is then at most 2 too large.
    const std::int32_t shift = LeadingZeroBits(v[lv - 1]);
    ZNumber& theNumerator = theNumeratorScratch.m_number;
    ZNumber& theDivisor = theDivisorScratch.m_number;
    ZNumber& theQuotient = theQuotientScratch.m_number;
    zsetlength(theNumerator, lu + 1);
    zsetlength(theDivisor, lv);
    if (wantQuotient) {
        zsetlength(theQuotient, lu - lv + 1);
    }
    Limb* un = theNumerator + 1;
    Limb* vn = theDivisor + 1;
    for (std::int32_t i = lv - 1; i >= 0; --i) {
        Wide value = static_cast<Wide>(v[i]) << shift;
        if (i > 0) {
            value |= static_cast<Wide>(v[i - 1]) >> (kZRadixBits - shift);
        }
        vn[i] = LowBits(value);
    }
    un[lu] = static_cast<Limb>(static_cast<Wide>(u[lu - 1]) >> (kZRadixBits - shift));
    for (std::int32_t i = lu - 1; i >= 0; --i) {
        Wide value = static_cast<Wide>(u[i]) << shift;
        if (i > 0) {
            value |= static_cast<Wide>(u[i - 1]) >> (kZRadixBits - shift);
        }
        un[i] = LowBits(value);
    }
    const Wide top = static_cast<Wide>(vn[lv - 1]);
    const Wide next = static_cast<Wide>(vn[lv - 2]);
    for (std::int32_t j = lu - lv; j >= 0; --j) {
        const Wide numerator = (static_cast<Wide>(un[j + lv]) << kZRadixBits) | static_cast<Wide>(un[j + lv - 1]);
        Wide estimate = numerator / top;
        Wide rest = numerator % top;
        while (estimate >= static_cast<Wide>(kZRadix) ||
               estimate * next > ((rest << kZRadixBits) | static_cast<Wide>(un[j + lv - 2]))) {
            --estimate;
            rest += top;
            if (rest >= static_cast<Wide>(kZRadix)) {
                break;
            }
        }
        // un[j .. j + lv] -= estimate * vn.
        std::int64_t borrow = 0;
        Wide carry = 0;
        for (std::int32_t i = 0; i < lv; ++i) {
            const Wide product = estimate * static_cast<Wide>(vn[i]) + carry;
            carry = product >> kZRadixBits;
            std::int64_t diff = std::int64_t{un[i + j]} - static_cast<std::int64_t>(product & kZLimbMask) - borrow;
            borrow = diff < 0 ? 1 : 0;
            un[i + j] = static_cast<Limb>(diff + (borrow << kZRadixBits));
        }
        std::int64_t diff = std::int64_t{un[j + lv]} - static_cast<std::int64_t>(carry) - borrow;
        borrow = diff < 0 ? 1 : 0;
        un[j + lv] = static_cast<Limb>(diff + (borrow << kZRadixBits));
        if (borrow != 0) {
            // The estimate was one too large: add the divisor back once.
            --estimate;
            Limb up = 0;
            for (std::int32_t i = 0; i < lv; ++i) {
                const Limb sum = un[i + j] + vn[i] + up;
                un[i + j] = sum & kZLimbMask;
                up = sum >> kZRadixBits;
            }
            un[j + lv] = (un[j + lv] + up) & kZLimbMask;
        }
        if (wantQuotient) {
            theQuotient[1 + j] = static_cast<Limb>(estimate);
        }
    }
    // Undo the scaling of the remainder; un[lv] is zero by now.
    for (std::int32_t i = 0; i < lv; ++i) {
        un[i] = LowBits((static_cast<Wide>(un[i]) >> shift) | (static_cast<Wide>(un[i + 1]) << (kZRadixBits - shift)));
    }
}

bool IsZeroMagnitude(const Limb* a, std::int32_t length)
{
    for (std::int32_t i = 0; i < length; ++i) {
        if (a[i] != 0) {
            return false;
        }
    }
    return true;
}

// r = a mod b and, when q is given, q = floor(a / b), for b of two limbs or more.
void LongDivision(ZNumber a, ZNumber b, ZNumber* q, ZNumber& r)
{
    const std::int32_t la = Size(a);
    const std::int32_t lb = Size(b);
    const bool aNegative = IsNegative(a);
    const bool bNegative = IsNegative(b);
    thread_local ScratchNumber remainderStorage;
    ZNumber& remainder = remainderStorage.m_number;
    ZNumber& theNumerator = theNumeratorScratch.m_number;
    ZNumber& theQuotient = theQuotientScratch.m_number;
    zsetlength(remainder, lb + 1);
    std::int32_t quotientLength = 1;
    if (CompareMagnitudes(Limbs(a), la, Limbs(b), lb) < 0) {
        std::memcpy(remainder + 1, Limbs(a), static_cast<std::size_t>(la) * sizeof(Limb));
        std::memset(remainder + 1 + la, 0, static_cast<std::size_t>(lb - la) * sizeof(Limb));
        zsetlength(theQuotient, 1);
        theQuotient[1] = 0;
    } else {
        DivideMagnitudes(Limbs(a), la, Limbs(b), lb, q != nullptr);
        std::memcpy(remainder + 1, theNumerator + 1, static_cast<std::size_t>(lb) * sizeof(Limb));
        quotientLength = la - lb + 1;
    }
    const bool inexact = !IsZeroMagnitude(remainder + 1, lb);
    if (inexact && aNegative != bNegative) {
        // Floor division: the remainder becomes |b| - r, and the quotient grows by one.
        SubtractMagnitudes(Limbs(b), lb, remainder + 1, lb, remainder + 1);
        if (q != nullptr) {
            zsetlength(theQuotient, quotientLength + 1);
            theQuotient[1 + quotientLength] = 0;
            const Limb one = 1;
            AddMagnitudes(theQuotient + 1, quotientLength, &one, 1, theQuotient + 1);
            ++quotientLength;
        }
    }
    Normalize(remainder, lb, bNegative);
    if (q != nullptr) {
        Normalize(theQuotient, quotientLength, aNegative != bNegative);
        zcopy(theQuotient, *q);
    }
    zcopy(remainder, r);
}

// Remainder of a by s with floor semantics, and the quotient magnitude when asked.
std::int32_t MachineRemainder(ZNumber a, std::int32_t s, Limb* quotient)
{
    const Wide m = static_cast<Wide>(s < 0 ? -std::int64_t{s} : std::int64_t{s});
    Wide remainder = DivideByMachine(Limbs(a), Size(a), m, quotient);
    const bool negative = IsNegative(a) != (s < 0);
    if (remainder != 0 && negative) {
        remainder = m - remainder;
    }
    const auto signedRemainder = static_cast<std::int64_t>(remainder);
    return static_cast<std::int32_t>(s < 0 ? -signedRemainder : signedRemainder);
}

} // namespace

std::int32_t zsmod(ZNumber a, std::int32_t s)
{
    if (s == 0) {
        Fatal("zsdiv除数为0!");
    }
    return MachineRemainder(a, s, nullptr);
}

std::int32_t zsdiv(ZNumber a, std::int32_t s, ZNumber& q)
{
    if (s == 0) {
        Fatal("zsdiv除数为0!");
    }
    thread_local ScratchNumber quotientStorage;
    ZNumber& quotient = quotientStorage.m_number;
    const std::int32_t la = Size(a);
    zsetlength(quotient, la + 1);
    const std::int32_t remainder = MachineRemainder(a, s, quotient + 1);
    const bool negative = IsNegative(a) != (s < 0);
    quotient[1 + la] = 0;
    if (remainder != 0 && negative) {
        const Limb one = 1;
        AddMagnitudes(quotient + 1, la, &one, 1, quotient + 1);
    }
    Normalize(quotient, la + 1, negative);
    zcopy(quotient, q);
    return remainder;
}

void zmod(ZNumber a, ZNumber b, ZNumber& r)
{
    if (IsZero(b)) {
        Fatal("zdiv除数为0!");
    }
    if (IsZero(a)) {
        zfromint(0, r);
        return;
    }
    if (Size(b) == 1) {
        zfromint(zsmod(a, IsNegative(b) ? -b[1] : b[1]), r);
        return;
    }
    LongDivision(a, b, nullptr, r);
}

void zdiv(ZNumber a, ZNumber b, ZNumber& q, ZNumber& r)
{
    if (IsZero(b)) {
        Fatal("zdiv除数为0!");
    }
    if (Size(b) == 1) {
        const std::int32_t remainder = zsdiv(a, IsNegative(b) ? -b[1] : b[1], q);
        zfromint(remainder, r);
        return;
    }
    LongDivision(a, b, &q, r);
}

std::int32_t zoddpart(ZNumber& a)
{
    if (IsZero(a)) {
        return 0;
    }
    const Limb* limbs = Limbs(a);
    std::int32_t shift = 0;
    std::int32_t index = 0;
    while (limbs[index] == 0) {
        ++index;
        shift += kZRadixBits;
    }
    for (Limb low = limbs[index]; (low & 1) == 0; low >>= 1) {
        ++shift;
    }
    zrshift(a, shift, a);
    return shift;
}

} // namespace quillmere
