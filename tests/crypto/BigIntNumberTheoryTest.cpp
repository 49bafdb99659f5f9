/*
 * Compares zjacobi, zmulmod, zsqmod, zexpmod and zinvmod with GMP on random inputs from fixed
 * seeds, plus a few hand-checked values. Numbers cross into the big-integer type through FromMpz
 * and are checked with Equals, which also verifies the representation. Helpers give values below a
 * bound, odd moduli of an exact limb count, exponents of an exact bit length and the prime 2^127 −
 * 1. Each test has its own seed, so a failure reproduces the same inputs.
 */
#include "crypto/BigInt.h"

#include "tests/crypto/BigIntGmpHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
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

// Draws as many limbs as n has, then reduces modulo n. For example, a 31-bit n gives (31 + 29) /
// 30 = 2 limbs, so a value below 2^60 is drawn and then taken mod n. The result may be zero.
Mpz RandomBelow(std::mt19937_64& rng, const Mpz& n)
{
    const auto limbs = static_cast<std::int32_t>((mpz_sizeinbase(n.get(), 2) + 29) / 30);
    Mpz value = RandomMpz(rng, limbs);
    mpz_mod(value.get(), value.get(), n.get());
    return value;
}

// Setting bit 0 makes the value odd, which the Jacobi symbol needs. The top limb stays non-zero,
// so the limb count is exact.
Mpz RandomOdd(std::mt19937_64& rng, std::int32_t limbs)
{
    Mpz value = RandomMpz(rng, limbs);
    mpz_setbit(value.get(), 0);
    return value;
}

// Computes 2^127 − 1, a Mersenne prime.
Mpz Mersenne127()
{
    Mpz n;
    mpz_ui_pow_ui(n.get(), 2, 127);
    mpz_sub_ui(n.get(), n.get(), 1);
    return n;
}

TEST(BigIntNumberTheoryTest, JacobiSymbolKnownValues)
{
    struct Case
    {
        const char* a;
        const char* n;
        int expected;
    };
    // The table covers n = 1, where the symbol is 1 for any a, values sharing a factor with n (6 /
    // 9 gives 0), and a above n (30 / 7).
    const Case cases[] = {{"2", "7", 1},        {"3", "7", -1},  {"0", "9", 0},   {"6", "9", 0},   {"0", "1", 1},
                          {"5", "1", 1},        {"1", "15", 1},  {"2", "15", 1},  {"7", "15", -1}, {"30", "7", 1},
                          {"1001", "9907", -1}, {"19", "45", 1}, {"8", "21", -1}, {"5", "21", 1}};
    for (const auto& c : cases) {
        ZHolder a, n;
        FromMpz(Mpz(c.a), a.ref());
        FromMpz(Mpz(c.n), n.ref());
        EXPECT_EQ(c.expected, zjacobi(a.get(), n.get())) << "(" << c.a << " / " << c.n << ")";
    }
}

TEST(BigIntNumberTheoryTest, JacobiSymbolMatchesGmp)
{
    std::mt19937_64 rng(21);
    for (std::int32_t limbs : {1, 2, 5, 17, 40}) {
        for (int round = 0; round < 60; ++round) {
            const Mpz n = RandomOdd(rng, limbs);
            // Mostly below n, sometimes above it, sometimes sharing factors with it.
            Mpz a = round % 5 == 0 ? RandomMpz(rng, limbs + 1) : RandomBelow(rng, n);
            // Every seventh round sets a to 12·gcd(a, n). If a already shared a factor with n, the
            // symbol becomes 0; if the gcd was 1, a becomes plain 12.
            if (round % 7 == 0) {
                mpz_gcd(a.get(), a.get(), n.get());
                mpz_mul_ui(a.get(), a.get(), 12);
            }
            ZHolder za, zn;
            FromMpz(a, za.ref());
            FromMpz(n, zn.ref());
            ASSERT_EQ(mpz_jacobi(a.get(), n.get()), zjacobi(za.get(), zn.get())) << a.str() << " / " << n.str();
            // Checks that zjacobi leaves its operands unchanged.
            ASSERT_TRUE(Equals(a, za.get())) << "operands are left alone";
        }
    }
}

