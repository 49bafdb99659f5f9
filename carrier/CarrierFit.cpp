// Whether an item would fit, asked before the user has typed everything else.
#include "carrier/Carrier.h"
#include "carrier/ContentBuilder.h"
#include "carrier/InputFile.h"
#include "carrier/ItemSizing.h"

#include <filesystem>
#include <new>

namespace quillmere {

namespace {

// Buffer bytes of the item as the add would store it.
std::uint64_t ItemBytes(std::uint32_t kind, std::string_view title, const CContentBuilder& content)
{
    ItemHeader header;
    std::vector<std::uint8_t> titleStored;
    PlanItem(kind, title, content, header, titleStored);
    return header.StoredSize();
}

} // namespace

bool CCarrier::MessageFits(std::string_view subject, std::string_view content) const
{
    if (!m_bLoaded || subject.size() > MAX_TITLE_BYTES) {
        return false;
    }
    try {
        const std::uint64_t free = FreeBufferBytes();
        CContentBuilder builder(free);
        if (builder.ReadAll(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()) !=
            CarrierError::None) {
            return false;
        }
        return ItemBytes(ITEM_KIND_MESSAGE, subject, builder) <= free;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CCarrier::FileFits(const std::string& path, CarrierError* error) const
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
        // A regular file that fits stored plain needs no compression trial: compressed, it
        // would only be kept when shorter, extra length field included.
        if (file.IsRegular()) {
            ItemHeader plain;
            std::vector<std::uint8_t> titleStored;
            PlanTitle(title, plain, titleStored);
            plain.m_nFlags |= ITEM_CONTENT_COMPRESSED;
            if (plain.StoredSize() + 4 * PaddedLength(file.Size()) <= free) {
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
        if (ItemBytes(ITEM_KIND_FILE, title, builder) > free) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        return Succeed(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace quillmere
