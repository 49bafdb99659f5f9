#include "crypto/SecureWipe.h"

namespace quillmere {

void SecureWipe(void* data, std::size_t size)
{
    // Stores through a volatile pointer are observable behaviour and stay; the
    // barrier keeps them from being sunk past a following free.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
#if defined(__GNUC__) || defined(__clang__)
    __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

} // namespace quillmere
