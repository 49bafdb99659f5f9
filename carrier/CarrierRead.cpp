#include "carrier/Carrier.h"
#include "carrier/Compression.h"
#include "carrier/ItemHeader.h"
#include "carrier/PasswordBlock.h"
#include "carrier/PayloadCipher.h"

#include <new>

namespace quillmere {

namespace {

bool Fail(CarrierError* error, CarrierError code)
{
    if (error != nullptr) {
        *error = code;
    }
    return false;
}

} // namespace

// A damaged or forged item (its digest recomputed by whoever altered it) is
// refused as ItemDamaged: its ciphertext must lie inside the item, which also
// bounds every allocation by the buffer, and a compressed content must inflate
// to exactly its stated length.
bool CCarrier::ReadItemContent(std::uint32_t index, std::vector<std::uint8_t>& content, CarrierError* error)
{
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    if (index >= m_nItemCount) {
        return Fail(error, CarrierError::NoSuchItem);
    }
    const HiddenItem& item = *m_ppItems[index];
    if (!item.m_bUnlocked) {
        return Fail(error, CarrierError::ItemLocked);
    }
    const std::uint32_t itemSize = ItemSize(index);
    if (itemSize < ITEM_FIXED_HEADER_BYTES) {
        return Fail(error, CarrierError::ItemDamaged);
    }
    ItemHeader header;
    header.ReadLengths(*this, item.m_nOffset, item.m_nFlags);
    const bool compressed = (item.m_nFlags & ITEM_CONTENT_COMPRESSED) != 0;
    const std::uint64_t stored = header.m_nStoredContentLength;
    if (stored == 0) {
        // Only an empty content is stored as nothing.
        if (header.m_nContentLength != 0) {
            return Fail(error, CarrierError::ItemDamaged);
        }
        content.clear();
        return true;
    }
    const std::uint64_t length = PaddedLength(stored);
    if (header.ContentCipherOffset() + 4 * length > itemSize) {
        return Fail(error, CarrierError::ItemDamaged);
    }
    if (compressed && header.m_nContentLength > MaxInflatedLength(stored)) {
        return Fail(error, CarrierError::ItemDamaged);
    }
    try {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        m_nCursor = static_cast<std::uint32_t>(item.m_nOffset + header.ContentCipherOffset());
        if (!ReadBytes(bytes.data(), bytes.size()) ||
            !DecipherPayload(PasswordOfBlock(item.m_key), bytes.data(), bytes.data(), bytes.size())) {
            return Fail(error, CarrierError::ItemDamaged);
        }
        if (compressed) {
            std::vector<std::uint8_t> plain;
            if (!DecompressExact(bytes.data(), static_cast<std::size_t>(stored), header.m_nContentLength, plain)) {
                return Fail(error, CarrierError::ItemDamaged);
            }
            content = std::move(plain);
        } else {
            bytes.resize(static_cast<std::size_t>(stored));
            content = std::move(bytes);
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    return true;
}

} // namespace quillmere