TEST(BigIntNumberTheoryTest, ModularProductAndSquareMatchGmp)
{
    std::mt19937_64 rng(22);
    for (std::int32_t limbs : {1, 2, 5, 20, 40}) {
        // The modulus here may be even. Both operands are reduced below it first.
        const Mpz n = RandomMpz(rng, limbs);
        const Mpz a = RandomBelow(rng, n);
        const Mpz b = RandomBelow(rng, n);
        Mpz product, square;
        mpz_mul(product.get(), a.get(), b.get());
        mpz_mod(product.get(), product.get(), n.get());
        mpz_mul(square.get(), a.get(), a.get());
        mpz_mod(square.get(), square.get(), n.get());
        ZHolder za, zb, zn, c;
        FromMpz(a, za.ref());
        FromMpz(b, zb.ref());
        FromMpz(n, zn.ref());
        zmulmod(za.get(), zb.get(), zn.get(), c.ref());
        EXPECT_TRUE(Equals(product, c.get())) << limbs;
        zsqmod(za.get(), zn.get(), c.ref());
        EXPECT_TRUE(Equals(square, c.get())) << limbs;
        // Writing the result over the first operand must give the same product.
        zmulmod(za.get(), zb.get(), zn.get(), za.ref());
        EXPECT_TRUE(Equals(product, za.get())) << limbs;
    }
}

TEST(BigIntNumberTheoryTest, ExpModKnownValue)
{
    ZHolder base, e, n, c;
    zfromint(4, base.ref());
    zfromint(13, e.ref());
    zfromint(497, n.ref());
    zexpmod(base.get(), e.get(), n.get(), c.ref());
    // 4^13 = 67,108,864, and 67,108,864 − 497·135,027 = 445.
    EXPECT_TRUE(Equals(Mpz(445), c.get()));
}

// Exponents of 0, 1, 2, up to 15 bits (binary method) and above (sliding window).
const std::vector<std::int32_t> kExponentBits = {0, 1, 2, 3, 14, 15, 16, 17, 40, 127, 300, 1000};

// A 0-bit request gives zero. Otherwise, for example with 40 bits, 2 limbs (60 bits) are drawn,
// cut to the low 40 bits, and bit 39 is set so the length is exactly 40 bits.
Mpz RandomExponent(std::mt19937_64& rng, std::int32_t bits)
{
    Mpz e;
    if (bits == 0) {
        return e;
    }
    e = RandomMpz(rng, (bits + 29) / 30);
    mpz_fdiv_r_2exp(e.get(), e.get(), static_cast<mp_bitcnt_t>(bits));
    mpz_setbit(e.get(), static_cast<mp_bitcnt_t>(bits - 1));
    return e;
}

TEST(BigIntNumberTheoryTest, ExpModWithSmallBasesMatchesGmp)
{
    std::mt19937_64 rng(23);
    // The bases range from 0 and 1 up to the largest single-limb value, 2^30 − 1.
    const long bases[] = {0, 1, 2, 3, 65537, (1L << 30) - 1};
    for (std::int32_t modulusLimbs : {1, 2, 5, 20}) {
        Mpz n = RandomOdd(rng, modulusLimbs);
        // The fatal cases show that zexpmod refuses a base not below the modulus. Raising n to at
        // least 2^30 keeps every base in the table valid.
        if (mpz_cmp_ui(n.get(), 1L << 30) < 0) {
            mpz_setbit(n.get(), 30); // above every base in the table
        }
        for (long baseValue : bases) {
            for (std::int32_t bits : kExponentBits) {
                const Mpz base(baseValue);
                const Mpz e = RandomExponent(rng, bits);
                Mpz expected;
                mpz_powm(expected.get(), base.get(), e.get(), n.get());
                ZHolder zb, ze, zn, c;
                FromMpz(base, zb.ref());
                FromMpz(e, ze.ref());
                FromMpz(n, zn.ref());
                zexpmod(zb.get(), ze.get(), zn.get(), c.ref());
                ASSERT_TRUE(Equals(expected, c.get())) << baseValue << "^" << e.str() << " mod " << n.str();
            }
        }
    }
}

