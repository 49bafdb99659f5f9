#pragma once

#include "crypto/PasswordVerifier.h"

#include <cstddef>

namespace quillmere {

// The limits of an item, in bytes (UTF-8 text counts bytes, not characters):
// the engine refuses what passes them, and the dialogs and the command-line
// tool stop the user before that. The password's limit, MAX_PASSWORD_BYTES,
// comes from the password block it is stored in (crypto/PasswordVerifier.h).

// The longest title: a message's subject or a file's name.
constexpr std::size_t MAX_TITLE_BYTES = 255;

} // namespace quillmere
