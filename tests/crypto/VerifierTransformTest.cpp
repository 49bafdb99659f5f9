#include "crypto/VerifierTransform.h"
#include "crypto/PasswordVerifier.h"

#include "tests/crypto/BigIntGmpHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace quillmere {
namespace {

using test::Mpz;

using Bytes = std::vector<std::uint8_t>;

Mpz FromBytes(const Bytes& bytes)
{
    Mpz result;
    mpz_import(result.get(), bytes.size(), -1, 1, 0, 0, bytes.data());
    return result;
}

// The transform written straight from its definition with GMP: J = (M / N);
// R = M^(2X) mod N when J = 1, else R = ((X M mod N)^(2X) mod N) X mod N;
// V = 2R + (M mod 2). Returns V's significant bytes, least significant first.
Bytes OracleTransform(const Mpz& x, const Mpz& n, const Mpz& m)
{
    Mpz exponent;
    mpz_mul_ui(exponent.get(), x.get(), 2);
    Mpz r;
    if (mpz_jacobi(m.get(), n.get()) == 1) {
        mpz_powm(r.get(), m.get(), exponent.get(), n.get());
    } else {
        Mpz u;
        mpz_mul(u.get(), x.get(), m.get());
        mpz_mod(u.get(), u.get(), n.get());
        Mpz w;
        mpz_powm(w.get(), u.get(), exponent.get(), n.get());
        mpz_mul(r.get(), w.get(), x.get());
        mpz_mod(r.get(), r.get(), n.get());
    }
    Mpz v;
    mpz_mul_ui(v.get(), r.get(), 2);
    mpz_add_ui(v.get(), v.get(), mpz_odd_p(m.get()) ? 1 : 0);
    Bytes result((mpz_sizeinbase(v.get(), 2) + 7) / 8);
    if (mpz_sgn(v.get()) == 0) {
        result.clear();
    } else {
        mpz_export(result.data(), nullptr, -1, 1, 0, 0, v.get());
    }
    return result;
}

// The format's parameters, built here rather than read from our constants.
Mpz FormatKey()
{
    return Mpz(65537);
}
Mpz FormatModulus()
{
    Mpz n;
    mpz_ui_pow_ui(n.get(), 2, 127);
    mpz_sub_ui(n.get(), n.get(), 1);
    return n;
}

// The stored verifier of a password block per the oracle: V over the block's beginning.
PasswordBlock OracleVerifier(const PasswordBlock& block)
{
    PasswordBlock result = block;
    const Bytes v = OracleTransform(FormatKey(), FormatModulus(), FromBytes(Bytes(block.begin(), block.end())));
    if (v.size() <= result.size()) {
        std::copy(v.begin(), v.end(), result.begin());
    }
    return result;
}

int ApplyFormat(std::uint8_t* block)
{
    return theVerifier.Apply(kVerifierKey, 3, kVerifierModulus, 16, block, 16, block, 16);
}

TEST(VerifierTransformTest, AllZeroBlockStaysZeroAndSucceeds)
{
    std::array<std::uint8_t, 16> block{};
    EXPECT_EQ(1, ApplyFormat(block.data()));
    EXPECT_EQ((std::array<std::uint8_t, 16>{}), block);
}

TEST(VerifierTransformTest, LowestResultBitIsTheParityOfTheMessage)
{
    const std::vector<std::vector<std::uint8_t>> messages = {
        {0x01},
        {0x02},
        {0x61, 0x62, 0x63},
        {0x60, 0x62, 0x63},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}};
    for (const auto& message : messages) {
        std::array<std::uint8_t, 16> block{};
        std::copy(message.begin(), message.end(), block.begin());
        ASSERT_EQ(1, ApplyFormat(block.data()));
        EXPECT_EQ(message[0] & 1, block[0] & 1) << "first byte " << int{message[0]};
    }
}

TEST(VerifierTransformTest, ResultTooLongForTheOutputLeavesItUntouched)
{
    // With N just below 2^128, some messages give R >= 2^127 and so a 129-bit V.
    Mpz n;
    mpz_ui_pow_ui(n.get(), 2, 128);
    mpz_sub_ui(n.get(), n.get(), 159);
    Bytes nBytes(16);
    mpz_export(nBytes.data(), nullptr, -1, 1, 0, 0, n.get());
    const Bytes xBytes = {0x03};
    Bytes message;
    Bytes expected;
    for (std::uint8_t candidate = 1; candidate < 200 && expected.size() != 17; ++candidate) {
        message = {candidate, 0x5A, 0xC3};
        expected = OracleTransform(FromBytes(xBytes), n, FromBytes(message));
    }
    ASSERT_EQ(17u, expected.size()) << "no message with a 129-bit result found";

    Bytes out(16, 0xEE);
    EXPECT_EQ(0, theVerifier.Apply(xBytes.data(), 1, nBytes.data(), 16, message.data(), 3, out.data(), 16));
    EXPECT_EQ(Bytes(16, 0xEE), out);

    Bytes wide(17, 0xEE);
    EXPECT_EQ(1, theVerifier.Apply(xBytes.data(), 1, nBytes.data(), 16, message.data(), 3, wide.data(), 17));
    EXPECT_EQ(expected, wide);
}

