// Jacobi symbol, modular products, exponentiation and inverse.

#include "crypto/BigInt.h"
#include "crypto/BigIntLimbs.h"
#include "crypto/FatalError.h"

#include <utility>

namespace quillmere {

using namespace zdetail;

namespace {

constexpr std::int32_t kBinaryMethodMaxBits = 15;
constexpr std::int32_t kMaxWindowBits = 5;

bool BitAt(ZNumber e, std::int32_t bit)
{
    return ((Limbs(e)[bit / kZRadixBits] >> (bit % kZRadixBits)) & 1) != 0;
}

bool IsSmall(ZNumber a, std::int32_t value)
{
    return Size(a) == 1 && Limbs(a)[0] == (value < 0 ? -value : value) && (IsNegative(a) == (value < 0) || value == 0);
}

// Width k of the sliding window for a b-bit exponent: the smallest k >= 1 with
// c(k + 1) >= c(k), c(k) = b / (k + 1) + 2^(k - 1), at most kMaxWindowBits.
std::int32_t WindowBits(std::int32_t bits)
{
    auto cost = [bits](std::int32_t k) { return bits / (k + 1) + (std::int32_t{1} << (k - 1)); };
    std::int32_t k = 1;
    while (k < kMaxWindowBits && cost(k + 1) < cost(k)) {
        ++k;
    }
    return k;
}

// result = base^|e| mod n for a one-limb base: square at every bit, then double
// (base 2) or multiply by the small base at set bits.
void SmallBaseExpMod(Limb base, ZNumber e, ZNumber n, ZNumber& result)
{
    zfromint(1, result);
    for (std::int32_t bit = zbitlength(e) - 1; bit >= 0; --bit) {
        zsqmod(result, n, result);
        if (BitAt(e, bit)) {
            if (base == 2) {
                zdouble(result, result);
                if (zcompare(result, n) >= 0) {
                    AddSigned(result, n, true, result);
                }
            } else {
                zsmul(result, base, result);
                zmod(result, n, result);
            }
        }
    }
}

void BinaryExpMod(ZNumber base, ZNumber e, ZNumber n, ZNumber& result)
{
    zcopy(base, result);
    for (std::int32_t bit = zbitlength(e) - 2; bit >= 0; --bit) {
        zsqmod(result, n, result);
        if (BitAt(e, bit)) {
            zmulmod(result, base, n, result);
        }
    }
}

void SlidingWindowExpMod(ZNumber base, ZNumber e, ZNumber n, ZNumber& result)
{
    thread_local ScratchNumber oddPowers[1 << (kMaxWindowBits - 1)];
    thread_local ScratchNumber baseSquaredStorage;
    ZNumber& baseSquared = baseSquaredStorage.m_number;
    const std::int32_t bits = zbitlength(e);
    const std::int32_t k = WindowBits(bits);
    const std::int32_t entries = std::int32_t{1} << (k - 1);
    zcopy(base, oddPowers[0].m_number);
    zsqmod(base, n, baseSquared);
    for (std::int32_t i = 1; i < entries; ++i) {
        zmulmod(oddPowers[i - 1].m_number, baseSquared, n, oddPowers[i].m_number);
    }
    bool started = false;
    std::int32_t bit = bits - 1;
    while (bit >= 0) {
        if (!BitAt(e, bit)) {
            zsqmod(result, n, result);
            --bit;
            continue;
        }
        // The longest window of at most k bits from here that ends in a set bit.
        std::int32_t low = bit - k + 1 < 0 ? 0 : bit - k + 1;
        while (!BitAt(e, low)) {
            ++low;
        }
        std::int32_t window = 0;
        for (std::int32_t i = bit; i >= low; --i) {
            window = (window << 1) | (BitAt(e, i) ? 1 : 0);
        }
        if (started) {
            for (std::int32_t i = bit; i >= low; --i) {
                zsqmod(result, n, result);
            }
            zmulmod(result, oddPowers[window >> 1].m_number, n, result);
        } else {
            zcopy(oddPowers[window >> 1].m_number, result);
            started = true;
        }
        bit = low - 1;
    }
}

} // namespace

int zjacobi(ZNumber a, ZNumber n)
{
    thread_local ScratchNumber topStorage;
    ZNumber& top = topStorage.m_number;
    thread_local ScratchNumber bottomStorage;
    ZNumber& bottom = bottomStorage.m_number;
    zcopy(a, top);
    zcopy(n, bottom);
    int t = 1;
    while (!IsZero(top)) {
        const std::int32_t k = zoddpart(top);
        const std::int32_t bottomMod8 = zsmod(bottom, 8);
        if ((k & 1) != 0 && (bottomMod8 == 3 || bottomMod8 == 5)) {
            t = -t;
        }
        if (zsmod(top, 4) == 3 && bottomMod8 % 4 == 3) {
            t = -t;
        }
        std::swap(top, bottom);
        zmod(top, bottom, top);
    }
    return IsSmall(bottom, 1) ? t : 0;
}

void zmulmod(ZNumber a, ZNumber b, ZNumber n, ZNumber& c)
{
    thread_local ScratchNumber productStorage;
    ZNumber& product = productStorage.m_number;
    zmul(a, b, product);
    zmod(product, n, c);
}

void zsqmod(ZNumber a, ZNumber n, ZNumber& c)
{
    thread_local ScratchNumber squareStorage;
    ZNumber& square = squareStorage.m_number;
    zsq(a, square);
    zmod(square, n, c);
}

void zexpmod(ZNumber base, ZNumber e, ZNumber n, ZNumber& c)
{
    if (IsNegative(base) || zcompare(base, n) >= 0 || IsNegative(n) || zbitlength(n) <= 1) {
        Fatal("模幂运算: 无效参数!");
    }
    // Results go through scratch because c may share storage with any operand.
    thread_local ScratchNumber resultStorage;
    ZNumber& result = resultStorage.m_number;
    thread_local ScratchNumber exponentStorage;
    ZNumber& exponent = exponentStorage.m_number;
    zcopy(e, exponent);
    const bool invert = IsNegative(exponent);
    if (invert) {
        exponent[0] = -exponent[0];
    }
    if (IsZero(exponent)) {
        zfromint(1, result);
    } else if (Size(base) == 1) {
        SmallBaseExpMod(Limbs(base)[0], exponent, n, result);
    } else if (IsSmall(exponent, 1)) {
        zcopy(base, result);
    } else if (IsSmall(exponent, 2)) {
        zsqmod(base, n, result);
    } else if (zbitlength(exponent) <= kBinaryMethodMaxBits) {
        BinaryExpMod(base, exponent, n, result);
    } else {
        SlidingWindowExpMod(base, exponent, n, result);
    }
    if (invert) {
        zinvmod(result, n, result);
    }
    zcopy(result, c);
}

void zinvmod(ZNumber a, ZNumber n, ZNumber& c)
{
    if (IsNegative(n) || zbitlength(n) <= 1) {
        Fatal("模逆运算: 第二输入 <= 1!");
    }
    if (IsNegative(a)) {
        Fatal("模逆运算: 第一输入为负数!");
    }
    if (zcompare(a, n) >= 0) {
        Fatal("模逆运算: 第一输入太大!");
    }
    // Extended Euclid keeping only the coefficient of a: t * a = r (mod n).
    thread_local ScratchNumber r0Storage;
    ZNumber& r0 = r0Storage.m_number;
    thread_local ScratchNumber r1Storage;
    ZNumber& r1 = r1Storage.m_number;
    thread_local ScratchNumber t0Storage;
    ZNumber& t0 = t0Storage.m_number;
    thread_local ScratchNumber t1Storage;
    ZNumber& t1 = t1Storage.m_number;
    thread_local ScratchNumber quotientStorage;
    ZNumber& quotient = quotientStorage.m_number;
    thread_local ScratchNumber remainderStorage;
    ZNumber& remainder = remainderStorage.m_number;
    thread_local ScratchNumber stepStorage;
    ZNumber& step = stepStorage.m_number;
    zcopy(n, r0);
    zcopy(a, r1);
    zfromint(0, t0);
    zfromint(1, t1);
    while (!IsZero(r1)) {
        zdiv(r0, r1, quotient, remainder);
        std::swap(r0, r1);
        std::swap(r1, remainder);
        zmul(quotient, t1, step);
        AddSigned(t0, step, true, t0);
        std::swap(t0, t1);
    }
    if (!IsSmall(r0, 1)) {
        Fatal("zinvmod未定义逆元!");
    }
    zmod(t0, n, c);
}

} // namespace quillmere
