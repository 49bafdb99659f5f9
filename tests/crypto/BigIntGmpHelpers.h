#pragma once

// GMP as an independent oracle for the big-integer tests: numbers cross over
// limb by limb (30-bit words, least significant first), not through the
// conversion functions under test.

#include "crypto/BigInt.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmere::test {

// An mpz_t that cleans up after itself.
class Mpz
{
public:
    Mpz() { mpz_init(m_value); }
    explicit Mpz(long value) { mpz_init_set_si(m_value, value); }
    explicit Mpz(const std::string& decimal) { mpz_init_set_str(m_value, decimal.c_str(), 10); }
    Mpz(const Mpz& other) { mpz_init_set(m_value, other.m_value); }
    Mpz& operator=(const Mpz& other)
    {
        mpz_set(m_value, other.m_value);
        return *this;
    }
    ~Mpz() { mpz_clear(m_value); }

    mpz_ptr get() { return m_value; }
    mpz_srcptr get() const { return m_value; }
    std::string str() const
    {
        char* text = mpz_get_str(nullptr, 10, m_value);
        std::string result(text);
        void (*freeFunction)(void*, size_t) = nullptr;
        mp_get_memory_functions(nullptr, nullptr, &freeFunction);
        freeFunction(text, result.size() + 1);
        return result;
    }

private:
    mpz_t m_value;
};

// Owns a ZNumber for the duration of a test.
class ZHolder
{
public:
    ZHolder() = default;
    ZHolder(const ZHolder&) = delete;
    ZHolder& operator=(const ZHolder&) = delete;
    ~ZHolder() { zfree(m_number); }
    ZNumber& ref() { return m_number; }
    ZNumber get() const { return m_number; }

private:
    ZNumber m_number = nullptr;
};

inline Mpz ToMpz(ZNumber a)
{
    Mpz result;
    if (a == nullptr) {
        return result;
    }
    const std::int32_t length = a[0] < 0 ? -a[0] : a[0];
    mpz_import(result.get(), static_cast<size_t>(length), -1, sizeof(std::int32_t), 0, 2, a + 1);
    if (a[0] < 0) {
        mpz_neg(result.get(), result.get());
    }
    return result;
}

inline void FromMpz(const Mpz& value, ZNumber& a)
{
    size_t count = (mpz_sizeinbase(value.get(), 2) + 29) / 30;
    std::vector<std::int32_t> limbs(count + 1, 0);
    mpz_export(limbs.data(), &count, -1, sizeof(std::int32_t), 0, 2, value.get());
    const auto length = static_cast<std::int32_t>(count == 0 ? 1 : count);
    zsetlength(a, length);
    for (std::int32_t i = 0; i < length; ++i) {
        a[1 + i] = limbs[static_cast<size_t>(i)];
    }
    a[0] = mpz_sgn(value.get()) < 0 ? -length : length;
}

// A random number of exactly `limbs` limbs (top limb non-zero), negative when asked.
inline Mpz RandomMpz(std::mt19937_64& rng, std::int32_t limbs, bool negative = false)
{
    std::vector<std::int32_t> words(static_cast<size_t>(limbs));
    for (auto& word : words) {
        word = static_cast<std::int32_t>(rng() & ((1u << 30) - 1));
    }
    if (words.back() == 0) {
        words.back() = 1;
    }
    Mpz result;
    mpz_import(result.get(), words.size(), -1, sizeof(std::int32_t), 0, 2, words.data());
    if (negative) {
        mpz_neg(result.get(), result.get());
    }
    return result;
}

// Checks the representation invariants: length word, limbs below 2^30, no
// leading zero limb, no negative zero.
inline bool IsWellFormed(ZNumber a)
{
    if (a == nullptr) {
        return true;
    }
    const std::int32_t length = a[0] < 0 ? -a[0] : a[0];
    if (length < 1) {
        return false;
    }
    for (std::int32_t i = 1; i <= length; ++i) {
        if (a[i] < 0 || a[i] >= (1 << 30)) {
            return false;
        }
    }
    if (length > 1 && a[length] == 0) {
        return false;
    }
    return !(a[0] < 0 && length == 1 && a[1] == 0);
}

// The number is well formed and has the value `expected`.
inline ::testing::AssertionResult Equals(const Mpz& expected, ZNumber actual)
{
    if (!IsWellFormed(actual)) {
        return ::testing::AssertionFailure() << "malformed number";
    }
    const Mpz value = ToMpz(actual);
    if (mpz_cmp(expected.get(), value.get()) != 0) {
        return ::testing::AssertionFailure() << "expected " << expected.str() << ", got " << value.str();
    }
    return ::testing::AssertionSuccess();
}

} // namespace quillmere::test
