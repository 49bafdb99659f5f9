// Whether an item would fit, asked before the user has typed everything else.
#include "carrier/Carrier.h"
#include "carrier/ContentBuilder.h"
#include "carrier/InputFile.h"
#include "carrier/ItemHeader.h"
#include "carrier/ItemSizing.h"

#include <filesystem>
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

// Buffer bytes of an item whose title is planned in `titled` and whose content
// the builder has decided, exactly as the add would store it.
std::uint64_t ItemBytes(ItemHeader header, const CContentBuilder& builder)
{
    header.m_nContentLength = static_cast<std::uint32_t>(builder.Length());
    header.m_nStoredContentLength = static_cast<std::uint32_t>(builder.StoredLength());
    header.m_nFlags &= ~ITEM_CONTENT_COMPRESSED;
    if (builder.Compressed()) {
        header.m_nFlags |= ITEM_CONTENT_COMPRESSED;
    }
    return header.StoredSize();
}

} // namespace

bool CCarrier::MessageFits(std::string_view subject, std::string_view content) const
{
    if (!m_bLoaded || subject.size() > MAX_TITLE_BYTES) {
        return false;
    }
    try {
        ItemHeader header;
        std::vector<std::uint8_t> scratch;
        PlanTitle(subject, header, scratch);
        const std::uint64_t free = m_nBufferSize - m_nDataEnd;
        CContentBuilder builder(free);
        if (builder.ReadAll(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()) !=
            CarrierError::None) {
            return false;
        }
        return ItemBytes(header, builder) <= free;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CCarrier::FileFits(const std::string& path, CarrierError* error) const
{
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    const std::uint64_t free = m_nBufferSize - m_nDataEnd;
    try {
        const std::string title = std::filesystem::path(path).filename().string();
        if (title.size() > MAX_TITLE_BYTES) {
            return Fail(error, CarrierError::TitleTooLong);
        }
        ItemHeader header;
        std::vector<std::uint8_t> scratch;
        PlanTitle(title, header, scratch);

        CInputFile file;
        const CarrierError opened = file.OpenStream(path);
        if (opened != CarrierError::None) {
            return Fail(error, opened);
        }
        // A regular file that fits stored plain needs no compression trial: compressed, it
        // would only be kept when shorter, extra length field included.
        if (file.IsRegular()) {
            ItemHeader plain = header;
            plain.m_nFlags |= ITEM_CONTENT_COMPRESSED;
            plain.m_nContentLength = 0;
            plain.m_nStoredContentLength = 0;
            if (plain.StoredSize() + 4 * PaddedLength(file.Size()) <= free) {
                return true;
            }
        }
        // Otherwise read and compress it as the add would; the builder refuses as soon as
        // not even the best compression could make it fit.
        CContentBuilder builder(free);
        const CarrierError read = builder.ReadAll(file);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        if (ItemBytes(header, builder) > free) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace quillmere
