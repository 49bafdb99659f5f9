#include "crypto/PasswordVerifier.h"

#include "crypto/VerifierTransform.h"

#include <algorithm>

namespace quillmere {

PasswordBlock MakePasswordBlock(std::string_view password)
{
    PasswordBlock block{};
    std::copy_n(password.begin(), std::min(password.size(), MAX_PASSWORD_BYTES), block.begin());
    return block;
}

PasswordBlock ComputePasswordVerifier(std::string_view password)
{
    PasswordBlock block = MakePasswordBlock(password);
    const int size = static_cast<int>(block.size());
    static_cast<void>(theVerifier.Apply(kVerifierKey, sizeof kVerifierKey, kVerifierModulus, sizeof kVerifierModulus,
                                        block.data(), size, block.data(), size));
    return block;
}

std::string_view PasswordOfBlock(const PasswordBlock& block)
{
    const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
    return std::string_view(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(end - block.begin()));
}

bool MatchVerifier(const PasswordBlock& a, const PasswordBlock& b)
{
    return std::equal(a.begin(), a.end(), b.begin());
}

} // namespace quillmere
