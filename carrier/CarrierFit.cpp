// Whether an item would fit, asked before the user has typed everything else.
#include "carrier/Carrier.h"
#include "carrier/ProtectionTable.h"
#include "carrier/items/ContentBuilder.h"
#include "carrier/items/ItemSizing.h"
#include "platform/InputFile.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace quillmere {

namespace {

// Buffer bytes of an item whose header says how title and content are stored.
std::uint64_t ItemBytes(const ItemHeader& header, ItemProtection protection)
{
    return ProtectionOf(protection).ItemBytes(header);
}

// Buffer bytes of the item as the add would store it.
std::uint64_t ItemBytes(std::uint32_t kind, std::string_view title, const CContentBuilder& content,
                        ItemProtection protection)
{
    ItemHeader header;
    std::vector<std::uint8_t> titleStored;
    PlanItem(kind, title, content, header, titleStored);
    return ItemBytes(header, protection);
}

} // namespace

bool CCarrier::MessageFits(std::string_view subject, std::string_view content, ItemProtection protection) const
{
    if (!m_bLoaded || subject.size() > MAX_TITLE_BYTES) {
        return false;
    }
    if (protection == ItemProtection::Stealth) {
        if (m_nItemCount > 0 && !m_bStealth) {
            return false;
        }
        try {
            CContentBuilder builder(StealthBuilderRoom());
            return builder.ReadAll(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()) ==
                       CarrierError::None &&
                   StealthItemFits(subject, builder.StoredLength());
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else if (m_bStealth) {
        return false;
    }
    try {
        const std::uint64_t free = FreeBufferBytes();
        CContentBuilder builder(free);
        if (builder.ReadAll(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()) !=
            CarrierError::None) {
            return false;
        }
        return ItemBytes(ITEM_KIND_MESSAGE, subject, builder, protection) <= free;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CCarrier::FileFits(const std::string& path, CarrierError* error, ItemProtection protection) const
{
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    const std::uint64_t free = FreeBufferBytes();
    try {
        const std::string title = std::filesystem::path(path).filename().string();
        if (title.size() > MAX_TITLE_BYTES) {
            return Fail(error, CarrierError::TitleTooLong);
        }

        CInputFile file;
        const CarrierError opened = file.OpenStream(path);
        if (opened != CarrierError::None) {
            return Fail(error, opened);
        }
        if (protection == ItemProtection::Stealth) {
            if (m_nItemCount > 0 && !m_bStealth) {
                return Fail(error, CarrierError::StealthMix);
            }
            CContentBuilder builder(StealthBuilderRoom());
            const CarrierError read = builder.ReadAll(file);
            if (read != CarrierError::None) {
                return Fail(error, read);
            }
            return StealthItemFits(title, builder.StoredLength()) ? Succeed(error)
                                                                  : Fail(error, CarrierError::NotEnoughSpace);
        }
        if (m_bStealth) {
            return Fail(error, CarrierError::StealthUnlocked);
        }
        // A regular file that fits stored plain needs no compression trial: compressed, it
        // would only be kept when shorter, extra length field included.
        if (file.IsRegular()) {
            ItemHeader plain;
            std::vector<std::uint8_t> titleStored;
            PlanTitle(title, plain, titleStored);
            plain.m_nFlags |= ITEM_CONTENT_COMPRESSED;
            plain.m_nContentLength = plain.m_nStoredContentLength =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(file.Size(), 0xFFFFFFFFu));
            if (file.Size() <= 0xFFFFFFFFu && ItemBytes(plain, protection) <= free) {
                return Succeed(error);
            }
        }
        // Otherwise read and compress it as the add would; the builder refuses as soon as
        // not even the best compression could make it fit.
        CContentBuilder builder(free);
        const CarrierError read = builder.ReadAll(file);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        if (ItemBytes(ITEM_KIND_FILE, title, builder, protection) > free) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        return Succeed(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace quillmere
