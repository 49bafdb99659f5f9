#include "carrier/items/PasswordRules.h"

#include "carrier/items/ItemLimits.h"

namespace quillmere {

CarrierError NewItemPasswordError(std::string_view password, ItemProtection protection)
{
    if (password.empty()) {
        return CarrierError::PasswordEmpty;
    }
    // A stealth payload is keyed as a sealed item is: the same rules.
    const bool sealed = protection != ItemProtection::Classic;
    if (sealed ? password.size() > MAX_SEALED_PASSWORD_BYTES : ClassicPasswordTooLong(password)) {
        return CarrierError::PasswordTooLong;
    }
    if (password.find('\0') != std::string_view::npos) {
        return CarrierError::PasswordHasZeroByte;
    }
    // However costly each guess, a few bytes leave too few of them.
    return sealed && SealedPasswordTooShort(password) ? CarrierError::PasswordTooShort : CarrierError::None;
}

CarrierError UnlockPasswordError(std::string_view password)
{
    if (password.size() > MAX_SEALED_PASSWORD_BYTES) {
        return CarrierError::PasswordTooLong;
    }
    return password.find('\0') != std::string_view::npos ? CarrierError::PasswordHasZeroByte : CarrierError::None;
}

bool PasswordMayOpen(std::string_view password)
{
    return !password.empty() && UnlockPasswordError(password) == CarrierError::None;
}

bool ClassicPasswordTooLong(std::string_view password)
{
    return password.size() > MAX_PASSWORD_BYTES;
}

bool SealedPasswordTooShort(std::string_view password)
{
    return password.size() < MIN_NEW_SEALED_PASSWORD_BYTES;
}

} // namespace quillmere
