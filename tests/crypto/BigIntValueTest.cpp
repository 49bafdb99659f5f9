/*
 * Tests the CBigInt value class. Its operators are checked against GMP on random byte strings,
 * copies are shown to own separate storage while moves hand storage over, and a byte string is
 * round-tripped. Decimal reads the raw ZNumber through Get and converts it with the GMP helpers.
 */
#include "crypto/CBigInt.h"

#include "tests/crypto/BigIntGmpHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

using test::Mpz;
using test::ToMpz;

std::string Decimal(const CBigInt& value)
{
    return ToMpz(value.Get()).str();
}

TEST(BigIntValueTest, OperatorsMatchGmp)
{
    std::mt19937_64 rng(31);
    for (int round = 0; round < 50; ++round) {
        // Both lengths are at least 1 byte, so neither operand is built from an empty string.
        std::vector<std::uint8_t> aBytes(1 + rng() % 40);
        std::vector<std::uint8_t> bBytes(1 + rng() % 20);
        for (auto& b : aBytes) {
            b = static_cast<std::uint8_t>(rng());
        }
        for (auto& b : bBytes) {
            b = static_cast<std::uint8_t>(rng());
        }
        // Setting the top bit of the last byte makes b non-zero.
        bBytes.back() |= 0x80; // non-zero divisor
        // s is any int32, including negative values, so the scalar operators also see signed
        // operands.
        const auto s = static_cast<std::int32_t>(rng());
        const CBigInt a(aBytes.data(), static_cast<std::int32_t>(aBytes.size()));
        const CBigInt b(bBytes.data(), static_cast<std::int32_t>(bBytes.size()));
        Mpz ma, mb, product, remainder, sum, scaled;
        // The bytes are read least significant first, the order the CBigInt byte constructor is
        // expected to use.
        mpz_import(ma.get(), aBytes.size(), -1, 1, 0, 0, aBytes.data());
        mpz_import(mb.get(), bBytes.size(), -1, 1, 0, 0, bBytes.data());
        mpz_mul(product.get(), ma.get(), mb.get());
        // Both operands are non-negative, so the floor remainder equals the ordinary remainder.
        mpz_fdiv_r(remainder.get(), ma.get(), mb.get());
        const Mpz ms(static_cast<long>(s));
        mpz_add(sum.get(), ma.get(), ms.get());
        mpz_mul(scaled.get(), ma.get(), ms.get());
        EXPECT_EQ(product.str(), Decimal(a * b));
        EXPECT_EQ(remainder.str(), Decimal(a % b));
        EXPECT_EQ(sum.str(), Decimal(a + s));
        EXPECT_EQ(scaled.str(), Decimal(a * s));
    }
}

TEST(BigIntValueTest, CopiesAreIndependentAndMovesHandOverStorage)
{
    CBigInt a(1234567);
    CBigInt copy(a);
    EXPECT_TRUE(copy == a);
    // Different storage pointers show the copy is deep, and the scaling below leaves a unchanged.
    EXPECT_NE(copy.Get(), a.Get());
    copy = copy * 3;
    EXPECT_EQ("1234567", Decimal(a));
    EXPECT_EQ("3703701", Decimal(copy));

    const ZNumber storage = copy.Get();
    CBigInt moved(std::move(copy));
    // A moved-to object holds the same pointer, so the move transferred the limbs instead of
    // copying them.
    EXPECT_EQ(storage, moved.Get()) << "a move takes the storage as it is";
    CBigInt assigned;
    assigned = std::move(moved);
    EXPECT_EQ(storage, assigned.Get());
    EXPECT_EQ("3703701", Decimal(assigned));

    const CBigInt unallocated;
    // A default-constructed value holds no storage, yet it compares equal to 0 and works as an
    // operand.
    EXPECT_EQ(nullptr, unallocated.Get());
    EXPECT_TRUE(unallocated == CBigInt(0));
    EXPECT_EQ("5", Decimal(unallocated + 5));
}

TEST(BigIntValueTest, BytesRoundTrip)
{
    // Read least significant first, these bytes are 0x12345678. Its highest set bit is bit 28, so
    // the bit length is 29, and the zero top byte adds nothing.
    const std::uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0x00};
    const CBigInt value(bytes, 5);
    EXPECT_EQ(29, value.BitLength());
    std::uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    value.ToBytes(out, 5);
    EXPECT_EQ(0, std::memcmp(bytes, out, 5));
    // The untouched sentinel shows ToBytes writes only the 5 bytes it was asked for.
    EXPECT_EQ(0xEE, out[5]);
}

} // namespace
} // namespace quillmere
