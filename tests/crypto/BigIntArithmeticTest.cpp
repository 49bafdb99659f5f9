/*
 * Checks the big-integer routines against GMP. Each number is built as a GMP value and copied into
 * the library's form through the test helpers. It is then run through the operation under test and
 * compared with GMP's result. Where the result variable is also an operand, the operand is
 * reloaded before each call. Lengths are counted in 30-bit limbs and chosen on both sides of the
 * size thresholds, with random and extreme limb patterns and every sign combination.
 */
#include "crypto/BigInt.h"

#include "tests/crypto/BigIntGmpHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

using test::Equals;
using test::FromMpz;
using test::IsWellFormed;
using test::Mpz;
using test::RandomMpz;
using test::ToMpz;
using test::ZHolder;

// Numbers whose limbs are mostly 0, 1 or 2^30 - 1: the patterns that drive
// carries, borrows and quotient corrections to their limits.
Mpz ExtremeMpz(std::mt19937_64& rng, std::int32_t limbs, bool negative)
{
    static const std::int32_t kPatterns[] = {0, 1, (1 << 30) - 1, 1 << 29, (1 << 29) - 1};
    std::vector<std::int32_t> words(static_cast<size_t>(limbs));
    for (auto& word : words) {
        // One limb in four is a random 30-bit value; the rest take a pattern.
        word = (rng() % 4 == 0) ? static_cast<std::int32_t>(rng() & ((1u << 30) - 1)) : kPatterns[rng() % 5];
    }
    // A zero top limb would make the number shorter than asked, so it is forced to all ones.
    if (words.back() == 0) {
        words.back() = (1 << 30) - 1;
    }
    Mpz result;
    // Words go in least significant first, 32 bits each with the top 2 bits as nails, so every
    // word carries one 30-bit limb.
    mpz_import(result.get(), words.size(), -1, sizeof(std::int32_t), 0, 2, words.data());
    if (negative) {
        mpz_neg(result.get(), result.get());
    }
    return result;
}

// Operand lengths in limbs for a and b.
struct LengthPair
{
    std::int32_t a;
    std::int32_t b;
};

// Both sides of the Karatsuba thresholds (16 limbs for products, 32 for
// squares), and far above them with unbalanced lengths.
const std::vector<LengthPair> kProductLengths = {
    {1, 1},     {2, 1},    {15, 15},   {15, 16},     {16, 15},   {16, 16},   {17, 16},   {16, 17},
    {31, 31},   {32, 32},  {33, 20},   {47, 16},     {16, 48},   {64, 63},   {100, 16},  {16, 100},
    {199, 200}, {300, 47}, {513, 700}, {1000, 1000}, {2000, 37}, {1500, 17}, {17, 1500}, {777, 390}};

TEST(BigIntArithmeticTest, ProductMatchesGmpAcrossThresholdsAndSigns)
{
    std::mt19937_64 rng(1);
    for (const auto& lengths : kProductLengths) {
        // Four sign combinations times three rounds for each length pair.
        for (int signs = 0; signs < 4; ++signs) {
            for (int round = 0; round < 3; ++round) {
                const bool extreme = round == 2;
                // Bit 0 of signs negates a and bit 1 negates b, so signs 2 gives a positive a and
                // a negative b. Rounds 0 and 1 use random limbs, round 2 extreme ones.
                const Mpz a = extreme ? ExtremeMpz(rng, lengths.a, (signs & 1) != 0)
                                      : RandomMpz(rng, lengths.a, (signs & 1) != 0);
                const Mpz b = extreme ? ExtremeMpz(rng, lengths.b, (signs & 2) != 0)
                                      : RandomMpz(rng, lengths.b, (signs & 2) != 0);
                ZHolder za, zb, zc;
                FromMpz(a, za.ref());
                FromMpz(b, zb.ref());
                zmul(za.get(), zb.get(), zc.ref());
                Mpz expected;
                mpz_mul(expected.get(), a.get(), b.get());
                ASSERT_TRUE(Equals(expected, zc.get())) << lengths.a << " x " << lengths.b << " signs " << signs;
            }
        }
    }
}

