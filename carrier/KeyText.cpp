#include "carrier/KeyText.h"

#include <cstddef>

namespace quillmere {

void MakeKeyText(KeyText& output, std::string_view password)
{
    static const char kDigits[] = "0123456789ABCDEF";
    constexpr std::size_t kMaxPasswordBytes = 15;
    for (std::size_t i = 0; i < 32; ++i) {
        output[i] = '7';
    }
    output[32] = '\0';
    const std::size_t n = password.size() < kMaxPasswordBytes ? password.size() : kMaxPasswordBytes;
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(password[i]);
        output[2 * i] = kDigits[byte >> 4];
        output[2 * i + 1] = kDigits[byte & 0x0F];
    }
}

} // namespace quillmere
