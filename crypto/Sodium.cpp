#include "crypto/Sodium.h"

#include <sodium.h>

namespace quillmere {

bool SodiumReady()
{
    // sodium_init is itself safe to call from several threads; the static
    // keeps the answer so later calls cost nothing.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool FillRandom(std::uint8_t* out, std::size_t size)
{
    if (!SodiumReady()) {
        return false;
    }
    randombytes_buf(out, size);
    return true;
}

void WipeSecret(void* data, std::size_t size)
{
    if (data != nullptr && size > 0) {
        sodium_memzero(data, size);
    }
}

} // namespace quillmere
