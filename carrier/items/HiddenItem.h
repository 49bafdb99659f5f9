#pragma once
// Room carrier/items: item header, sizing, limits, password rules, directory entry, content building, compression.

#include "crypto/PasswordVerifier.h"
#include "crypto/SealKey.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillmere {

// How an item's title and content are protected. Unlocking, reading back and
// hiding each ask an entry's protection and go to its code; the directory, the
// item area's framing and removing are the same for every protection.
enum class ItemProtection : std::uint8_t
{
    Classic, // the verifier in the header, AES-128 under the key text (carrier/protection/classic/ClassicItem.h)
    Sealed,  // Argon2id key, XChaCha20-Poly1305 stream behind a fixed framing
             // (carrier/protection/sealed/SealedProtection.h)
    Stealth, // one payload of items spread over the whole picture, found only with its password
             // (carrier/protection/stealth/StealthPicture.h); never in the item area
};

// What a protection keeps of an unlocked (or just hidden) item to read it
// back: each protection defines its own kind (a classic item's password
// block, a sealed item's key and record) and wipes it when it goes.
struct ItemSecret
{
    virtual ~ItemSecret() = default;
};

// One directory entry, as CCarrier::Item hands it out. Its title is wiped
// when the entry goes.
struct HiddenItem
{
    HiddenItem() = default;
    ~HiddenItem();
    HiddenItem(const HiddenItem&) = default;
    HiddenItem& operator=(const HiddenItem&) = default;

    // The 16 bytes at the head of the stored item, locked or not: a classic
    // item's password verifier, or the sealed marker.
    PasswordBlock m_storedVerifier{};
    std::uint32_t m_nOffset = 0; // buffer offset of the item header
    std::string m_strTitle;      // empty while locked
    std::uint32_t m_tTime = 0;   // seconds since 1970-01-01 UTC (a locked sealed item shows 0)
    std::uint32_t m_nFlags = 0;  // kind | ITEM_TITLE_COMPRESSED | ITEM_CONTENT_COMPRESSED (a locked sealed item: 0x3F)
    bool m_bUnlocked = false;
    ItemProtection m_protection = ItemProtection::Classic;
    // Unlocked: what the item's protection keeps to read it; null while locked.
    std::shared_ptr<const ItemSecret> m_pSecret;
};

} // namespace quillmere
