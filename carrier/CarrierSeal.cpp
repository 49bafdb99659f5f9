// Turning a classic item into a sealed one.
#include "carrier/Carrier.h"
#include "carrier/ProtectionTable.h"
#include "carrier/hidden/HiddenWriter.h"
#include "carrier/items/InflatingSink.h"
#include "carrier/items/ItemSizing.h"
#include "carrier/items/PasswordRules.h"
#include "carrier/protection/classic/ClassicItem.h"
#include "carrier/protection/classic/ClassicSecret.h"
#include "crypto/Sodium.h"

#include <cassert>
#include <new>

namespace quillmere {

namespace {

// The deciphered stored content, wiped when it goes.
class CPlainSink : public CContentSink
{
public:
    ~CPlainSink() override { WipeSecret(m_bytes.data(), m_bytes.size()); }
    bool Write(const std::uint8_t* data, std::size_t size) override
    {
        m_bytes.insert(m_bytes.end(), data, data + size);
        return true;
    }
    // Mutable: the sealing takes the stored content as it stands.
    [[nodiscard]] std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Takes inflated content only to see that it comes out whole.
class CDiscardingSink : public CContentSink
{
public:
    bool Write(const std::uint8_t*, std::size_t) override { return true; }
};

} // namespace

// The content keeps its stored form: the classic item's compression decision
// was made by the same rules a sealed item follows, so only the cipher
// changes. Everything is sealed in memory before the carrier changes.
bool CCarrier::SealItem(std::uint32_t index, std::string_view password, CarrierError* error)
{
    const HiddenItem* unlocked = UnlockedItem(index, error);
    if (unlocked == nullptr) {
        return false;
    }
    const HiddenItem& item = *unlocked;
    if (item.m_protection == ItemProtection::Sealed) {
        return Fail(error, CarrierError::ItemSealed);
    }
    if (item.m_protection == ItemProtection::Stealth) {
        return Fail(error, CarrierError::StealthUnlocked);
    }
    const CarrierError refused = NewItemPasswordError(password, ItemProtection::Sealed);
    if (refused != CarrierError::None) {
        return Fail(error, refused);
    }
    const ClassicSecret* secret = ClassicSecretOf(item);
    if (secret != nullptr && password == PasswordOfBlock(secret->m_block)) {
        return Fail(error, CarrierError::PasswordNotNew);
    }
    // The removal below wipes with random bits; it must not be refused once the sealed form exists.
    if (!SodiumReady()) {
        return Fail(error, CarrierError::RandomUnavailable);
    }
    try {
        const CHiddenReader buffer(m_pBuffer.get(), m_nBufferSize);
        ItemHeader header;
        CPlainSink stored;
        const CarrierError read = ReadClassicStoredContent(buffer, item, ItemSize(index), header, stored);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        // A compressed content must inflate to exactly its length: what is sealed reads back whole.
        if ((item.m_nFlags & ITEM_CONTENT_COMPRESSED) != 0 && header.m_nStoredContentLength > 0) {
            CDiscardingSink discard;
            CInflatingSink inflater(discard, header.m_nContentLength);
            CarrierError inflated = inflater.Open();
            if (inflated == CarrierError::None) {
                inflated =
                    inflater.Write(stored.Bytes().data(), stored.Bytes().size()) ? inflater.Finish() : inflater.Error();
            }
            if (inflated != CarrierError::None) {
                return Fail(error, inflated);
            }
        }

        // The title is stored by the rule every hidden item follows; the content as it was.
        ItemHeader planned;
        planned.m_tTime = item.m_tTime;
        planned.m_nFlags = item.m_nFlags & (ITEM_KIND_MASK | ITEM_CONTENT_COMPRESSED);
        planned.m_nContentLength = header.m_nContentLength;
        planned.m_nStoredContentLength = header.m_nStoredContentLength;
        std::vector<std::uint8_t> titleStored;
        PlanTitle(item.m_strTitle, planned, titleStored);
        auto replacement = std::make_unique<HiddenItem>();
        replacement->m_strTitle = item.m_strTitle;
        replacement->m_tTime = planned.m_tTime;
        replacement->m_nFlags = planned.m_nFlags;
        replacement->m_bUnlocked = true;
        replacement->m_protection = ItemProtection::Sealed;
        // Sealed in memory first: the classic item's room is free only once it is removed.
        std::vector<std::uint8_t> sealed;
        std::uint64_t size = 0;
        const CarrierError made = ProtectNewItem(
            password, planned, titleStored, stored.Bytes(),
            static_cast<std::uint64_t>(FreeBufferBytes()) + ItemSize(index),
            [&sealed](const std::uint8_t* data, std::size_t n) {
                sealed.insert(sealed.end(), data, data + n);
                return true;
            },
            *replacement, size);
        if (made != CarrierError::None) {
            return Fail(error, made);
        }

        // Nothing below can fail: the removal frees the classic item's room (the
        // directory keeps its capacity), and the sealed form fits what is then free.
        [[maybe_unused]] const bool removed = RemoveItem(index);
        assert(removed && 4 * sealed.size() <= FreeBufferBytes());
        CHiddenWriter writer(m_pBuffer.get(), m_nBufferSize, m_nDataEnd);
        [[maybe_unused]] const bool written = writer.WriteBytes(sealed.data(), sealed.size());
        assert(written);
        replacement->m_nOffset = m_nDataEnd;
        AppendItem(std::move(replacement), size);
        return Succeed(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace quillmere