TEST(BigIntArithmeticTest, SquareMatchesGmpAcrossThresholds)
{
    std::mt19937_64 rng(2);
    for (std::int32_t length : {1, 2, 15, 16, 30, 31, 32, 33, 47, 63, 64, 65, 100, 257, 1000, 2049}) {
        for (int round = 0; round < 4; ++round) {
            const bool negative = (round & 1) != 0;
            // Rounds 0 and 1 are random, 2 and 3 extreme, and odd rounds are negative.
            const Mpz a = round < 2 ? RandomMpz(rng, length, negative) : ExtremeMpz(rng, length, negative);
            ZHolder za, zc;
            FromMpz(a, za.ref());
            zsq(za.get(), zc.ref());
            Mpz expected;
            mpz_mul(expected.get(), a.get(), a.get());
            ASSERT_TRUE(Equals(expected, zc.get())) << length << " limbs";
            // The same number as both factors goes the squaring way and must agree.
            ZHolder zd;
            zmul(za.get(), za.get(), zd.ref());
            ASSERT_TRUE(Equals(expected, zd.get())) << length << " limbs";
        }
    }
}

TEST(BigIntArithmeticTest, ZeroOperandsGiveNonNegativeZero)
{
    std::mt19937_64 rng(3);
    ZHolder zero, negative, product, unallocated;
    zfromint(0, zero.ref());
    FromMpz(RandomMpz(rng, 40, true), negative.ref());
    // Zero times a negative must not come back as a negative zero.
    zmul(zero.get(), negative.get(), product.ref());
    EXPECT_TRUE(Equals(Mpz(0), product.get()));
    // A holder that was never assigned counts as zero.
    zmul(negative.get(), unallocated.get(), product.ref());
    EXPECT_TRUE(Equals(Mpz(0), product.get()));
    zsq(unallocated.get(), product.ref());
    EXPECT_TRUE(Equals(Mpz(0), product.get()));
}

TEST(BigIntArithmeticTest, ResultMayShareStorageWithAnOperand)
{
    std::mt19937_64 rng(4);
    for (std::int32_t length : {3, 20, 40}) {
        const Mpz a = RandomMpz(rng, length, true);
        const Mpz b = RandomMpz(rng, length + 5);
        Mpz product, square, remainder;
        mpz_mul(product.get(), a.get(), b.get());
        mpz_mul(square.get(), a.get(), a.get());
        // Expected values come from GMP first, since the aliased calls below overwrite x and y.
        mpz_fdiv_r(remainder.get(), a.get(), b.get());

        ZHolder x, y;
        FromMpz(a, x.ref());
        FromMpz(b, y.ref());
        // The result replaces an operand here, x first and then y below. x is reloaded before each
        // call because the previous call overwrote it.
        zmul(x.get(), y.get(), x.ref());
        EXPECT_TRUE(Equals(product, x.get()));
        FromMpz(a, x.ref());
        zmul(x.get(), y.get(), y.ref());
        EXPECT_TRUE(Equals(product, y.get()));
        FromMpz(a, x.ref());
        zsq(x.get(), x.ref());
        EXPECT_TRUE(Equals(square, x.get()));
        FromMpz(a, x.ref());
        FromMpz(b, y.ref());
        zmod(x.get(), y.get(), x.ref());
        EXPECT_TRUE(Equals(remainder, x.get()));
        FromMpz(a, x.ref());
        zmod(x.get(), y.get(), y.ref());
        EXPECT_TRUE(Equals(remainder, y.get()));
    }
}

TEST(BigIntArithmeticTest, RemainderTakesTheSignOfTheDivisor)
{
    struct Case
    {
        long a, b, expected;
    };
    // Floor division: -7 / 3 floors to -3, and -7 - 3 * -3 = 2. 7 / -3 floors to -3, and 7 - (-3)
    // * (-3) = -2.
    const Case cases[] = {{-7, 3, 2}, {7, -3, -2}, {-7, -3, -1}, {7, 3, 1}, {-6, 3, 0}, {6, -3, 0}, {0, -5, 0}};
    for (const auto& c : cases) {
        ZHolder a, b, r;
        zfromint(static_cast<std::int32_t>(c.a), a.ref());
        zfromint(static_cast<std::int32_t>(c.b), b.ref());
        zmod(a.get(), b.get(), r.ref());
        EXPECT_TRUE(Equals(Mpz(c.expected), r.get())) << c.a << " mod " << c.b;
    }
}

