#pragma once

#include "carrier/Carrier.h"

#include <cstdint>
#include <string_view>

namespace quillmere::test {

// How many items the password unlocks now (0 as well when the carrier refuses to try).
inline std::uint32_t UnlockCount(CCarrier& carrier, std::string_view password)
{
    std::uint32_t unlocked = 0;
    static_cast<void>(carrier.UnlockItems(password, unlocked));
    return unlocked;
}

} // namespace quillmere::test
