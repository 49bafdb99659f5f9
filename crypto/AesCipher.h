#pragma once
// Room crypto: AES, big integers, the verifier, MD5, the password buffer, sealed keys and streams.

#include <cstdint>

namespace quillmere {

constexpr std::uint8_t KEY_FOR_ENCRYPT = 0;
constexpr std::uint8_t KEY_FOR_DECRYPT = 1;

constexpr std::uint8_t CHAIN_ECB = 1;
constexpr std::uint8_t CHAIN_CBC = 2;
constexpr std::uint8_t CHAIN_CFB1 = 3;

constexpr int ERR_KEY_DIRECTION = -1;
constexpr int ERR_KEY_MATERIAL = -2;
constexpr int ERR_CIPHER_MODE = -4;
constexpr int ERR_CIPHER_STATE = -5;
constexpr int ERR_CIPHER_IV = -7;

// AES (FIPS-197) with 128, 192 and 256-bit keys given as hexadecimal text.
// Lengths are in bits; whole 128-bit blocks are processed, a trailing partial
// block is ignored. Results: 1 or the number of bits processed, or a negative
// ERR_ code. Input and output may be the same buffer.
class CAesCipher
{
public:
    CAesCipher() = default;
    virtual ~CAesCipher() = default;

    [[nodiscard]] int SetKey(std::uint8_t direction, int keyLength, const char* keyText);
    [[nodiscard]] int SetMode(std::uint8_t mode, const char* ivText);
    [[nodiscard]] int EncryptBlocks(const std::uint8_t* input, int lengthBits, std::uint8_t* output);
    [[nodiscard]] int DecryptBlocks(const std::uint8_t* input, int lengthBits, std::uint8_t* output);
    // Wipes the key text and the round keys; block operations then need a new SetKey.
    void ClearKey();

private:
    // Field order and meaning follow the cipher service's documented state.
    std::int32_t m_nRounds{};
    std::uint8_t m_nDirection{};
    std::int32_t m_nKeyLength{};
    char m_szKeyText[65]{};
    std::uint8_t m_roundKeys[15][16]{};
    std::uint8_t m_nMode{};
    std::uint8_t m_iv[16]{};
};

// One instance per thread, so that threads may encipher at once.
extern thread_local CAesCipher theCipher;

} // namespace quillmere
