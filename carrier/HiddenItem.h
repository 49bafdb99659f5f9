#pragma once

#include "crypto/PasswordVerifier.h"

#include <cstdint>
#include <string>

namespace quillmere {

// How an item's title and content are protected. Unlocking, reading back and
// hiding each ask an entry's protection and go to its code; the directory, the
// item area's framing and removing are the same for every protection.
enum class ItemProtection
{
    Classic, // the verifier in the header, AES-128 under the key text (carrier/ClassicItem.h)
};

// One directory entry. Its key may hold the password, so it is wiped when the entry goes.
struct HiddenItem
{
    HiddenItem() = default;
    ~HiddenItem();
    HiddenItem(const HiddenItem&) = default;
    HiddenItem& operator=(const HiddenItem&) = default;

    // Locked: the stored password verifier. Added or unlocked: the password's
    // bytes followed by zero bytes.
    PasswordBlock m_key{};
    std::uint32_t m_nOffset = 0; // buffer offset of the item header
    std::string m_strTitle;      // empty while locked
    std::uint32_t m_tTime = 0;   // seconds since 1970-01-01 UTC
    std::uint32_t m_nFlags = 0;  // kind | ITEM_TITLE_COMPRESSED | ITEM_CONTENT_COMPRESSED
    bool m_bUnlocked = false;
    ItemProtection m_protection = ItemProtection::Classic;
};

} // namespace quillmere
