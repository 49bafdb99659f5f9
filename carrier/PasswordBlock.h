#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quillmere {

using PasswordBlock = std::array<std::uint8_t, 16>;

// 16 zero bytes with the password's bytes (at most the first 15) copied over
// their beginning.
[[nodiscard]] PasswordBlock MakePasswordBlock(std::string_view password);

// The verifier stored with every item: the password block after theVerifier
// was applied to it in place (its result code does not matter: the block is
// the same on the hiding and the unlocking side either way).
[[nodiscard]] PasswordBlock MakePasswordVerifier(std::string_view password);

// The password kept in an unlocked item's key: its bytes up to the first zero.
[[nodiscard]] std::string_view PasswordOfBlock(const PasswordBlock& block);

} // namespace quillmere
