#include "crypto/AesCipher.h"
#include "tests/crypto/AesTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace quillmere {
namespace {

using test::FromHex;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSentinel = 0xA5;

const char* const kFipsPlain = "00112233445566778899aabbccddeeff";
const char* const kFips128Key = "000102030405060708090a0b0c0d0e0f";
const char* const kFips128Cipher = "69c4e0d86a7b0430d8cdb78070b4c55a";

// SP 800-38A example key, IV and plaintext.
const char* const kSpKey = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const kSpIv = "000102030405060708090a0b0c0d0e0f";
const char* const kSpPlain = "6bc1bee22e409f96e93d7e117393172a"
                             "ae2d8a571e03ac9c9eb76fac45af8e51"
                             "30c81c46a35ce411e5fbc1191a0a52ef"
                             "f69f2445df4f9b17ad2b417be66c3710";
const char* const kSpEcbFirstBlock = "3ad77bb40d7a3660a89ecaf32466ef97";

int BitCount(const Bytes& data)
{
    return static_cast<int>(data.size() * 8);
}

// Keys the cipher and selects a mode, failing the test if either is refused.
void Prepare(CAesCipher& cipher, std::uint8_t direction, int keyBits, const char* key, std::uint8_t mode,
             const char* iv = nullptr)
{
    ASSERT_EQ(cipher.SetKey(direction, keyBits, key), 1);
    ASSERT_EQ(cipher.SetMode(mode, iv), 1);
}

Bytes Encrypt(CAesCipher& cipher, const Bytes& input)
{
    Bytes output(input.size(), kSentinel);
    EXPECT_EQ(cipher.EncryptBlocks(input.data(), BitCount(input), output.data()), BitCount(input));
    return output;
}

Bytes Decrypt(CAesCipher& cipher, const Bytes& input)
{
    Bytes output(input.size(), kSentinel);
    EXPECT_EQ(cipher.DecryptBlocks(input.data(), BitCount(input), output.data()), BitCount(input));
    return output;
}

Bytes EcbEncrypt128(const char* key, const Bytes& input)
{
    CAesCipher cipher;
    Prepare(cipher, KEY_FOR_ENCRYPT, 128, key, CHAIN_ECB);
    return Encrypt(cipher, input);
}

// ---------------------------------------------------------------------------
// Known answers

struct BlockVector
{
    const char* name;
    int keyBits;
    const char* key;
    const char* plain;
    const char* cipher;
};

void PrintTo(const BlockVector& v, std::ostream* os)
{
    *os << v.name;
}

class AesKnownAnswerTest : public ::testing::TestWithParam<BlockVector>
{};

TEST_P(AesKnownAnswerTest, EncryptsAndDecryptsSeparateAndInPlace)
{
    const BlockVector& v = GetParam();
    const Bytes plain = FromHex(v.plain);
    const Bytes cipherText = FromHex(v.cipher);
    CAesCipher cipher;

    Prepare(cipher, KEY_FOR_ENCRYPT, v.keyBits, v.key, CHAIN_ECB);
    EXPECT_EQ(Encrypt(cipher, plain), cipherText);
    Bytes buffer = plain;
    ASSERT_EQ(cipher.EncryptBlocks(buffer.data(), 128, buffer.data()), 128);
    EXPECT_EQ(buffer, cipherText);

    Prepare(cipher, KEY_FOR_DECRYPT, v.keyBits, v.key, CHAIN_ECB);
    EXPECT_EQ(Decrypt(cipher, cipherText), plain);
    ASSERT_EQ(cipher.DecryptBlocks(buffer.data(), 128, buffer.data()), 128);
    EXPECT_EQ(buffer, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Fips197, AesKnownAnswerTest,
    ::testing::Values(BlockVector{"Aes128", 128, kFips128Key, kFipsPlain, kFips128Cipher},
                      BlockVector{"Aes192", 192, "000102030405060708090a0b0c0d0e0f1011121314151617", kFipsPlain,
                                  "dda97ca4864cdfe06eaf70a0ec0d7191"},
                      BlockVector{"Aes256", 256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                                  kFipsPlain, "8ea2b7ca516745bfeafc49904b496089"},
                      BlockVector{"Sp800_38aEcb", 128, kSpKey, "6bc1bee22e409f96e93d7e117393172a", kSpEcbFirstBlock}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct ChainVector
{
    const char* name;
    std::uint8_t mode;
    std::uint8_t decryptKeyDirection;
    std::string plain;
    std::string cipher;
    // The one-bit CFB example of the standard covers only its first 16 bits.
    std::size_t checkedBytes;
};

void PrintTo(const ChainVector& v, std::ostream* os)
{
    *os << v.name;
}

class AesChainingVectorTest : public ::testing::TestWithParam<ChainVector>
{};

TEST_P(AesChainingVectorTest, MatchesPublishedExample)
{
    const ChainVector& v = GetParam();
    Bytes plain = FromHex(v.plain);
    Bytes cipherText = FromHex(v.cipher);
    plain.resize(cipherText.size() < 16 ? 16 : plain.size());
    cipherText.resize(plain.size(), 0x00);
    const auto prefix = static_cast<std::ptrdiff_t>(v.checkedBytes);
    CAesCipher cipher;

    Prepare(cipher, KEY_FOR_ENCRYPT, 128, kSpKey, v.mode, kSpIv);
    const Bytes encrypted = Encrypt(cipher, plain);
    EXPECT_TRUE(std::equal(encrypted.begin(), encrypted.begin() + prefix, cipherText.begin()));

    Prepare(cipher, v.decryptKeyDirection, 128, kSpKey, v.mode, kSpIv);
    const Bytes decrypted = Decrypt(cipher, cipherText);
    EXPECT_TRUE(std::equal(decrypted.begin(), decrypted.begin() + prefix, plain.begin()));
    // Deciphering our own full cipher text, in place, gives back every bit.
    Bytes buffer = encrypted;
    ASSERT_EQ(cipher.DecryptBlocks(buffer.data(), BitCount(buffer), buffer.data()), BitCount(buffer));
    EXPECT_EQ(buffer, plain);
}

INSTANTIATE_TEST_SUITE_P(Sp800_38a, AesChainingVectorTest,
                         ::testing::Values(ChainVector{"Cbc", CHAIN_CBC, KEY_FOR_DECRYPT, kSpPlain,
                                                       "7649abac8119b246cee98e9b12e9197d"
                                                       "5086cb9b507219ee95db113a917678b2"
                                                       "73bed6b8e3c1743b7116e69e22229516"
                                                       "3ff1caa1681fac09120eca307586e1a7",
                                                       64},
                                           ChainVector{"Cfb1", CHAIN_CFB1, KEY_FOR_ENCRYPT,
                                                       std::string(kSpPlain).substr(0, 32), "68b3", 2}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The sequence the hiding and reading paths use, on the process-wide instance.
TEST(AesSharedInstanceTest, RoundTripsAPaddedPartAsTheCarrierDoes)
{
    const std::string part = "subject line, 29 bytes long!!";
    Bytes padded(part.begin(), part.end());
    padded.resize((part.size() + 15) / 16 * 16, 0x00);
    const int bits = static_cast<int>((part.size() + 15) / 16 * 128);

    Bytes enciphered(padded.size(), kSentinel);
    ASSERT_EQ(theCipher.SetKey(KEY_FOR_ENCRYPT, 128, kSpKey), 1);
    ASSERT_EQ(theCipher.SetMode(CHAIN_ECB, nullptr), 1);
    ASSERT_EQ(theCipher.EncryptBlocks(padded.data(), bits, enciphered.data()), 256);
    EXPECT_EQ(Bytes(enciphered.begin(), enciphered.begin() + 16),
              EcbEncrypt128(kSpKey, Bytes(padded.begin(), padded.begin() + 16)));

    Bytes deciphered(padded.size(), kSentinel);
    ASSERT_EQ(theCipher.SetKey(KEY_FOR_DECRYPT, 128, kSpKey), 1);
    ASSERT_EQ(theCipher.SetMode(CHAIN_ECB, nullptr), 1);
    ASSERT_EQ(theCipher.DecryptBlocks(enciphered.data(), BitCount(enciphered), deciphered.data()), 256);
    EXPECT_EQ(deciphered, padded);
}

// ---------------------------------------------------------------------------
// Lengths: whole blocks only; the rest of the output is never written.

struct LengthCase
{
    int bits;
    int result;
    int bytesWritten;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.bits << " bits";
}

class AesLengthTest : public ::testing::TestWithParam<std::tuple<std::uint8_t, LengthCase>>
{};

TEST_P(AesLengthTest, ProcessesWholeBlocksAndLeavesTheRestUntouched)
{
    const std::uint8_t mode = std::get<0>(GetParam());
    const LengthCase c = std::get<1>(GetParam());
    std::mt19937 random(7);
    Bytes input(48);
    for (auto& b : input) {
        b = static_cast<std::uint8_t>(random());
    }
    const std::uint8_t decryptDirection = mode == CHAIN_CFB1 ? KEY_FOR_ENCRYPT : KEY_FOR_DECRYPT;
    CAesCipher cipher;

    for (bool decrypt : {false, true}) {
        SCOPED_TRACE(decrypt ? "decrypt" : "encrypt");
        Prepare(cipher, decrypt ? decryptDirection : KEY_FOR_ENCRYPT, 128, kSpKey, mode, kSpIv);
        const Bytes whole = decrypt ? Decrypt(cipher, input) : Encrypt(cipher, input);

        Bytes output(input.size(), kSentinel);
        const int result = decrypt ? cipher.DecryptBlocks(input.data(), c.bits, output.data())
                                   : cipher.EncryptBlocks(input.data(), c.bits, output.data());
        EXPECT_EQ(result, c.result);
        for (int i = 0; i < static_cast<int>(output.size()); ++i) {
            const std::uint8_t expected = i < c.bytesWritten ? whole[i] : kSentinel;
            ASSERT_EQ(output[i], expected) << "output byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, AesLengthTest,
    ::testing::Combine(::testing::Values(CHAIN_ECB, CHAIN_CBC, CHAIN_CFB1),
                       ::testing::Values(LengthCase{0, 0, 0}, LengthCase{1, 0, 0}, LengthCase{127, 0, 0},
                                         LengthCase{128, 128, 16}, LengthCase{200, 128, 16}, LengthCase{255, 128, 16},
                                         LengthCase{256, 256, 32}, LengthCase{-1, 0, 0}, LengthCase{-127, 0, 0},
                                         LengthCase{-128, -128, 0}, LengthCase{-300, -256, 0})));

// ---------------------------------------------------------------------------
// SetKey

TEST(AesSetKeyTest, RejectedDirectionChangesNothing)
{
    CAesCipher cipher;
    Prepare(cipher, KEY_FOR_ENCRYPT, 128, kFips128Key, CHAIN_ECB);
    for (int direction : {2, 255}) {
        EXPECT_EQ(cipher.SetKey(static_cast<std::uint8_t>(direction), 256, kSpKey), ERR_KEY_DIRECTION);
        EXPECT_EQ(cipher.SetKey(static_cast<std::uint8_t>(direction), 100, nullptr), ERR_KEY_DIRECTION);
    }
    EXPECT_EQ(Encrypt(cipher, FromHex(kFipsPlain)), FromHex(kFips128Cipher));
}

TEST(AesSetKeyTest, RejectedKeyLengthHasStoredTheDirection)
{
    for (int length : {100, 0, -128, 64, 127, 129, 512}) {
        SCOPED_TRACE(length);
        CAesCipher cipher;
        Prepare(cipher, KEY_FOR_ENCRYPT, 128, kFips128Key, CHAIN_ECB);
        EXPECT_EQ(cipher.SetKey(KEY_FOR_DECRYPT, length, kFips128Key), ERR_KEY_MATERIAL);
        Bytes output(16, kSentinel);
        const Bytes input = FromHex(kFipsPlain);
        EXPECT_EQ(cipher.EncryptBlocks(input.data(), 128, output.data()), ERR_CIPHER_STATE);
        EXPECT_EQ(output, Bytes(16, kSentinel));
    }
}

TEST(AesSetKeyTest, RejectedKeyTextKeepsThePreviousRoundKeys)
{
    const std::string good = kFips128Key;
    const std::string badTexts[] = {
        good.substr(0, 31),       // one digit short
        "",                       // empty
        good.substr(0, 31) + "g", // last digit invalid
        " " + good.substr(1),     // first digit invalid
        good.substr(0, 10) + "-" + good.substr(11),
        "0x" + good.substr(2),
    };
    for (const std::string& text : badTexts) {
        SCOPED_TRACE(text);
        CAesCipher cipher;
        Prepare(cipher, KEY_FOR_ENCRYPT, 128, kFips128Key, CHAIN_ECB);
        EXPECT_EQ(cipher.SetKey(KEY_FOR_ENCRYPT, 128, text.c_str()), ERR_KEY_MATERIAL);
        EXPECT_EQ(Encrypt(cipher, FromHex(kFipsPlain)), FromHex(kFips128Cipher));
    }
    CAesCipher cipher;
    Prepare(cipher, KEY_FOR_ENCRYPT, 128, kFips128Key, CHAIN_ECB);
    EXPECT_EQ(cipher.SetKey(KEY_FOR_ENCRYPT, 128, nullptr), ERR_KEY_MATERIAL);
    EXPECT_EQ(Encrypt(cipher, FromHex(kFipsPlain)), FromHex(kFips128Cipher));
}

TEST(AesSetKeyTest, LongerKeysNeedTheirFullLengthOfDigits)
{
    CAesCipher cipher;
    EXPECT_EQ(cipher.SetKey(KEY_FOR_ENCRYPT, 192, kSpKey), ERR_KEY_MATERIAL);
    EXPECT_EQ(cipher.SetKey(KEY_FOR_ENCRYPT, 256, "000102030405060708090a0b0c0d0e0f1011121314151617"),
              ERR_KEY_MATERIAL);
}

TEST(AesSetKeyTest, DigitsBeyondTheKeyLengthAreIgnored)
{
    const Bytes expected = FromHex(kFips128Cipher);
    for (const std::string suffix : {"1011121314151617", "zzzzzzzz", "!"}) {
        SCOPED_TRACE(suffix);
        CAesCipher cipher;
        Prepare(cipher, KEY_FOR_ENCRYPT, 128, (std::string(kFips128Key) + suffix).c_str(), CHAIN_ECB);
        EXPECT_EQ(Encrypt(cipher, FromHex(kFipsPlain)), expected);
    }
}

TEST(AesSetKeyTest, DigitCaseDoesNotMatter)
{
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    for (const char* key :
         {"2b7e151628aed2a6abf7158809cf4f3c", "2B7E151628AED2A6ABF7158809CF4F3C", "2b7E151628aEd2A6aBf7158809Cf4F3c"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(EcbEncrypt128(key, plain), FromHex(kSpEcbFirstBlock));
    }
}

// ---------------------------------------------------------------------------
// SetMode

const Bytes& SpFirstBlock()
{
    static const Bytes block = FromHex("6bc1bee22e409f96e93d7e117393172a");
    return block;
}

// CBC of one block is the ECB encipherment of the block XOR the IV, which shows
// the IV that the cipher holds.
Bytes ExpectedCbcFirstBlock(const Bytes& iv)
{
    Bytes mixed = SpFirstBlock();
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        mixed[i] = static_cast<std::uint8_t>(mixed[i] ^ iv[i]);
    }
    return EcbEncrypt128(kSpKey, mixed);
}

TEST(AesSetModeTest, RejectedModeChangesNothing)
{
    CAesCipher cipher;
    Prepare(cipher, KEY_FOR_ENCRYPT, 128, kSpKey, CHAIN_CBC, kSpIv);
    for (int mode : {0, 4, 255}) {
        EXPECT_EQ(cipher.SetMode(static_cast<std::uint8_t>(mode), "ffffffffffffffffffffffffffffffff"), ERR_CIPHER_MODE);
    }
    EXPECT_EQ(Encrypt(cipher, SpFirstBlock()), FromHex("7649abac8119b246cee98e9b12e9197d"));
}

TEST(AesSetModeTest, InvalidIvDigitStopsAfterTheBytesBeforeIt)
{
    struct Case
    {
        const char* text;
        const char* storedIv;
    };
    const Case cases[] = {
        {"ffeex3030405060708090a0b0c0d0e0f", "ffee02030405060708090a0b0c0d0e0f"},
        {"ffee2x030405060708090a0b0c0d0e0f", "ffee02030405060708090a0b0c0d0e0f"},
        {"x0010203040506070809", "000102030405060708090a0b0c0d0e0f"},
        {"ffeeddccbb", "ffeeddccbb05060708090a0b0c0d0e0f"},
        {"ffeeddccbbaa99887766554433221", "ffeeddccbbaa99887766554433220e0f"},
        {"", "000102030405060708090a0b0c0d0e0f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CAesCipher cipher;
        Prepare(cipher, KEY_FOR_ENCRYPT, 128, kSpKey, CHAIN_CBC, kSpIv);
        // The mode is stored before the IV is read, so a rejected IV still switches to CBC.
        ASSERT_EQ(cipher.SetMode(CHAIN_ECB, nullptr), 1);
        EXPECT_EQ(cipher.SetMode(CHAIN_CBC, c.text), ERR_CIPHER_IV);
        EXPECT_EQ(Encrypt(cipher, SpFirstBlock()), ExpectedCbcFirstBlock(FromHex(c.storedIv)));
    }
}

TEST(AesSetModeTest, NullIvKeepsThePreviousOne)
{
    CAesCipher cipher;
    Prepare(cipher, KEY_FOR_ENCRYPT, 128, kSpKey, CHAIN_CBC, "ffeeddccbbaa99887766554433221100");
    ASSERT_EQ(cipher.SetMode(CHAIN_ECB, nullptr), 1);
    ASSERT_EQ(cipher.SetMode(CHAIN_CBC, nullptr), 1);
    EXPECT_EQ(Encrypt(cipher, SpFirstBlock()), ExpectedCbcFirstBlock(FromHex("ffeeddccbbaa99887766554433221100")));
}

TEST(AesSetModeTest, FreshInstanceStartsWithAZeroIv)
{
    CAesCipher cipher;
    Prepare(cipher, KEY_FOR_ENCRYPT, 128, kSpKey, CHAIN_CBC);
    EXPECT_EQ(Encrypt(cipher, SpFirstBlock()), ExpectedCbcFirstBlock(Bytes(16, 0)));
}

// Each call is one message from the stored IV: repeating a call repeats its result.
TEST(AesSetModeTest, IvDoesNotChainAcrossCalls)
{
    for (std::uint8_t mode : {CHAIN_CBC, CHAIN_CFB1}) {
        SCOPED_TRACE(static_cast<int>(mode));
        CAesCipher cipher;
        Prepare(cipher, KEY_FOR_ENCRYPT, 128, kSpKey, mode, kSpIv);
        const Bytes message = FromHex(kSpPlain);
        const Bytes first = Encrypt(cipher, message);
        EXPECT_EQ(Encrypt(cipher, message), first);
        const Bytes secondHalf(message.begin() + 32, message.end());
        EXPECT_NE(Encrypt(cipher, secondHalf), Bytes(first.begin() + 32, first.end()));
    }
}

// ---------------------------------------------------------------------------
// Block operations refused in the wrong state write nothing.

enum class Setup
{
    Fresh,
    KeyWithoutMode,
    Keyed
};

struct StateCase
{
    const char* name;
    Setup setup;
    std::uint8_t direction;
    std::uint8_t mode;
    bool decrypt;
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class AesStateTest : public ::testing::TestWithParam<StateCase>
{};

TEST_P(AesStateTest, RefusesWithoutWriting)
{
    const StateCase& c = GetParam();
    CAesCipher cipher;
    if (c.setup != Setup::Fresh) {
        ASSERT_EQ(cipher.SetKey(c.direction, 128, kSpKey), 1);
    }
    if (c.setup == Setup::Keyed) {
        ASSERT_EQ(cipher.SetMode(c.mode, kSpIv), 1);
    }
    const Bytes input = FromHex(kSpPlain);
    Bytes output(input.size(), kSentinel);
    for (int bits : {512, 0}) {
        const int result = c.decrypt ? cipher.DecryptBlocks(input.data(), bits, output.data())
                                     : cipher.EncryptBlocks(input.data(), bits, output.data());
        EXPECT_EQ(result, ERR_CIPHER_STATE) << bits << " bits";
    }
    EXPECT_EQ(output, Bytes(input.size(), kSentinel));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AesStateTest,
    ::testing::Values(StateCase{"FreshEncrypt", Setup::Fresh, 0, 0, false},
                      StateCase{"FreshDecrypt", Setup::Fresh, 0, 0, true},
                      StateCase{"NoModeEncrypt", Setup::KeyWithoutMode, KEY_FOR_ENCRYPT, 0, false},
                      StateCase{"NoModeDecrypt", Setup::KeyWithoutMode, KEY_FOR_DECRYPT, 0, true},
                      StateCase{"EcbEncryptWithDecryptKey", Setup::Keyed, KEY_FOR_DECRYPT, CHAIN_ECB, false},
                      StateCase{"CbcEncryptWithDecryptKey", Setup::Keyed, KEY_FOR_DECRYPT, CHAIN_CBC, false},
                      StateCase{"Cfb1EncryptWithDecryptKey", Setup::Keyed, KEY_FOR_DECRYPT, CHAIN_CFB1, false},
                      StateCase{"EcbDecryptWithEncryptKey", Setup::Keyed, KEY_FOR_ENCRYPT, CHAIN_ECB, true},
                      StateCase{"CbcDecryptWithEncryptKey", Setup::Keyed, KEY_FOR_ENCRYPT, CHAIN_CBC, true},
                      // Deciphering one-bit CFB runs the cipher forwards; inverse round keys would give garbage.
                      StateCase{"Cfb1DecryptWithDecryptKey", Setup::Keyed, KEY_FOR_DECRYPT, CHAIN_CFB1, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---------------------------------------------------------------------------
// Round trips

class AesRoundTripTest : public ::testing::TestWithParam<std::tuple<int, std::uint8_t>>
{};

TEST_P(AesRoundTripTest, InPlaceRoundTripRestoresTheInput)
{
    const int keyBits = std::get<0>(GetParam());
    const std::uint8_t mode = std::get<1>(GetParam());
    std::mt19937 random(static_cast<unsigned>(keyBits * 10 + mode));
    Bytes key(static_cast<std::size_t>(keyBits / 8));
    Bytes iv(16);
    Bytes message(16 * 9);
    for (Bytes* bytes : {&key, &iv, &message}) {
        for (auto& b : *bytes) {
            b = static_cast<std::uint8_t>(random());
        }
    }
    const std::string keyText = test::ToHex(key);
    const std::string ivText = test::ToHex(iv, true);
    const int bits = BitCount(message);
    CAesCipher cipher;

    Bytes buffer = message;
    Prepare(cipher, KEY_FOR_ENCRYPT, keyBits, keyText.c_str(), mode, ivText.c_str());
    ASSERT_EQ(cipher.EncryptBlocks(buffer.data(), bits, buffer.data()), bits);
    EXPECT_NE(buffer, message);
    const Bytes separate = Encrypt(cipher, message);
    EXPECT_EQ(buffer, separate);

    Prepare(cipher, mode == CHAIN_CFB1 ? KEY_FOR_ENCRYPT : KEY_FOR_DECRYPT, keyBits, keyText.c_str(), mode,
            ivText.c_str());
    ASSERT_EQ(cipher.DecryptBlocks(buffer.data(), bits, buffer.data()), bits);
    EXPECT_EQ(buffer, message);
}

INSTANTIATE_TEST_SUITE_P(KeySizesAndModes, AesRoundTripTest,
                         ::testing::Combine(::testing::Values(128, 192, 256),
                                            ::testing::Values(CHAIN_ECB, CHAIN_CBC, CHAIN_CFB1)));

} // namespace
} // namespace quillmere
