/*
 * Checks the big integers' conversions to and from bytes and machine integers, along with bit
 * length, comparison, copying and the storage layout. By the helpers below, a number points at its
 * signed limb count, with 30-bit limbs after it and a header word before it holding twice the
 * capacity. Zero is stored as one limb of 0. Byte conversions are little-endian and carry only the
 * magnitude.
 */
#include "crypto/BigInt.h"

#include "tests/crypto/BigIntGmpHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace quillmere {
namespace {

using test::FromMpz;
using test::IsWellFormed;
using test::Mpz;
using test::RandomMpz;
using test::ToMpz;
using test::ZHolder;

using Bytes = std::vector<std::uint8_t>;

std::vector<std::int32_t> LimbsOf(ZNumber a)
{
    // The length word's sign is the number's sign, so its absolute value counts the limbs.
    const std::int32_t length = a[0] < 0 ? -a[0] : a[0];
    return std::vector<std::int32_t>(a + 1, a + 1 + length);
}

std::int32_t CapacityOf(ZNumber a)
{
    // Halving drops the low bit, which the storage test expects to be 0.
    return a[-1] / 2;
}

TEST(BigIntConversionTest, FromBytesBuildsTheExpectedLimbs)
{
    struct Case
    {
        Bytes bytes;
        std::int32_t length; // the length passed, which may be shorter than bytes
        std::vector<std::int32_t> limbs;
    };
    // Bytes 00 00 00 40 are 2^30, one past a limb, so the limbs are {0, 1}. FF FF FF FF keeps 30
    // ones in the low limb and 3 above it. A negative length or all-zero bytes give zero, and
    // length 3 reads only the first three bytes.
    const std::vector<Case> cases = {
        {{}, 0, {0}},
        {{0x12}, -3, {0}},
        {Bytes(16, 0), 16, {0}},
        {{0x01, 0x00, 0x00, 0x00}, 4, {1}},
        {{0x00, 0x00, 0x00, 0x40}, 4, {0, 1}},
        {{0xFF, 0xFF, 0xFF, 0x3F}, 4, {(1 << 30) - 1}},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4, {(1 << 30) - 1, 3}},
        {{0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, 6, {5}},
        {{0x05, 0x00, 0x00, 0xC0, 0xFF}, 3, {5}},
    };
    for (const auto& c : cases) {
        ZHolder a;
        zfrombytes(c.bytes.data(), c.length, a.ref());
        ASSERT_TRUE(IsWellFormed(a.get()));
        EXPECT_GE(a.get()[0], 1) << "never negative";
        EXPECT_EQ(c.limbs, LimbsOf(a.get())) << "length " << c.length;
    }
}

TEST(BigIntConversionTest, ToBytesPadsOrTruncatesToTheRequestedLength)
{
    ZHolder a;
    const Bytes source = {0x11, 0x22, 0x33, 0x44, 0x55};
    zfrombytes(source.data(), 5, a.ref());
    struct Case
    {
        std::int32_t length;
        Bytes expected;
    };
    // Shorter lengths keep the low bytes; longer ones pad with zeros.
    const std::vector<Case> cases = {
        {0, {}}, {2, {0x11, 0x22}}, {5, source}, {8, {0x11, 0x22, 0x33, 0x44, 0x55, 0, 0, 0}}};
    for (const auto& c : cases) {
        // Two 0xEE guard bytes past the expected output catch any write beyond the requested
        // length.
        Bytes out(c.expected.size() + 2, 0xEE);
        ztobytes(a.get(), out.data(), c.length);
        Bytes expected = c.expected;
        expected.insert(expected.end(), {0xEE, 0xEE});
        EXPECT_EQ(expected, out) << "length " << c.length;
    }
    // Zero, allocated or not, writes zero bytes and nothing for length 0.
    ZHolder zero;
    Bytes out = {0xEE, 0xEE, 0xEE};
    ztobytes(zero.get(), out.data(), 0);
    EXPECT_EQ((Bytes{0xEE, 0xEE, 0xEE}), out);
    ztobytes(zero.get(), out.data(), 2);
    EXPECT_EQ((Bytes{0, 0, 0xEE}), out);
    // The magnitude of a negative number.
    ZHolder negative;
    zfromint(-0x1234, negative.ref());
    ztobytes(negative.get(), out.data(), 3);
    EXPECT_EQ((Bytes{0x34, 0x12, 0}), out);
}

TEST(BigIntConversionTest, BytesRoundTripAgreesWithGmp)
{
    std::mt19937_64 rng(11);
    for (std::int32_t length = 1; length <= 70; ++length) {
        Bytes bytes(static_cast<size_t>(length));
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(rng());
        }
        bytes.back() |= 0x01; // keep every byte significant
        ZHolder a;
        zfrombytes(bytes.data(), length, a.ref());
        Mpz expected;
        // Importing one-byte words least significant first matches the byte order zfrombytes uses.
        mpz_import(expected.get(), bytes.size(), -1, 1, 0, 0, bytes.data());
        const Mpz actual = ToMpz(a.get());
        ASSERT_TRUE(IsWellFormed(a.get()));
        ASSERT_EQ(0, mpz_cmp(expected.get(), actual.get())) << "length " << length;
        // Bit length must match GMP's base-2 size. The top byte is never zero here, so the number
        // is never zero.
        ASSERT_EQ(static_cast<std::int32_t>(mpz_sizeinbase(expected.get(), 2)), zbitlength(a.get()));
        Bytes back(bytes.size());
        ztobytes(a.get(), back.data(), length);
        ASSERT_EQ(bytes, back) << "length " << length;
    }
}

