#include "crypto/AesCipher.h"

#include "crypto/SecureWipe.h"

#include "crypto/AesTables.h"

#include <cstring>
#include <type_traits>

namespace quillmere {

thread_local CAesCipher theCipher;

namespace {

constexpr int kBlockBytes = 16;
constexpr int kBlockBits = 128;

const AesTables& T = kAesTables;

// Columns are little-endian words (see AesTables.h); memcpy lets the compiler
// use one unaligned load or store.
inline std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline void Store32(std::uint8_t* p, std::uint32_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, sizeof v);
}

inline std::uint32_t B0(std::uint32_t w)
{
    return w & 0xff;
}
inline std::uint32_t B1(std::uint32_t w)
{
    return (w >> 8) & 0xff;
}
inline std::uint32_t B2(std::uint32_t w)
{
    return (w >> 16) & 0xff;
}
inline std::uint32_t B3(std::uint32_t w)
{
    return w >> 24;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Converts two characters into one byte; false if either is not a hex digit
// (a NUL included, so a short text stops here without reading past its end).
bool HexByte(const char* text, std::uint8_t& value)
{
    const int high = HexDigit(text[0]);
    if (high < 0) {
        return false;
    }
    const int low = HexDigit(text[1]);
    if (low < 0) {
        return false;
    }
    value = static_cast<std::uint8_t>((high << 4) | low);
    return true;
}

std::uint32_t SubWord(std::uint32_t w)
{
    return std::uint32_t{T.sbox[B0(w)]} | (std::uint32_t{T.sbox[B1(w)]} << 8) | (std::uint32_t{T.sbox[B2(w)]} << 16) |
           (std::uint32_t{T.sbox[B3(w)]} << 24);
}

std::uint32_t InvMixColumn(std::uint32_t w)
{
    return T.invMix[0][B0(w)] ^ T.invMix[1][B1(w)] ^ T.invMix[2][B2(w)] ^ T.invMix[3][B3(w)];
}

// One full round: s is the state before, t receives the state after.
inline void EncipherRound(const std::uint32_t s[4], std::uint32_t t[4], const std::uint8_t* roundKey)
{
    t[0] = T.enc[0][B0(s[0])] ^ T.enc[1][B1(s[1])] ^ T.enc[2][B2(s[2])] ^ T.enc[3][B3(s[3])] ^ Load32(roundKey);
    t[1] = T.enc[0][B0(s[1])] ^ T.enc[1][B1(s[2])] ^ T.enc[2][B2(s[3])] ^ T.enc[3][B3(s[0])] ^ Load32(roundKey + 4);
    t[2] = T.enc[0][B0(s[2])] ^ T.enc[1][B1(s[3])] ^ T.enc[2][B2(s[0])] ^ T.enc[3][B3(s[1])] ^ Load32(roundKey + 8);
    t[3] = T.enc[0][B0(s[3])] ^ T.enc[1][B1(s[0])] ^ T.enc[2][B2(s[1])] ^ T.enc[3][B3(s[2])] ^ Load32(roundKey + 12);
}

inline void DecipherRound(const std::uint32_t s[4], std::uint32_t t[4], const std::uint8_t* roundKey)
{
    t[0] = T.dec[0][B0(s[0])] ^ T.dec[1][B1(s[3])] ^ T.dec[2][B2(s[2])] ^ T.dec[3][B3(s[1])] ^ Load32(roundKey);
    t[1] = T.dec[0][B0(s[1])] ^ T.dec[1][B1(s[0])] ^ T.dec[2][B2(s[3])] ^ T.dec[3][B3(s[2])] ^ Load32(roundKey + 4);
    t[2] = T.dec[0][B0(s[2])] ^ T.dec[1][B1(s[1])] ^ T.dec[2][B2(s[0])] ^ T.dec[3][B3(s[3])] ^ Load32(roundKey + 8);
    t[3] = T.dec[0][B0(s[3])] ^ T.dec[1][B1(s[2])] ^ T.dec[2][B2(s[1])] ^ T.dec[3][B3(s[0])] ^ Load32(roundKey + 12);
}

inline std::uint32_t SubColumn(const std::uint8_t* box, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                               std::uint32_t d)
{
    return std::uint32_t{box[B0(a)]} | (std::uint32_t{box[B1(b)]} << 8) | (std::uint32_t{box[B2(c)]} << 16) |
           (std::uint32_t{box[B3(d)]} << 24);
}

// The rounds are written out rather than looped so that every table index and
// round-key offset is a constant.
template <int Rounds> inline void EncipherBlock(const std::uint8_t* rk, const std::uint8_t* in, std::uint8_t* out)
{
    static_assert(Rounds == 10 || Rounds == 12 || Rounds == 14, "AES has 10, 12 or 14 rounds");
    std::uint32_t s[4] = {Load32(in) ^ Load32(rk), Load32(in + 4) ^ Load32(rk + 4), Load32(in + 8) ^ Load32(rk + 8),
                          Load32(in + 12) ^ Load32(rk + 12)};
    std::uint32_t t[4];
    EncipherRound(s, t, rk + 16);
    EncipherRound(t, s, rk + 32);
    EncipherRound(s, t, rk + 48);
    EncipherRound(t, s, rk + 64);
    EncipherRound(s, t, rk + 80);
    EncipherRound(t, s, rk + 96);
    EncipherRound(s, t, rk + 112);
    EncipherRound(t, s, rk + 128);
    EncipherRound(s, t, rk + 144);
    if constexpr (Rounds >= 12) {
        EncipherRound(t, s, rk + 160);
        EncipherRound(s, t, rk + 176);
    }
    if constexpr (Rounds == 14) {
        EncipherRound(t, s, rk + 192);
        EncipherRound(s, t, rk + 208);
    }
    const std::uint8_t* last = rk + 16 * Rounds;
    Store32(out, SubColumn(T.sbox, t[0], t[1], t[2], t[3]) ^ Load32(last));
    Store32(out + 4, SubColumn(T.sbox, t[1], t[2], t[3], t[0]) ^ Load32(last + 4));
    Store32(out + 8, SubColumn(T.sbox, t[2], t[3], t[0], t[1]) ^ Load32(last + 8));
    Store32(out + 12, SubColumn(T.sbox, t[3], t[0], t[1], t[2]) ^ Load32(last + 12));
}

// Equivalent inverse cipher: round keys 1 .. Rounds-1 already carry InvMixColumns.
template <int Rounds> inline void DecipherBlock(const std::uint8_t* rk, const std::uint8_t* in, std::uint8_t* out)
{
    static_assert(Rounds == 10 || Rounds == 12 || Rounds == 14, "AES has 10, 12 or 14 rounds");
    const std::uint8_t* first = rk + 16 * Rounds;
    std::uint32_t s[4] = {Load32(in) ^ Load32(first), Load32(in + 4) ^ Load32(first + 4),
                          Load32(in + 8) ^ Load32(first + 8), Load32(in + 12) ^ Load32(first + 12)};
    std::uint32_t t[4];
    if constexpr (Rounds == 14) {
        DecipherRound(s, t, rk + 208);
        DecipherRound(t, s, rk + 192);
    }
    if constexpr (Rounds >= 12) {
        DecipherRound(s, t, rk + 176);
        DecipherRound(t, s, rk + 160);
    }
    DecipherRound(s, t, rk + 144);
    DecipherRound(t, s, rk + 128);
    DecipherRound(s, t, rk + 112);
    DecipherRound(t, s, rk + 96);
    DecipherRound(s, t, rk + 80);
    DecipherRound(t, s, rk + 64);
    DecipherRound(s, t, rk + 48);
    DecipherRound(t, s, rk + 32);
    DecipherRound(s, t, rk + 16);
    Store32(out, SubColumn(T.invSbox, t[0], t[3], t[2], t[1]) ^ Load32(rk));
    Store32(out + 4, SubColumn(T.invSbox, t[1], t[0], t[3], t[2]) ^ Load32(rk + 4));
    Store32(out + 8, SubColumn(T.invSbox, t[2], t[1], t[0], t[3]) ^ Load32(rk + 8));
    Store32(out + 12, SubColumn(T.invSbox, t[3], t[2], t[1], t[0]) ^ Load32(rk + 12));
}

inline void XorBlock(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out)
{
    for (int i = 0; i < kBlockBytes; ++i) {
        out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
    }
}

// Shifts the 128-bit register left by one bit (byte 0 is most significant) and
// brings bit in as its new lowest bit.
inline void ShiftIn(std::uint8_t reg[kBlockBytes], unsigned bit)
{
    for (int i = 0; i < kBlockBytes - 1; ++i) {
        reg[i] = static_cast<std::uint8_t>((reg[i] << 1) | (reg[i + 1] >> 7));
    }
    reg[kBlockBytes - 1] = static_cast<std::uint8_t>((reg[kBlockBytes - 1] << 1) | bit);
}

// Every mode reads a whole block before writing its output, so input and output
// may be the same buffer.
template <int Rounds, bool Decipher>
void Ecb(const std::uint8_t* rk, const std::uint8_t* in, std::uint8_t* out, int blocks)
{
    for (int b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        if constexpr (Decipher) {
            DecipherBlock<Rounds>(rk, in, out);
        } else {
            EncipherBlock<Rounds>(rk, in, out);
        }
    }
}

template <int Rounds>
void EncipherCbc(const std::uint8_t* rk, const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out, int blocks)
{
    std::uint8_t chain[kBlockBytes];
    std::memcpy(chain, iv, kBlockBytes);
    for (int b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        XorBlock(in, chain, chain);
        EncipherBlock<Rounds>(rk, chain, chain);
        std::memcpy(out, chain, kBlockBytes);
    }
}

template <int Rounds>
void DecipherCbc(const std::uint8_t* rk, const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out, int blocks)
{
    std::uint8_t chain[kBlockBytes];
    std::uint8_t cipherText[kBlockBytes];
    std::memcpy(chain, iv, kBlockBytes);
    for (int b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        std::memcpy(cipherText, in, kBlockBytes);
        DecipherBlock<Rounds>(rk, cipherText, out);
        XorBlock(out, chain, out);
        std::memcpy(chain, cipherText, kBlockBytes);
    }
}

// One-bit CFB: each bit costs one encipherment of the feedback register, whose
// new lowest bit is always the cipher-text bit. Deciphering therefore also
// enciphers; only the choice of feedback bit differs.
template <int Rounds, bool Decipher>
void Cfb1(const std::uint8_t* rk, const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out, int blocks)
{
    std::uint8_t reg[kBlockBytes];
    std::uint8_t keyStream[kBlockBytes];
    std::uint8_t block[kBlockBytes];
    std::memcpy(reg, iv, kBlockBytes);
    for (int b = 0; b < blocks; ++b, in += kBlockBytes, out += kBlockBytes) {
        std::memcpy(block, in, kBlockBytes);
        for (int k = 0; k < kBlockBits; ++k) {
            EncipherBlock<Rounds>(rk, reg, keyStream);
            const int shift = 7 - (k % 8);
            const unsigned inBit = (block[k / 8] >> shift) & 1U;
            const unsigned outBit = inBit ^ (keyStream[0] >> 7);
            block[k / 8] = static_cast<std::uint8_t>((block[k / 8] & ~(1U << shift)) | (outBit << shift));
            ShiftIn(reg, Decipher ? inBit : outBit);
        }
        std::memcpy(out, block, kBlockBytes);
    }
}

// Runs f with the rounds count as a compile-time constant; false if the count
// is not one a successful SetKey produces.
template <typename F> bool WithRounds(std::int32_t rounds, F&& f)
{
    switch (rounds) {
    case 10:
        f(std::integral_constant<int, 10>{});
        return true;
    case 12:
        f(std::integral_constant<int, 12>{});
        return true;
    case 14:
        f(std::integral_constant<int, 14>{});
        return true;
    default:
        return false;
    }
}

// The block loop of both directions: the mode's routine, with the round count
// as a constant. Returns the bits processed, or ERR_CIPHER_STATE without keys.
template <bool Decipher>
int ProcessBlocks(std::int32_t rounds, std::uint8_t mode, const std::uint8_t* rk, const std::uint8_t* iv,
                  const std::uint8_t* input, int lengthBits, std::uint8_t* output)
{
    const int blocks = lengthBits / kBlockBits;
    const bool keyed = WithRounds(rounds, [&](auto roundCount) {
        constexpr int kRounds = decltype(roundCount)::value;
        if (blocks <= 0) {
            return;
        }
        if (mode == CHAIN_ECB) {
            Ecb<kRounds, Decipher>(rk, input, output, blocks);
        } else if (mode == CHAIN_CBC) {
            if constexpr (Decipher) {
                DecipherCbc<kRounds>(rk, iv, input, output, blocks);
            } else {
                EncipherCbc<kRounds>(rk, iv, input, output, blocks);
            }
        } else {
            Cfb1<kRounds, Decipher>(rk, iv, input, output, blocks);
        }
    });
    return keyed ? blocks * kBlockBits : ERR_CIPHER_STATE;
}

} // namespace

int CAesCipher::SetKey(std::uint8_t direction, int keyLength, const char* keyText)
{
    if (direction != KEY_FOR_ENCRYPT && direction != KEY_FOR_DECRYPT) {
        return ERR_KEY_DIRECTION;
    }
    m_nDirection = direction;
    if (keyLength != 128 && keyLength != 192 && keyLength != 256) {
        return ERR_KEY_MATERIAL;
    }
    m_nKeyLength = keyLength;

    const int digits = keyLength / 4;
    std::memset(m_szKeyText, 0, sizeof m_szKeyText);
    if (keyText != nullptr) {
        for (int i = 0; i < digits && keyText[i] != '\0'; ++i) {
            m_szKeyText[i] = keyText[i];
        }
    }
    m_nRounds = keyLength / 32 + 6;

    // The key is converted in full before the round keys are touched, so that
    // rejected text leaves the previous round keys in place.
    const int keyWords = keyLength / 32;
    std::uint8_t key[32];
    for (int i = 0; i < keyWords * 4; ++i) {
        if (!HexByte(m_szKeyText + 2 * i, key[i])) {
            SecureWipe(key, sizeof key);
            return ERR_KEY_MATERIAL;
        }
    }

    constexpr int kMaxWords = 4 * 15;
    std::uint32_t w[kMaxWords];
    const int totalWords = 4 * (m_nRounds + 1);
    for (int i = 0; i < keyWords; ++i) {
        w[i] = Load32(key + 4 * i);
    }
    std::uint32_t roundConstant = 0x01;
    for (int i = keyWords; i < totalWords; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % keyWords == 0) {
            // RotWord moves byte 1 to the front: a right rotation of the word.
            temp = SubWord((temp >> 8) | (temp << 24)) ^ roundConstant;
            roundConstant = (roundConstant << 1) ^ ((roundConstant & 0x80) != 0 ? 0x11b : 0);
        } else if (keyWords > 6 && i % keyWords == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - keyWords] ^ temp;
    }
    if (direction == KEY_FOR_DECRYPT) {
        for (int i = 4; i < 4 * m_nRounds; ++i) {
            w[i] = InvMixColumn(w[i]);
        }
    }
    for (int i = 0; i < totalWords; ++i) {
        Store32(&m_roundKeys[i / 4][4 * (i % 4)], w[i]);
    }
    SecureWipe(key, sizeof key);
    SecureWipe(w, sizeof w);
    return 1;
}

