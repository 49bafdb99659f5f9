#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quillmere {

using PasswordVerifier = std::array<std::uint8_t, 16>;

// The 16 bytes stored with an item and compared when unlocking: the password
// block (16 zero bytes with the password's bytes over the beginning) run
// through theVerifier in place. Only the first 15 password bytes are used, as
// for the key text, so the block always stays below the verifier modulus.
[[nodiscard]] PasswordVerifier ComputePasswordVerifier(std::string_view password);

} // namespace quillmere
