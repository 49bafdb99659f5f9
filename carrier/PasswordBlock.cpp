#include "carrier/PasswordBlock.h"

#include "crypto/VerifierTransform.h"

#include <cstddef>

namespace quillmere {

PasswordBlock MakePasswordBlock(std::string_view password)
{
    PasswordBlock block{};
    const std::size_t n = password.size() < block.size() - 1 ? password.size() : block.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        block[i] = static_cast<std::uint8_t>(password[i]);
    }
    return block;
}

PasswordBlock MakePasswordVerifier(std::string_view password)
{
    PasswordBlock block = MakePasswordBlock(password);
    const int size = static_cast<int>(block.size());
    static_cast<void>(theVerifier.Apply(kVerifierKey, 3, kVerifierModulus, 16, block.data(), size, block.data(), size));
    return block;
}

std::string_view PasswordOfBlock(const PasswordBlock& block)
{
    std::size_t n = 0;
    while (n < block.size() && block[n] != 0) {
        ++n;
    }
    return std::string_view(reinterpret_cast<const char*>(block.data()), n);
}

} // namespace quillmere
