#pragma once
// Room carrier/items: item header, sizing, limits, password rules, directory entry, content building, compression.

#include "base/CarrierError.h"
#include "carrier/items/HiddenItem.h"

#include <string_view>

namespace quillmere {

// What a password must be, for the engine, the command-line tool and the
// wizard alike; each says it in its own words. Lengths are bytes (UTF-8 text
// counts bytes, not characters; ItemLimits.h).

// Why `password` may not protect a new item of this protection, or None, in
// this order: PasswordEmpty; PasswordTooLong (a classic item's past
// MAX_PASSWORD_BYTES, a sealed one's past MAX_SEALED_PASSWORD_BYTES);
// PasswordHasZeroByte (read back from an unlocked classic item's key, a
// password would end there: one rule for both protections); PasswordTooShort
// (a sealed item's below MIN_NEW_SEALED_PASSWORD_BYTES; items sealed before
// open under whatever password they were given).
[[nodiscard]] CarrierError NewItemPasswordError(std::string_view password, ItemProtection protection);

// Why `password` cannot be tried on any item, or None: PasswordTooLong past
// MAX_SEALED_PASSWORD_BYTES, PasswordHasZeroByte. An empty one is no error,
// it opens nothing.
[[nodiscard]] CarrierError UnlockPasswordError(std::string_view password);

// Whether any item can be hidden under `password`: an unlock tries no other.
[[nodiscard]] bool PasswordMayOpen(std::string_view password);

// The length rules alone, for a field being typed into.
[[nodiscard]] bool ClassicPasswordTooLong(std::string_view password);
[[nodiscard]] bool SealedPasswordTooShort(std::string_view password);

} // namespace quillmere