TEST(VerifierTransformTest, ShortResultWritesOnlyItsOwnBytes)
{
    // X = 1, N = 101, M = 5: (5/101) = 1, R = 25, V = 51 is one byte.
    const Bytes x = {1};
    const Bytes n = {101};
    const Bytes m = {5};
    Bytes out(4, 0xEE);
    ASSERT_EQ(1, theVerifier.Apply(x.data(), 1, n.data(), 1, m.data(), 1, out.data(), 4));
    EXPECT_EQ((Bytes{51, 0xEE, 0xEE, 0xEE}), out);
}

TEST(VerifierTransformTest, RandomPasswordBlocksMatchTheIndependentTransform)
{
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> lengths(1, 15);
    std::uniform_int_distribution<int> bytes(0, 255);
    int shortResults = 0;
    for (int round = 0; round < 400; ++round) {
        PasswordBlock block{};
        const int length = lengths(rng);
        for (int i = 0; i < length; ++i) {
            block[static_cast<size_t>(i)] = static_cast<std::uint8_t>(bytes(rng));
        }
        const PasswordBlock expected = OracleVerifier(block);
        const Bytes v = OracleTransform(FormatKey(), FormatModulus(), FromBytes(Bytes(block.begin(), block.end())));
        shortResults += v.size() < 16 ? 1 : 0;

        // In place, as the callers use it, and into a separate buffer.
        Bytes separate(16, 0xEE);
        ASSERT_EQ(1, theVerifier.Apply(kVerifierKey, 3, kVerifierModulus, 16, block.data(), 16, separate.data(), 16));
        EXPECT_TRUE(std::equal(v.begin(), v.end(), separate.begin()));
        EXPECT_TRUE(std::all_of(separate.begin() + static_cast<long>(v.size()), separate.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
        PasswordBlock inPlace = block;
        ASSERT_EQ(1, ApplyFormat(inPlace.data()));
        ASSERT_EQ(expected, inPlace) << "round " << round;
    }
    EXPECT_GT(shortResults, 0) << "no result shorter than 16 bytes was exercised";
}

// Stored verifiers pinned as known answers: carriers written today must unlock
// with every later build.
TEST(PasswordVerifierTest, KnownAnswers)
{
    struct Case
    {
        const char* password;
        PasswordBlock verifier;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {0xc7, 0xf2, 0x5a, 0x90, 0xec, 0x14, 0xbf, 0x0b, 0xbc, 0x51, 0xdb, 0x07, 0xcc, 0x31, 0x1d, 0x1e}},
        {"password", {0xae, 0x55, 0xc4, 0xb5, 0x54, 0x2e, 0x9a, 0x1e, 0x05, 0x76, 0x74, 0x4d, 0x08, 0xa2, 0x59, 0x25}},
        // (M / N) = -1: the second branch.
        {"abc", {0xef, 0x1e, 0xba, 0xfb, 0x75, 0x7f, 0x3d, 0xd8, 0xf8, 0xe5, 0xe6, 0x89, 0xdd, 0x08, 0x9c, 0x7b}},
        {"fifteen-bytes!!",
         {0x9e, 0xc1, 0xc0, 0xbb, 0xe2, 0x69, 0x57, 0xfc, 0xcc, 0x8a, 0x17, 0xad, 0x26, 0xdf, 0xd8, 0xdf}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.verifier, ComputePasswordVerifier(c.password)) << c.password;
    }
}

TEST(PasswordVerifierTest, MatchesTheTransformOfThePasswordBlock)
{
    const std::vector<std::string> passwords = {"", "a", "secret", "fifteen-bytes!!", "sixteen-bytes!!!"};
    for (const auto& password : passwords) {
        PasswordBlock block{};
        std::copy_n(password.begin(), std::min<size_t>(password.size(), 15), block.begin());
        EXPECT_EQ(OracleVerifier(block), ComputePasswordVerifier(password)) << password;
    }
    EXPECT_EQ(ComputePasswordVerifier("secret"), ComputePasswordVerifier("secret"));
    EXPECT_NE(ComputePasswordVerifier("secret"), ComputePasswordVerifier("secreT"));
}

} // namespace
} // namespace quillmere