TEST(BigIntConversionTest, BitLengthCountsSignificantBitsOfTheMagnitude)
{
    struct Case
    {
        const char* value;
        std::int32_t bits;
    };
    // 2^30 takes 31 bits, one more than a limb, and the int32 minimum takes 32.
    const Case cases[] = {{"0", 0},
                          {"1", 1},
                          {"-1", 1},
                          {"1073741823", 30},
                          {"1073741824", 31},
                          {"-2147483648", 32},
                          {"1152921504606846976", 61}};
    for (const auto& c : cases) {
        ZHolder a;
        FromMpz(Mpz(c.value), a.ref());
        EXPECT_EQ(c.bits, zbitlength(a.get())) << c.value;
    }
    EXPECT_EQ(0, zbitlength(nullptr));
}

TEST(BigIntConversionTest, FromIntCoversTheWholeRange)
{
    // INT_MIN has magnitude 2^31, and 2^30 and -2^30 pass one limb, so these need two limbs.
    for (std::int32_t value : {0, 1, -1, (1 << 30) - 1, 1 << 30, -(1 << 30), INT_MAX, INT_MIN}) {
        ZHolder a;
        zfromint(value, a.ref());
        ASSERT_TRUE(IsWellFormed(a.get())) << value;
        const Mpz actual = ToMpz(a.get());
        EXPECT_EQ(value, mpz_get_si(actual.get()));
    }
}

TEST(BigIntConversionTest, CompareOrdersBySignThenMagnitude)
{
    const char* ordered[] = {"-2305843009213693952", "-1073741824",        "-5", "-1", "0", "1", "5",
                             "1073741824",           "2305843009213693952"};
    const int count = static_cast<int>(std::size(ordered));
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            ZHolder a, b;
            FromMpz(Mpz(ordered[i]), a.ref());
            FromMpz(Mpz(ordered[j]), b.ref());
            // Each pair must give exactly -1, 0 or 1 by position in the sorted list, not just a
            // value of the right sign.
            EXPECT_EQ(i < j ? -1 : (i > j ? 1 : 0), zcompare(a.get(), b.get())) << ordered[i] << " vs " << ordered[j];
        }
    }
    ZHolder zero, unallocated;
    zfromint(0, zero.ref());
    // An allocated zero and a never-assigned one compare equal.
    EXPECT_EQ(0, zcompare(zero.get(), unallocated.get()));
}

