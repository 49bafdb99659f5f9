#include "carrier/Carrier.h"
#include "carrier/Compression.h"
#include "carrier/ItemHeader.h"
#include "carrier/PasswordBlock.h"
#include "carrier/PayloadCipher.h"

#include "crypto/SecureWipe.h"

#include <algorithm>
#include <new>

namespace quillmere {

bool CCarrier::MatchVerifier(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b)
{
    return std::equal(a.begin(), a.end(), b.begin());
}

namespace {

// Deciphers the title of the item at `offset` (of `itemSize` buffer bytes).
// False when the stored lengths do not fit the item or a compressed title does
// not decompress to its stated length: such an item stays locked.
bool ReadTitle(CCarrier& carrier, std::uint32_t offset, std::uint32_t itemSize, std::uint32_t flags,
               std::string_view password, std::string& title)
{
    if (itemSize < ITEM_FIXED_HEADER_BYTES) {
        return false;
    }
    ItemHeader header;
    header.ReadLengths(carrier, offset, flags);
    const std::uint64_t length = PaddedLength(header.m_nStoredTitleLength);
    if (header.TitleCipherOffset() + 4 * length > itemSize) {
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    carrier.m_nCursor = static_cast<std::uint32_t>(offset + header.TitleCipherOffset());
    if (!carrier.ReadBytes(bytes.data(), bytes.size()) ||
        !DecipherPayload(password, bytes.data(), bytes.data(), bytes.size())) {
        return false;
    }
    std::vector<std::uint8_t> plain;
    const std::vector<std::uint8_t>* stored = &bytes;
    std::size_t storedLength = header.m_nStoredTitleLength;
    if ((flags & ITEM_TITLE_COMPRESSED) != 0) {
        if (!DecompressExact(bytes.data(), storedLength, header.m_nTitleLength, plain)) {
            return false;
        }
        stored = &plain;
        storedLength = plain.size();
    }
    const auto* begin = stored->data();
    const auto* end = std::find(begin, begin + storedLength, std::uint8_t{0});
    title.assign(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    return true;
}

} // namespace

std::uint32_t CCarrier::UnlockItems(std::string_view password)
{
    // No item is ever hidden under an empty or over-long password, so neither
    // can unlock anything (a forged all-zero verifier included).
    if (!m_bLoaded || password.empty() || password.size() > MAX_PASSWORD_BYTES) {
        return 0;
    }
    // Refused by every add: no item is hidden under a password with a zero byte.
    if (password.find('\0') != std::string_view::npos) {
        return 0;
    }
    PasswordBlock block = MakePasswordBlock(password);
    const PasswordBlock verifier = MakePasswordVerifier(password);
    std::uint32_t unlocked = 0;
    for (std::uint32_t i = 0; i < m_nItemCount; ++i) {
        HiddenItem& item = *m_ppItems[i];
        if (!MatchVerifier(verifier, item.m_key) || item.m_bUnlocked) {
            continue;
        }
        std::string title;
        try {
            if (!ReadTitle(*this, item.m_nOffset, ItemSize(i), item.m_nFlags, password, title)) {
                continue;
            }
        } catch (const std::bad_alloc&) {
            continue;
        }
        item.m_key = block;
        item.m_strTitle = std::move(title);
        item.m_bUnlocked = true;
        ++unlocked;
    }
    SecureWipe(block.data(), block.size());
    return unlocked;
}

} // namespace quillmere
