#include "crypto/SealKey.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillmere {
namespace {

// The cheapest costs the algorithm allows: derivations take microseconds.
constexpr SealCosts kCheap = SEAL_MIN_COSTS;
const SealSalt kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

struct PasswordCase
{
    const char* name;
    std::string password;
    bool valid;
};

class SealPasswordTest : public ::testing::TestWithParam<PasswordCase>
{};

INSTANTIATE_TEST_SUITE_P(Lengths, SealPasswordTest,
                         ::testing::Values(PasswordCase{"empty", "", false}, PasswordCase{"one", "x", true},
                                           PasswordCase{"fifteen", std::string(15, 'p'), true},
                                           PasswordCase{"sixteen", std::string(16, 'p'), true},
                                           PasswordCase{"max", std::string(255, 'p'), true},
                                           PasswordCase{"over", std::string(256, 'p'), false},
                                           PasswordCase{"zeroInside", std::string("ab\0cd", 5), false},
                                           PasswordCase{"zeroAtEnd", std::string("abcd\0", 5), false},
                                           PasswordCase{"utf8", "\xc3\xa4\xc3\xb6\xc3\xbc-\xe2\x82\xac", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Valid passwords derive; refused ones derive nothing at all.
TEST_P(SealPasswordTest, DerivesOnlyValidPasswords)
{
    const PasswordCase& c = GetParam();
    EXPECT_EQ(SealPasswordValid(c.password), c.valid);
    CSealKey key;
    const std::uint64_t before = SealKeyDerivationCount();
    const SealStatus status = DeriveSealKey(c.password, kSalt, kCheap, SEAL_COST_CEILING, key);
    EXPECT_EQ(status, c.valid ? SealStatus::Ok : SealStatus::PasswordInvalid);
    EXPECT_EQ(SealKeyDerivationCount() - before, c.valid ? 1u : 0u);
}

// The key is Argon2id v1.3 of exactly the password's bytes: libsodium's own
// call with the same inputs gives it, and every byte of a long password counts.
TEST(SealKeyTest, IsArgon2idOfAllPasswordBytes)
{
    const std::string password(255, 'q');
    CSealKey key;
    ASSERT_EQ(DeriveSealKey(password, kSalt, SealCosts{2, 64}, SEAL_COST_CEILING, key), SealStatus::Ok);
    unsigned char expected[32];
    ASSERT_EQ(crypto_pwhash(expected, sizeof expected, password.data(), password.size(), kSalt.data(), 2, 64 * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(0, std::memcmp(key.Data(), expected, sizeof expected));

    std::string changed = password;
    changed[254] = 'r';
    CSealKey other;
    ASSERT_EQ(DeriveSealKey(changed, kSalt, SealCosts{2, 64}, SEAL_COST_CEILING, other), SealStatus::Ok);
    EXPECT_NE(0, std::memcmp(key.Data(), other.Data(), SEAL_KEY_BYTES));
}

struct CostCase
{
    const char* name;
    SealCosts costs;
    SealStatus expected;
};

class SealCostTest : public ::testing::TestWithParam<CostCase>
{};

// Only the cheap accepted rows run a derivation; the ceiling rows are checked
// through the limit alone (running them would take seconds and a gigabyte).
INSTANTIATE_TEST_SUITE_P(
    Limits, SealCostTest,
    ::testing::Values(CostCase{"minimum", SealCosts{1, 8}, SealStatus::Ok},
                      CostCase{"noPasses", SealCosts{0, 64}, SealStatus::Damaged},
                      CostCase{"tooLittleMemory", SealCosts{1, 7}, SealStatus::Damaged},
                      CostCase{"memoryOverCeiling", SealCosts{1, 1024 * 1024 + 1}, SealStatus::CostTooHigh},
                      CostCase{"workOverCeiling", SealCosts{5, 1024 * 1024}, SealStatus::CostTooHigh},
                      CostCase{"endlessPasses", SealCosts{0xFFFFFFFF, 8}, SealStatus::CostTooHigh},
                      CostCase{"everythingHuge", SealCosts{0xFFFFFFFF, 0xFFFFFFFF}, SealStatus::CostTooHigh}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_P(SealCostTest, RefusedCostsDeriveNothing)
{
    const CostCase& c = GetParam();
    CSealKey key;
    const std::uint64_t before = SealKeyDerivationCount();
    EXPECT_EQ(DeriveSealKey("password", kSalt, c.costs, SEAL_COST_CEILING, key), c.expected);
    EXPECT_EQ(SealKeyDerivationCount() - before, c.expected == SealStatus::Ok ? 1u : 0u);
}

TEST(SealCostTest, CeilingIsInclusiveAndDefaultsLieWithinIt)
{
    EXPECT_TRUE(SealCostsWithin(SealCosts{4, 1024 * 1024}, SEAL_COST_CEILING));
    EXPECT_TRUE(SealCostsWithin(SealCosts{4 * 1024 * 128, 8}, SEAL_COST_CEILING));
    EXPECT_FALSE(SealCostsWithin(SealCosts{4 * 1024 * 128 + 1, 8}, SEAL_COST_CEILING));
    EXPECT_TRUE(SealCostsValid(SEAL_DEFAULT_COSTS));
    EXPECT_TRUE(SealCostsWithin(SEAL_DEFAULT_COSTS, SEAL_COST_CEILING));
    // Stronger than libsodium's interactive level in both respects.
    EXPECT_GE(SEAL_DEFAULT_COSTS.m_nOps, crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE);
    EXPECT_GE(SEAL_DEFAULT_COSTS.m_nMemoryKiB * 1024ull, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE);
    // A caller's own lower ceiling refuses what the documented one allows.
    CSealKey key;
    EXPECT_EQ(DeriveSealKey("password", kSalt, SealCosts{1, 16}, SealCostLimit{8, 8}, key), SealStatus::CostTooHigh);
}

TEST(SealKeyTest, MovingHandsTheKeyOverAndClearsTheSource)
{
    CSealKey key;
    ASSERT_EQ(DeriveSealKey("password", kSalt, kCheap, SEAL_COST_CEILING, key), SealStatus::Ok);
    unsigned char copy[SEAL_KEY_BYTES];
    std::memcpy(copy, key.Data(), sizeof copy);
    CSealKey moved(std::move(key));
    EXPECT_EQ(0, std::memcmp(moved.Data(), copy, sizeof copy));
    const unsigned char zeros[SEAL_KEY_BYTES] = {};
    EXPECT_EQ(0, std::memcmp(key.Data(), zeros, sizeof zeros)); // NOLINT(bugprone-use-after-move)
    CSealKey assigned;
    assigned = std::move(moved);
    EXPECT_EQ(0, std::memcmp(assigned.Data(), copy, sizeof copy));
    EXPECT_EQ(0, std::memcmp(moved.Data(), zeros, sizeof zeros)); // NOLINT(bugprone-use-after-move)
}

} // namespace
} // namespace quillmere
