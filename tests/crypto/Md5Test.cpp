/*
 * Checks ComputeMd5 against the RFC 1321 test suite and a one-million-byte message. It also checks
 * that a null pointer is accepted only with length 0. Hex renders each digest byte as two
 * lowercase digits, high nibble first, so results compare as strings.
 */
#include "crypto/Md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

std::string Hex(const Md5Digest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : digest) {
        // The high nibble comes first, matching the way the reference digests are written.
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

struct Md5Case
{
    const char* message;
    const char* digest;
};

// The fixture only carries the parameter; each listed case becomes its own test.
class Md5SuiteTest : public ::testing::TestWithParam<Md5Case>
{};

// The test suite of RFC 1321, appendix A.5.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5SuiteTest,
    ::testing::Values(Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                              "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Md5Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                              "57edf4a22be3c955ac49da2e2107b67a"}));

TEST_P(Md5SuiteTest, KnownAnswer)
{
    const std::string message = GetParam().message;
    Md5Digest digest{};
    // The string's bytes are passed unchanged, so the empty message hashes zero bytes.
    ASSERT_TRUE(ComputeMd5(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), digest));
    EXPECT_EQ(Hex(digest), GetParam().digest);
}

TEST(Md5Test, NullPointerOnlyForEmptyInput)
{
    Md5Digest digest{};
    // A null pointer with length 0 hashes as the empty message and gives the same digest as the
    // first suite case.
    ASSERT_TRUE(ComputeMd5(nullptr, 0, digest));
    EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
    // A null pointer with a non-zero length is refused with false, and nothing is read.
    EXPECT_FALSE(ComputeMd5(nullptr, 1, digest));
}

TEST(Md5Test, MillionTimesA)
{
    // One million bytes spans 15,625 full 64-byte blocks, so the padding falls into a separate
    // final block.
    const std::vector<std::uint8_t> data(1000000, 'a');
    Md5Digest digest{};
    ASSERT_TRUE(ComputeMd5(data.data(), data.size(), digest));
    EXPECT_EQ(Hex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

} // namespace
} // namespace quillmere