TEST(BigIntArithmeticTest, DivisionMatchesGmpFloorDivision)
{
    std::mt19937_64 rng(5);
    const std::vector<LengthPair> lengths = {{1, 1},    {1, 2},     {2, 2},  {3, 2},   {5, 5},
                                             {6, 5},    {40, 2},    {40, 3}, {40, 17}, {100, 40},
                                             {100, 99}, {300, 150}, {2, 1},  {64, 1},  {5, 30}};
    for (const auto& pair : lengths) {
        for (int signs = 0; signs < 4; ++signs) {
            for (int round = 0; round < 6; ++round) {
                const bool extreme = round >= 3;
                const bool aNegative = (signs & 1) != 0;
                const bool bNegative = (signs & 2) != 0;
                // Rounds 0 to 2 use random limbs and 3 to 5 extreme ones. Pairs such as {1, 2} and
                // {5, 30} have the longer divisor, so the floor quotient is 0 or -1.
                const Mpz a = extreme ? ExtremeMpz(rng, pair.a, aNegative) : RandomMpz(rng, pair.a, aNegative);
                Mpz b = extreme ? ExtremeMpz(rng, pair.b, bNegative) : RandomMpz(rng, pair.b, bNegative);
                Mpz expectedQ, expectedR;
                // GMP's fdiv rounds the quotient toward minus infinity, giving a remainder with
                // the divisor's sign, which zmod and zdiv must match.
                mpz_fdiv_qr(expectedQ.get(), expectedR.get(), a.get(), b.get());
                ZHolder za, zb, q, r, m;
                FromMpz(a, za.ref());
                FromMpz(b, zb.ref());
                zmod(za.get(), zb.get(), m.ref());
                ASSERT_TRUE(Equals(expectedR, m.get())) << a.str() << " mod " << b.str();
                // zdiv must return both the floor quotient and a remainder that agrees with zmod.
                zdiv(za.get(), zb.get(), q.ref(), r.ref());
                ASSERT_TRUE(Equals(expectedQ, q.get())) << a.str() << " div " << b.str();
                ASSERT_TRUE(Equals(expectedR, r.get())) << a.str() << " div " << b.str();
            }
        }
    }
}

TEST(BigIntArithmeticTest, DivisionByMachineIntegerMatchesGmp)
{
    std::mt19937_64 rng(6);
    // Divisors include 2^30, which exceeds one limb, and INT_MIN, whose magnitude does not fit in
    // an int32.
    const std::int32_t divisors[] = {1, -1, 2, -2, 3, 8, -7, 1 << 29, (1 << 30) - 1, 1 << 30, INT_MAX, INT_MIN, -12345};
    for (std::int32_t s : divisors) {
        for (std::int32_t length : {1, 2, 7, 40}) {
            for (bool negative : {false, true}) {
                const Mpz a = RandomMpz(rng, length, negative);
                const Mpz divisor(static_cast<long>(s));
                Mpz expectedQ, expectedR;
                mpz_fdiv_qr(expectedQ.get(), expectedR.get(), a.get(), divisor.get());
                ZHolder za, q;
                FromMpz(a, za.ref());
                // The remainder is compared as a plain integer: its magnitude is below |s|, so it
                // fits in an int32. zsdiv returns the same remainder while writing the quotient to
                // q.
                EXPECT_EQ(mpz_get_si(expectedR.get()), zsmod(za.get(), s)) << a.str() << " smod " << s;
                EXPECT_EQ(mpz_get_si(expectedR.get()), zsdiv(za.get(), s, q.ref())) << a.str() << " sdiv " << s;
                EXPECT_TRUE(Equals(expectedQ, q.get())) << a.str() << " sdiv " << s;
            }
        }
    }
}

