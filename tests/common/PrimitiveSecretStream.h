#pragma once

// The pulling side of the sealed stream written again from the description in
// docs/FORMAT.md, with nothing but libsodium's primitives (HChaCha20,
// ChaCha20 in its IETF form, Poly1305): an independent check that sealed
// items are what that document says.

#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillmere::test {

class CPrimitiveSecretStream
{
public:
    CPrimitiveSecretStream(const std::uint8_t* key, const std::uint8_t* header)
    {
        crypto_core_hchacha20(m_key.data(), header, key, nullptr);
        std::memcpy(m_inonce.data(), header + 16, m_inonce.size());
    }

    // Verifies and deciphers one chunk; false when its tag does not verify.
    bool Pull(const std::uint8_t* chunk, std::size_t size, const std::uint8_t* ad, std::size_t adSize,
              std::vector<std::uint8_t>& plain, std::uint8_t& tag)
    {
        if (size < 17) {
            return false;
        }
        const std::size_t length = size - 17;
        std::array<std::uint8_t, 12> nonce{};
        for (int i = 0; i < 4; ++i) {
            nonce[i] = static_cast<std::uint8_t>(m_nCounter >> (8 * i));
        }
        std::memcpy(nonce.data() + 4, m_inonce.data(), m_inonce.size());

        std::array<std::uint8_t, 64> polyKey{};
        crypto_stream_chacha20_ietf(polyKey.data(), polyKey.size(), nonce.data(), m_key.data());
        crypto_onetimeauth_poly1305_state mac;
        crypto_onetimeauth_poly1305_init(&mac, polyKey.data());
        static const std::uint8_t kZeros[16] = {};
        crypto_onetimeauth_poly1305_update(&mac, ad, adSize);
        crypto_onetimeauth_poly1305_update(&mac, kZeros, (16 - adSize % 16) % 16);
        std::array<std::uint8_t, 64> tagBlock{};
        tagBlock[0] = chunk[0];
        crypto_stream_chacha20_ietf_xor_ic(tagBlock.data(), tagBlock.data(), tagBlock.size(), nonce.data(), 1,
                                           m_key.data());
        const std::uint8_t plainTag = tagBlock[0];
        tagBlock[0] = chunk[0];
        crypto_onetimeauth_poly1305_update(&mac, tagBlock.data(), tagBlock.size());
        crypto_onetimeauth_poly1305_update(&mac, chunk + 1, length);
        crypto_onetimeauth_poly1305_update(&mac, kZeros, length % 16);
        std::array<std::uint8_t, 16> lengths{};
        for (int i = 0; i < 8; ++i) {
            lengths[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(adSize) >> (8 * i));
            lengths[8 + i] = static_cast<std::uint8_t>((64 + static_cast<std::uint64_t>(length)) >> (8 * i));
        }
        crypto_onetimeauth_poly1305_update(&mac, lengths.data(), lengths.size());
        std::array<std::uint8_t, 16> expected{};
        crypto_onetimeauth_poly1305_final(&mac, expected.data());
        if (sodium_memcmp(expected.data(), chunk + 1 + length, expected.size()) != 0) {
            return false;
        }
        plain.resize(length);
        if (length > 0) {
            crypto_stream_chacha20_ietf_xor_ic(plain.data(), chunk + 1, length, nonce.data(), 2, m_key.data());
        }
        for (std::size_t i = 0; i < m_inonce.size(); ++i) {
            m_inonce[i] ^= expected[i];
        }
        ++m_nCounter;
        tag = plainTag;
        return true;
    }

private:
    std::array<std::uint8_t, 32> m_key{};
    std::array<std::uint8_t, 8> m_inonce{};
    std::uint32_t m_nCounter = 1;
};

} // namespace quillmere::test