TEST(BigIntNumberTheoryTest, ExpModWithLargeBasesMatchesGmp)
{
    std::mt19937_64 rng(24);
    for (std::int32_t modulusLimbs : {2, 5, 17, 40}) {
        const Mpz n = RandomMpz(rng, modulusLimbs); // even moduli too
        for (std::int32_t bits : kExponentBits) {
            Mpz base = RandomBelow(rng, n);
            // After reducing modulo n again, the base is still below n, which zexpmod requires.
            mpz_setbit(base.get(), 31); // at least two limbs
            mpz_mod(base.get(), base.get(), n.get());
            const Mpz e = RandomExponent(rng, bits);
            Mpz expected;
            mpz_powm(expected.get(), base.get(), e.get(), n.get());
            ZHolder zb, ze, zn, c;
            FromMpz(base, zb.ref());
            FromMpz(e, ze.ref());
            FromMpz(n, zn.ref());
            zexpmod(zb.get(), ze.get(), zn.get(), c.ref());
            ASSERT_TRUE(Equals(expected, c.get())) << modulusLimbs << " limbs, " << bits << "-bit exponent";
            // The result may replace any operand.
            zexpmod(zb.get(), ze.get(), zn.get(), zb.ref());
            ASSERT_TRUE(Equals(expected, zb.get()));
        }
    }
}

TEST(BigIntNumberTheoryTest, ExpModWithNegativeExponentsInvertsTheResult)
{
    std::mt19937_64 rng(25);
    const Mpz n = Mersenne127(); // prime, so every non-zero base is invertible
    // For negative exponents, mpz_powm raises the inverse. The last exponent tests a multi-limb
    // negative exponent.
    for (const char* exponent : {"-1", "-2", "-3", "-65537", "-123456789012345678901234567890"}) {
        for (bool smallBase : {true, false}) {
            const Mpz base = smallBase ? Mpz(3) : RandomBelow(rng, n);
            const Mpz e{std::string(exponent)};
            Mpz expected;
            mpz_powm(expected.get(), base.get(), e.get(), n.get());
            ZHolder zb, ze, zn, c;
            FromMpz(base, zb.ref());
            FromMpz(e, ze.ref());
            FromMpz(n, zn.ref());
            zexpmod(zb.get(), ze.get(), zn.get(), c.ref());
            EXPECT_TRUE(Equals(expected, c.get())) << base.str() << "^" << exponent;
        }
    }
}

TEST(BigIntNumberTheoryTest, InverseMatchesGmp)
{
    std::mt19937_64 rng(26);
    for (std::int32_t limbs : {1, 2, 5, 30}) {
        for (int round = 0; round < 20; ++round) {
            const Mpz n = RandomOdd(rng, limbs);
            Mpz a = RandomBelow(rng, n);
            Mpz gcd;
            mpz_gcd(gcd.get(), a.get(), n.get());
            // When a shares a factor with n, no inverse exists and zinvmod would end the process,
            // so those rounds are skipped.
            if (mpz_cmp_ui(gcd.get(), 1) != 0) {
                continue;
            }
            Mpz expected;
            // mpz_invert returns non-zero only when an inverse exists.
            ASSERT_NE(0, mpz_invert(expected.get(), a.get(), n.get()));
            ZHolder za, zn, c;
            FromMpz(a, za.ref());
            FromMpz(n, zn.ref());
            zinvmod(za.get(), zn.get(), c.ref());
            ASSERT_TRUE(Equals(expected, c.get())) << a.str() << " mod " << n.str();
        }
    }
}

} // namespace
} // namespace quillmere
