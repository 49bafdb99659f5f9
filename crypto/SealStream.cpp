#include "crypto/SealStream.h"

#include "crypto/Sodium.h"

#include <sodium.h>

namespace quillmere {

static_assert(SEAL_STREAM_HEADER_BYTES == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(SEAL_CHUNK_OVERHEAD == crypto_secretstream_xchacha20poly1305_ABYTES);

CSealStream::~CSealStream()
{
    WipeSecret(&m_state, sizeof m_state);
}

bool CSealStream::Start(const CSealKey& key, const SealStreamHeader& header)
{
    if (!SodiumReady()) {
        return false;
    }
    // The pushing side's own start draws a random header inside libsodium.
    // Its state is a function of key and header alone (the pulling side
    // rebuilds it from them), so starting from a given header is the same
    // start with the header chosen here.
    m_bStarted = crypto_secretstream_xchacha20poly1305_init_pull(&m_state, header.data(), key.Data()) == 0;
    return m_bStarted;
}

bool CSealStream::Push(const std::uint8_t* plain, std::size_t size, const std::uint8_t* ad, std::size_t adSize,
                       SealChunkTag tag, std::uint8_t* out)
{
    if (!m_bStarted || tag == SealChunkTag::Other) {
        return false;
    }
    const unsigned char value = tag == SealChunkTag::Final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                           : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
    return crypto_secretstream_xchacha20poly1305_push(&m_state, out, nullptr, plain, size, ad, adSize, value) == 0;
}

bool CSealStream::Pull(const std::uint8_t* cipher, std::size_t size, const std::uint8_t* ad, std::size_t adSize,
                       std::uint8_t* out, SealChunkTag& tag)
{
    if (!m_bStarted || size < SEAL_CHUNK_OVERHEAD) {
        return false;
    }
    unsigned char value = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&m_state, out, nullptr, &value, cipher, size, ad, adSize) != 0) {
        // Once a chunk fails, nothing after it can be trusted.
        m_bStarted = false;
        return false;
    }
    switch (value) {
    case crypto_secretstream_xchacha20poly1305_TAG_MESSAGE:
        tag = SealChunkTag::Message;
        break;
    case crypto_secretstream_xchacha20poly1305_TAG_FINAL:
        tag = SealChunkTag::Final;
        break;
    default:
        tag = SealChunkTag::Other;
        break;
    }
    return true;
}

} // namespace quillmere