void CAesCipher::ClearKey()
{
    SecureWipe(m_szKeyText, sizeof m_szKeyText);
    SecureWipe(m_roundKeys, sizeof m_roundKeys);
    m_nRounds = 0;
}

int CAesCipher::SetMode(std::uint8_t mode, const char* ivText)
{
    if (mode != CHAIN_ECB && mode != CHAIN_CBC && mode != CHAIN_CFB1) {
        return ERR_CIPHER_MODE;
    }
    m_nMode = mode;
    if (ivText != nullptr) {
        for (int i = 0; i < kBlockBytes; ++i) {
            if (!HexByte(ivText + 2 * i, m_iv[i])) {
                return ERR_CIPHER_IV;
            }
        }
    }
    return 1;
}

// The IV does not chain across calls: every call starts from the IV that
// SetMode stored, so one call processes one whole message and repeating a call
// repeats its result.
int CAesCipher::EncryptBlocks(const std::uint8_t* input, int lengthBits, std::uint8_t* output)
{
    if (m_nDirection != KEY_FOR_ENCRYPT || m_nMode < CHAIN_ECB || m_nMode > CHAIN_CFB1) {
        return ERR_CIPHER_STATE;
    }
    return ProcessBlocks<false>(m_nRounds, m_nMode, &m_roundKeys[0][0], m_iv, input, lengthBits, output);
}

int CAesCipher::DecryptBlocks(const std::uint8_t* input, int lengthBits, std::uint8_t* output)
{
    if (m_nMode < CHAIN_ECB || m_nMode > CHAIN_CFB1) {
        return ERR_CIPHER_STATE;
    }
    // One-bit CFB enciphers its feedback register, so it needs the encryption
    // round keys; the other modes need the inverse ones.
    const std::uint8_t required = m_nMode == CHAIN_CFB1 ? KEY_FOR_ENCRYPT : KEY_FOR_DECRYPT;
    if (m_nDirection != required) {
        return ERR_CIPHER_STATE;
    }
    return ProcessBlocks<true>(m_nRounds, m_nMode, &m_roundKeys[0][0], m_iv, input, lengthBits, output);
}

} // namespace quillmere
