/*
 * Checks the AES cipher service against OpenSSL's EVP AES in ECB, CBC and one-bit CFB. Each round
 * draws a random key of rotating size, an IV and a whole number of blocks. It encrypts with both
 * and compares, then decrypts a separate random ciphertext with both and compares. Key and IV
 * reach the service as mixed-case hex, and odd rounds pass the same buffer as input and output.
 */
#include "crypto/AesCipher.h"
#include "tests/crypto/AesTestHelpers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Compares the cipher service with OpenSSL's independent implementation on
// random keys, IVs and block runs.
namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Any mode besides ECB and CBC maps to one-bit CFB, and any key size other than 128 or 192 bits
// picks the 256-bit variant.
const EVP_CIPHER* OpenSslCipher(std::uint8_t mode, int keyBits)
{
    switch (mode) {
    case CHAIN_ECB:
        return keyBits == 128 ? EVP_aes_128_ecb() : keyBits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case CHAIN_CBC:
        return keyBits == 128 ? EVP_aes_128_cbc() : keyBits == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    default:
        return keyBits == 128 ? EVP_aes_128_cfb1() : keyBits == 192 ? EVP_aes_192_cfb1() : EVP_aes_256_cfb1();
    }
}

Bytes OpenSslRun(std::uint8_t mode, const Bytes& key, const Bytes& iv, const Bytes& input, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const int keyBits = static_cast<int>(key.size() * 8);
    // Padding is off, so the result is exactly as long as the input. The extra 16 bytes only give
    // the update and final calls headroom, and the resize below trims to what they reported.
    Bytes output(input.size() + 16);
    int written = 0;
    int finalWritten = 0;
    // The calls short-circuit: the first failure stops the chain, the expectation records it, and
    // the output is trimmed to the counts reported so far. ECB takes no IV, so none is passed.
    const bool ok =
        ctx &&
        EVP_CipherInit_ex(ctx.get(), OpenSslCipher(mode, keyBits), nullptr, key.data(),
                          mode == CHAIN_ECB ? nullptr : iv.data(), encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
        EVP_CipherUpdate(ctx.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) == 1 &&
        EVP_CipherFinal_ex(ctx.get(), output.data() + written, &finalWritten) == 1;
    EXPECT_TRUE(ok) << "OpenSSL refused the operation";
    output.resize(static_cast<std::size_t>(written + finalWritten));
    return output;
}

Bytes RandomBytes(std::mt19937& random, std::size_t count)
{
    Bytes bytes(count);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Hex text with each digit in a random case: the cipher must not care.
std::string RandomCaseHex(std::mt19937& random, const Bytes& bytes)
{
    std::string text = test::ToHex(bytes);
    for (char& c : text) {
        if ((random() & 1) != 0) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

struct OracleCase
{
    const char* name;
    std::uint8_t mode;
    int rounds;
    int maxBlocks;
};

void PrintTo(const OracleCase& c, std::ostream* os)
{
    *os << c.name;
}

class AesOracleTest : public ::testing::TestWithParam<OracleCase>
{};

TEST_P(AesOracleTest, AgreesWithOpenSslInBothDirections)
{
    const OracleCase& c = GetParam();
    std::mt19937 random(20240601U + c.mode);
    const int keySizes[] = {128, 192, 256};
    CAesCipher cipher;

    for (int round = 0; round < c.rounds; ++round) {
        // Key sizes cycle 128, 192, 256, so the 1500 ECB rounds give each size 500.
        const int keyBits = keySizes[round % 3];
        const Bytes key = RandomBytes(random, static_cast<std::size_t>(keyBits / 8));
        const Bytes iv = RandomBytes(random, 16);
        const Bytes plain = RandomBytes(random, 16 * (1 + random() % static_cast<unsigned>(c.maxBlocks)));
        const std::string keyText = RandomCaseHex(random, key);
        const std::string ivText = RandomCaseHex(random, iv);
        // The service counts in bits: 3 blocks are 48 bytes, or 384 bits, and the trace divides by
        // 128 to show the block count.
        const int bits = static_cast<int>(plain.size() * 8);
        const bool inPlace = (round & 1) != 0;
        SCOPED_TRACE(::testing::Message() << "round " << round << " key " << keyText << " blocks " << bits / 128
                                          << (inPlace ? " in place" : ""));

        const Bytes expectedCipher = OpenSslRun(c.mode, key, iv, plain, true);
        ASSERT_EQ(cipher.SetKey(KEY_FOR_ENCRYPT, keyBits, keyText.c_str()), 1);
        ASSERT_EQ(cipher.SetMode(c.mode, ivText.c_str()), 1);
        Bytes buffer = plain;
        Bytes output(plain.size());
        ASSERT_EQ(cipher.EncryptBlocks(buffer.data(), bits, inPlace ? buffer.data() : output.data()), bits);
        ASSERT_EQ(inPlace ? buffer : output, expectedCipher);

        // CFB only runs the block cipher forward, so its decryption still needs the encrypting key
        // schedule, while ECB and CBC need the decrypting one. The mode and IV are set again after
        // the key, so this half starts from the same IV that OpenSSL gets.
        ASSERT_EQ(cipher.SetKey(c.mode == CHAIN_CFB1 ? KEY_FOR_ENCRYPT : KEY_FOR_DECRYPT, keyBits, keyText.c_str()), 1);
        ASSERT_EQ(cipher.SetMode(c.mode, ivText.c_str()), 1);
        // A fresh random ciphertext tests decryption on its own rather than only as the inverse of
        // the encryption just checked.
        const Bytes otherCipher = RandomBytes(random, plain.size());
        const Bytes expectedPlain = OpenSslRun(c.mode, key, iv, otherCipher, false);
        buffer = otherCipher;
        ASSERT_EQ(cipher.DecryptBlocks(buffer.data(), bits, inPlace ? buffer.data() : output.data()), bits);
        ASSERT_EQ(inPlace ? buffer : output, expectedPlain);
    }
}

// The lambda names each instance after its case, and PrintTo shows the same name in failure
// output.
INSTANTIATE_TEST_SUITE_P(RandomKeys, AesOracleTest,
                         ::testing::Values(OracleCase{"Ecb", CHAIN_ECB, 1500, 16}, OracleCase{"Cbc", CHAIN_CBC, 300, 8},
                                           OracleCase{"Cfb1", CHAIN_CFB1, 90, 3}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace quillmere
