#pragma once
// Room crypto: AES, big integers, the verifier, MD5, the password buffer, sealed keys and streams.

#include <cstdint>

// Arbitrary-precision signed integers in sign-magnitude form, radix 2^30.
//
// A number variable (ZNumber) points at the length word of one heap block laid
// out as: header word (capacity in limbs x 2), length word n, capacity limbs.
// |n| limbs are in use, least significant first, each below 2^30; the sign of n
// is the sign of the number. Zero is n = 1 with limb 0. A null variable is an
// unallocated number and reads as 0.
//
// Operands are passed by value, results through an output reference; the same
// variable may be both operand and result. Every failure is fatal (see
// crypto/FatalError.h): nothing is returned to the caller.
//
// Several operations keep scratch storage between calls, one set per thread:
// threads may compute at once, each on its own variables.

namespace quillmere {

using ZNumber = std::int32_t*;

constexpr std::int32_t kZRadixBits = 30;
constexpr std::int32_t kZRadix = std::int32_t{1} << kZRadixBits;
constexpr std::int32_t kZLimbMask = kZRadix - 1;
constexpr std::int32_t kZMaxLimbs = 8947847;
constexpr std::int32_t kZMaxBytes = 268435452;

// Storage.
void zsetlength(ZNumber& a, std::int32_t limbs);
void zfree(ZNumber& a);

// Conversion.
void zfromint(std::int32_t value, ZNumber& a);
void zcopy(ZNumber a, ZNumber& b);
void zfrombytes(const std::uint8_t* bytes, std::int32_t length, ZNumber& a);
void ztobytes(ZNumber a, std::uint8_t* bytes, std::int32_t length);
[[nodiscard]] std::int32_t zbitlength(ZNumber a);
[[nodiscard]] int zcompare(ZNumber a, ZNumber b);

// Arithmetic.
void zsadd(ZNumber a, std::int32_t s, ZNumber& c);
void zdouble(ZNumber a, ZNumber& c);
void zsmul(ZNumber a, std::int32_t s, ZNumber& c);
void zmul(ZNumber a, ZNumber b, ZNumber& c);
void zsq(ZNumber a, ZNumber& c);
void zrshift(ZNumber a, std::int32_t bits, ZNumber& c);
void zlshift(ZNumber a, std::int32_t bits, ZNumber& c);

// Division, floor semantics: remainders take the sign of the divisor.
void zmod(ZNumber a, ZNumber b, ZNumber& r);
[[nodiscard]] std::int32_t zsmod(ZNumber a, std::int32_t s);
// q = floor(a / s); returns a mod s.
std::int32_t zsdiv(ZNumber a, std::int32_t s, ZNumber& q);
// q = floor(a / b), r = a mod b; q and r must be different variables.
void zdiv(ZNumber a, ZNumber b, ZNumber& q, ZNumber& r);
// Divides a by the largest power of two dividing it; returns that exponent.
std::int32_t zoddpart(ZNumber& a);

// Number theory.
[[nodiscard]] int zjacobi(ZNumber a, ZNumber n);
void zmulmod(ZNumber a, ZNumber b, ZNumber n, ZNumber& c);
void zsqmod(ZNumber a, ZNumber n, ZNumber& c);
void zexpmod(ZNumber base, ZNumber e, ZNumber n, ZNumber& c);
void zinvmod(ZNumber a, ZNumber n, ZNumber& c);

} // namespace quillmere