TEST(BigIntArithmeticTest, MachineIntegerSumAndProductMatchGmp)
{
    std::mt19937_64 rng(7);
    const std::int32_t operands[] = {0, 1, -1, 2, -2, (1 << 30) - 1, 1 << 30, INT_MAX, INT_MIN, 977};
    // Values include plus and minus 2^30, just past one limb, and -2^31, the int32 minimum.
    std::vector<Mpz> values = {Mpz(0), Mpz(1), Mpz(-1), Mpz(1L << 30), Mpz(-(1L << 30)), Mpz(-(1L << 31))};
    values.push_back(RandomMpz(rng, 4));
    values.push_back(RandomMpz(rng, 4, true));
    for (const auto& value : values) {
        for (std::int32_t s : operands) {
            const Mpz small(static_cast<long>(s));
            Mpz sum, product;
            mpz_add(sum.get(), value.get(), small.get());
            mpz_mul(product.get(), value.get(), small.get());
            ZHolder a, c;
            FromMpz(value, a.ref());
            zsadd(a.get(), s, c.ref());
            EXPECT_TRUE(Equals(sum, c.get())) << value.str() << " + " << s;
            zsmul(a.get(), s, c.ref());
            EXPECT_TRUE(Equals(product, c.get())) << value.str() << " * " << s;
            zsmul(a.get(), s, a.ref());
            EXPECT_TRUE(Equals(product, a.get())) << value.str() << " *= " << s;
        }
        Mpz doubled;
        mpz_mul_ui(doubled.get(), value.get(), 2);
        ZHolder a;
        FromMpz(value, a.ref());
        // Doubling is checked only in place, writing over its operand.
        zdouble(a.get(), a.ref());
        EXPECT_TRUE(Equals(doubled, a.get())) << "2 * " << value.str();
    }
}

TEST(BigIntArithmeticTest, ShiftsMoveTheMagnitudeAndKeepTheSign)
{
    std::mt19937_64 rng(8);
    // Counts straddle multiples of the 30-bit limb, and 300 and 301 shift every bit of a 10-limb
    // value out.
    const std::int32_t counts[] = {0, 1, 29, 30, 31, 59, 60, 61, 100, 299, 300, 301};
    for (bool negative : {false, true}) {
        const Mpz value = RandomMpz(rng, 10, negative);
        for (std::int32_t count : counts) {
            Mpz left, right;
            mpz_mul_2exp(left.get(), value.get(), static_cast<mp_bitcnt_t>(count));
            // Truncating division by a power of two shifts the magnitude and keeps the sign, so -5
            // >> 1 is -2, not the floor value -3.
            mpz_tdiv_q_2exp(right.get(), value.get(), static_cast<mp_bitcnt_t>(count));
            ZHolder a, c;
            FromMpz(value, a.ref());
            zlshift(a.get(), count, c.ref());
            EXPECT_TRUE(Equals(left, c.get())) << value.str() << " << " << count;
            // A negative count shifts the other way.
            zrshift(a.get(), -count, c.ref());
            EXPECT_TRUE(Equals(left, c.get())) << value.str() << " >> -" << count;
            zrshift(a.get(), count, c.ref());
            EXPECT_TRUE(Equals(right, c.get())) << value.str() << " >> " << count;
            zlshift(a.get(), -count, c.ref());
            EXPECT_TRUE(Equals(right, c.get())) << value.str() << " << -" << count;
            zlshift(a.get(), count, a.ref());
            EXPECT_TRUE(Equals(left, a.get())) << value.str() << " <<= " << count;
            // a holds the left-shifted value here, so shifting it back must give the original.
            zrshift(a.get(), count, a.ref());
            EXPECT_TRUE(Equals(value, a.get())) << value.str() << " round trip " << count;
        }
    }
}

TEST(BigIntArithmeticTest, OddPartStripsTheLargestPowerOfTwo)
{
    struct Case
    {
        const char* value;
        std::int32_t exponent;
        const char* odd;
    };
    // Zero stays zero with exponent 0. 1073741824 is 2^30 and the last value is 3 * 2^60, so the
    // exponent spans one and then two whole limbs.
    const Case cases[] = {{"0", 0, "0"},    {"1", 0, "1"},           {"96", 5, "3"},
                          {"-40", 3, "-5"}, {"1073741824", 30, "1"}, {"3458764513820540928", 60, "3"}};
    for (const auto& c : cases) {
        ZHolder a;
        FromMpz(Mpz(c.value), a.ref());
        // zoddpart returns the exponent and divides the number in place.
        EXPECT_EQ(c.exponent, zoddpart(a.ref())) << c.value;
        EXPECT_TRUE(Equals(Mpz(c.odd), a.get())) << c.value;
    }
}

} // namespace
} // namespace quillmere
