// Storage, conversion, comparison, additive operations and shifts.

#include "crypto/BigInt.h"
#include "crypto/BigIntLimbs.h"
#include "crypto/FatalError.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace quillmere {

using zdetail::Limb;
using zdetail::Wide;

namespace {

// Block layout: header word, length word, limbs; the variable points at the length word.
constexpr std::int64_t kBlockOverheadWords = 2;

std::int32_t Capacity(ZNumber a)
{
    return a[-1] >> 1;
}

std::int32_t TopBitCount(Limb limb)
{
    std::int32_t bits = 0;
    for (auto v = static_cast<std::uint32_t>(limb); v != 0; v >>= 1) {
        ++bits;
    }
    return bits;
}

} // namespace

namespace zdetail {

void Normalize(ZNumber c, std::int32_t length, bool negative)
{
    while (length > 1 && c[length] == 0) {
        --length;
    }
    const bool zero = length == 1 && c[1] == 0;
    c[0] = (negative && !zero) ? -length : length;
}

int CompareMagnitudes(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb)
{
    if (la != lb) {
        return la < lb ? -1 : 1;
    }
    for (std::int32_t i = la - 1; i >= 0; --i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

void AddMagnitudes(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb, Limb* r)
{
    if (la < lb) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    Limb carry = 0;
    std::int32_t i = 0;
    for (; i < lb; ++i) {
        const Limb sum = a[i] + b[i] + carry; // below 2^31
        r[i] = sum & kZLimbMask;
        carry = sum >> kZRadixBits;
    }
    for (; i < la; ++i) {
        const Limb sum = a[i] + carry;
        r[i] = sum & kZLimbMask;
        carry = sum >> kZRadixBits;
    }
    r[la] = carry;
}

void SubtractMagnitudes(const Limb* a, std::int32_t la, const Limb* b, std::int32_t lb, Limb* r)
{
    Limb borrow = 0;
    std::int32_t i = 0;
    for (; i < lb; ++i) {
        Limb diff = a[i] - b[i] - borrow;
        borrow = diff < 0 ? 1 : 0;
        r[i] = diff + (borrow << kZRadixBits);
    }
    for (; i < la; ++i) {
        Limb diff = a[i] - borrow;
        borrow = diff < 0 ? 1 : 0;
        r[i] = diff + (borrow << kZRadixBits);
    }
}

void AddSigned(ZNumber a, ZNumber b, bool subtract, ZNumber& c)
{
    thread_local ScratchNumber scratchStorage;
    ZNumber& scratch = scratchStorage.m_number;
    const std::int32_t la = Size(a);
    const std::int32_t lb = Size(b);
    const bool aNegative = IsNegative(a);
    const bool bNegative = IsNegative(b) != subtract;
    ZNumber& target = Target(c, a, b, scratch);
    zsetlength(target, std::max(la, lb) + 1);
    if (aNegative == bNegative) {
        AddMagnitudes(Limbs(a), la, Limbs(b), lb, target + 1);
        Normalize(target, std::max(la, lb) + 1, aNegative);
    } else if (CompareMagnitudes(Limbs(a), la, Limbs(b), lb) >= 0) {
        SubtractMagnitudes(Limbs(a), la, Limbs(b), lb, target + 1);
        Normalize(target, la, aNegative);
    } else {
        SubtractMagnitudes(Limbs(b), lb, Limbs(a), la, target + 1);
        Normalize(target, lb, bNegative);
    }
    if (&target != &c) {
        zcopy(target, c);
    }
}

} // namespace zdetail

using namespace zdetail;

void zsetlength(ZNumber& a, std::int32_t limbs)
{
    if (limbs < 0) {
        Fatal("设置大数长度: 负的长度分配!");
    }
    if (limbs > kZMaxLimbs) {
        Fatal("设置大数长度: 长度太大!");
    }
    if (a == nullptr) {
        const std::int64_t capacity = (std::int64_t{limbs} + 4) / 4 * 4;
        if (capacity > kZMaxLimbs) {
            Fatal("设置大数长度: 长度太大!");
        }
        void* block = std::malloc(static_cast<std::size_t>(capacity + kBlockOverheadWords) * sizeof(Limb));
        if (block == nullptr) {
            Fatal("设置大数长度: 分配失败!");
        }
        auto* words = static_cast<Limb*>(block);
        words[0] = static_cast<Limb>(capacity * 2);
        words[1] = 1;
        words[2] = 0;
        a = words + 1;
        return;
    }
    const std::int32_t old = Capacity(a);
    if (old >= limbs) {
        return;
    }
    std::int64_t capacity = std::max<std::int64_t>(std::int64_t{limbs} + 1, std::int64_t{old} * 6 / 5);
    capacity = (capacity + 3) / 4 * 4;
    if (capacity > kZMaxLimbs) {
        Fatal("设置大数长度: 长度太大!");
    }
    void* block = std::realloc(a - 1, static_cast<std::size_t>(capacity + kBlockOverheadWords) * sizeof(Limb));
    if (block == nullptr) {
        Fatal("设置大数长度: 重新分配失败!");
    }
    auto* words = static_cast<Limb*>(block);
    words[0] = static_cast<Limb>(capacity * 2);
    a = words + 1;
}

void zfree(ZNumber& a)
{
    if (a != nullptr) {
        std::free(a - 1);
        a = nullptr;
    }
}

void zfromint(std::int32_t value, ZNumber& a)
{
    zsetlength(a, 2);
    const std::int64_t magnitude = value < 0 ? -std::int64_t{value} : std::int64_t{value};
    a[1] = static_cast<Limb>(magnitude & kZLimbMask);
    a[2] = static_cast<Limb>(magnitude >> kZRadixBits);
    Normalize(a, 2, value < 0);
}

void zcopy(ZNumber a, ZNumber& b)
{
    if (a == b && a != nullptr) {
        return;
    }
    const std::int32_t length = Size(a);
    zsetlength(b, length);
    std::memcpy(b + 1, Limbs(a), static_cast<std::size_t>(length) * sizeof(Limb));
    b[0] = a == nullptr ? 1 : a[0];
}

void zfrombytes(const std::uint8_t* bytes, std::int32_t length, ZNumber& a)
{
    if (length < 1) {
        zfromint(0, a);
        return;
    }
    if (length > kZMaxBytes) {
        Fatal("字节串构造大数: 长度超长!");
    }
    const std::int64_t limbs = (std::int64_t{length} * 8 + 29) / 30;
    zsetlength(a, static_cast<std::int32_t>(std::min<std::int64_t>(limbs, std::int64_t{kZMaxLimbs} + 1)));
    std::memset(a + 1, 0, static_cast<std::size_t>(limbs) * sizeof(Limb));
    for (std::int64_t i = 0; i < length; ++i) {
        const std::int64_t bit = i * 8;
        const auto index = static_cast<std::size_t>(bit / kZRadixBits);
        const auto offset = static_cast<std::int32_t>(bit % kZRadixBits);
        const Wide byte = bytes[i];
        a[1 + index] |= LowBits(byte << offset);
        if (offset > kZRadixBits - 8) {
            a[2 + index] |= static_cast<Limb>(byte >> (kZRadixBits - offset));
        }
    }
    Normalize(a, static_cast<std::int32_t>(limbs), false);
}

void ztobytes(ZNumber a, std::uint8_t* bytes, std::int32_t length)
{
    const std::int32_t used = Size(a);
    const Limb* limbs = Limbs(a);
    const std::int64_t significant = (std::int64_t{zbitlength(a)} + 7) / 8;
    for (std::int64_t i = 0; i < length; ++i) {
        if (i >= significant) {
            bytes[i] = 0;
            continue;
        }
        const std::int64_t bit = i * 8;
        const auto index = static_cast<std::int32_t>(bit / kZRadixBits);
        const auto offset = static_cast<std::int32_t>(bit % kZRadixBits);
        Wide value = static_cast<Wide>(limbs[index]) >> offset;
        if (offset > kZRadixBits - 8 && index + 1 < used) {
            value |= static_cast<Wide>(limbs[index + 1]) << (kZRadixBits - offset);
        }
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
    }
}

std::int32_t zbitlength(ZNumber a)
{
    if (IsZero(a)) {
        return 0;
    }
    const std::int32_t used = Size(a);
    return kZRadixBits * (used - 1) + TopBitCount(a[used]);
}

int zcompare(ZNumber a, ZNumber b)
{
    const bool aNegative = IsNegative(a);
    if (aNegative != IsNegative(b)) {
        return aNegative ? -1 : 1;
    }
    const int magnitude = CompareMagnitudes(Limbs(a), Size(a), Limbs(b), Size(b));
    return aNegative ? -magnitude : magnitude;
}

void zsadd(ZNumber a, std::int32_t s, ZNumber& c)
{
    // s as a two-limb number on the stack, laid out like a heap block.
    const std::int64_t magnitude = s < 0 ? -std::int64_t{s} : std::int64_t{s};
    Limb block[4] = {2 * 2, 2, static_cast<Limb>(magnitude & kZLimbMask), static_cast<Limb>(magnitude >> kZRadixBits)};
    Normalize(block + 1, 2, s < 0);
    AddSigned(a, block + 1, false, c);
}

void zdouble(ZNumber a, ZNumber& c)
{
    zlshift(a, 1, c);
}

void zsmul(ZNumber a, std::int32_t s, ZNumber& c)
{
    if (s == 2) {
        zdouble(a, c);
        return;
    }
    const std::int32_t la = Size(a);
    const bool negative = IsNegative(a) != (s < 0);
    const Wide factor = static_cast<Wide>(s < 0 ? -std::int64_t{s} : std::int64_t{s});
    thread_local ScratchNumber scratchStorage;
    ZNumber& scratch = scratchStorage.m_number;
    ZNumber& target = (c != nullptr && c == a) ? scratch : c;
    zsetlength(target, la + 2);
    const Limb* limbs = Limbs(a);
    Wide carry = 0;
    for (std::int32_t i = 0; i < la; ++i) {
        const Wide product = static_cast<Wide>(limbs[i]) * factor + carry;
        target[1 + i] = LowBits(product);
        carry = product >> kZRadixBits;
    }
    target[1 + la] = LowBits(carry);
    target[2 + la] = static_cast<Limb>(carry >> kZRadixBits);
    Normalize(target, la + 2, negative);
    if (&target != &c) {
        zcopy(target, c);
    }
}

void zrshift(ZNumber a, std::int32_t bits, ZNumber& c)
{
    if (bits == INT_MIN) {
        Fatal("zrshift溢出!");
    }
    if (bits < 0) {
        zlshift(a, -bits, c);
        return;
    }
    const std::int32_t la = Size(a);
    const std::int32_t limbShift = bits / kZRadixBits;
    const std::int32_t bitShift = bits % kZRadixBits;
    const bool negative = IsNegative(a);
    if (limbShift >= la) {
        zfromint(0, c);
        return;
    }
    const std::int32_t length = la - limbShift;
    // Each limb is read before it is overwritten, so the shift runs in place when c is a.
    if (c == nullptr || c != a) {
        zsetlength(c, length);
    }
    const Limb* source = Limbs(a);
    for (std::int32_t i = 0; i < length; ++i) {
        Limb value = source[i + limbShift] >> bitShift;
        if (bitShift != 0 && i + limbShift + 1 < la) {
            value |= LowBits(static_cast<Wide>(source[i + limbShift + 1]) << (kZRadixBits - bitShift));
        }
        c[1 + i] = value;
    }
    Normalize(c, length, negative);
}

void zlshift(ZNumber a, std::int32_t bits, ZNumber& c)
{
    if (bits == INT_MIN) {
        Fatal("zlshift溢出!");
    }
    if (bits < 0) {
        zrshift(a, -bits, c);
        return;
    }
    if (IsZero(a)) {
        zfromint(0, c);
        return;
    }
    const std::int32_t la = Size(a);
    const std::int32_t limbShift = bits / kZRadixBits;
    const std::int32_t bitShift = bits % kZRadixBits;
    const bool negative = IsNegative(a);
    const std::int64_t wanted = std::int64_t{la} + limbShift + 1;
    const auto length = static_cast<std::int32_t>(std::min<std::int64_t>(wanted, std::int64_t{kZMaxLimbs} + 1));
    // Growing c in place could move a's limbs, so a shared variable goes through scratch.
    thread_local ScratchNumber scratchStorage;
    ZNumber& scratch = scratchStorage.m_number;
    ZNumber& target = (c != nullptr && c == a) ? scratch : c;
    zsetlength(target, length);
    const Limb* source = Limbs(a);
    target[length] = bitShift == 0 ? 0 : source[la - 1] >> (kZRadixBits - bitShift);
    for (std::int32_t i = la - 1; i >= 0; --i) {
        Limb value = LowBits(static_cast<Wide>(source[i]) << bitShift);
        if (bitShift != 0 && i > 0) {
            value |= source[i - 1] >> (kZRadixBits - bitShift);
        }
        target[1 + i + limbShift] = value;
    }
    for (std::int32_t i = 0; i < limbShift; ++i) {
        target[1 + i] = 0;
    }
    Normalize(target, length, negative);
    if (&target != &c) {
        zcopy(target, c);
    }
}

} // namespace quillmere