TEST(BigIntConversionTest, CopyDuplicatesAndIgnoresSelfCopy)
{
    std::mt19937_64 rng(12);
    const Mpz value = RandomMpz(rng, 50, true);
    ZHolder a, b;
    FromMpz(value, a.ref());
    zfromint(7, b.ref());
    zcopy(a.get(), b.ref());
    EXPECT_EQ(0, mpz_cmp(value.get(), ToMpz(b.get()).get()));
    EXPECT_NE(a.get(), b.get()) << "a copy has its own storage";
    zcopy(a.get(), a.ref());
    EXPECT_EQ(0, mpz_cmp(value.get(), ToMpz(a.get()).get()));
    ZHolder unallocated;
    // Copying an unallocated source leaves the target at zero.
    zcopy(unallocated.get(), b.ref());
    EXPECT_EQ(0, zbitlength(b.get()));
}

TEST(BigIntStorageTest, CapacityFollowsTheGrowthPolicy)
{
    // First allocation: the next multiple of 4 above the request.
    struct First
    {
        std::int32_t request;
        std::int32_t capacity;
    };
    // First allocation rounds to 4 * (request / 4 + 1): 3 gives 4, 4 gives 8, and 8 gives 12.
    for (const auto& c : {First{0, 4}, First{1, 4}, First{3, 4}, First{4, 8}, First{7, 8}, First{8, 12}}) {
        ZHolder a;
        zsetlength(a.ref(), c.request);
        EXPECT_EQ(c.capacity, CapacityOf(a.get())) << c.request;
        EXPECT_EQ(0, a.get()[-1] % 2) << "header flag";
        EXPECT_EQ(1, a.get()[0]) << "a new number is zero";
        EXPECT_EQ(0, a.get()[1]);
    }
    // Growth: the larger of request + 1 and 1.2 x capacity, rounded up to a multiple of 4.
    struct Growth
    {
        std::int32_t initial;
        std::int32_t request;
        std::int32_t capacity;
    };
    // Worked growth: 99 first gets 100, so a request of 101 takes the larger of 102 and 120,
    // giving 120. 995 first gets 996, so 1001 takes max(1002, 1195.2) rounded up to 1196, and 1200
    // takes 1201 rounded up to 1204. A request of 100 fits the capacity of 100 and leaves it
    // unchanged.
    for (const auto& c : {Growth{7, 9, 12}, Growth{7, 50, 52}, Growth{99, 101, 120}, Growth{99, 100, 100},
                          Growth{995, 1001, 1196}, Growth{995, 1200, 1204}}) {
        ZHolder a;
        zsetlength(a.ref(), c.initial);
        const std::int32_t before = CapacityOf(a.get());
        // Storing a value before growing shows that growth keeps the contents.
        zfromint(-123456789, a.ref());
        zsetlength(a.ref(), c.request);
        EXPECT_EQ(c.request <= before ? before : c.capacity, CapacityOf(a.get())) << c.initial << " -> " << c.request;
        EXPECT_EQ(0, CapacityOf(a.get()) % 4);
        EXPECT_EQ(-123456789, mpz_get_si(ToMpz(a.get()).get())) << "contents kept";
    }
}

TEST(BigIntStorageTest, FreeReleasesAndClearsTheVariable)
{
    ZNumber a = nullptr;
    zfromint(5, a);
    ASSERT_NE(nullptr, a);
    // zfree takes the variable by reference and sets it to null.
    zfree(a);
    EXPECT_EQ(nullptr, a);
    zfree(a); // freeing an unallocated number is harmless
    EXPECT_EQ(nullptr, a);
}

} // namespace
} // namespace quillmere
