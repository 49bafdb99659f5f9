#pragma once
// Room carrier/protection/stealth: stealth items: one payload of items spread over the picture under one password.

#include "carrier/items/HiddenItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {

// One item of a stealth payload as its plaintext holds it: what a directory
// entry shows (flags, time, title) and the content in its stored form, which
// re-embedding the payload writes back unchanged.
struct StealthItem
{
    StealthItem() = default;
    ~StealthItem();
    StealthItem(const StealthItem&) = default;
    StealthItem& operator=(const StealthItem&) = default;
    StealthItem(StealthItem&&) = default;
    StealthItem& operator=(StealthItem&&) = default;

    std::uint32_t m_nFlags = 0; // kind | ITEM_TITLE_COMPRESSED | ITEM_CONTENT_COMPRESSED
    std::uint32_t m_tTime = 0;
    std::string m_strTitle;
    std::uint32_t m_nContentLength = 0;        // before compression
    std::vector<std::uint8_t> m_contentStored; // compressed when the flags say so
};

// What an unlocked stealth entry of the directory keeps: its whole item.
struct StealthSecret : ItemSecret
{
    StealthItem m_item;
};

} // namespace quillmere
