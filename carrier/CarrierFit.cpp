// Whether an item would fit, asked before the user has typed everything else.
#include "carrier/Carrier.h"
#include "carrier/ItemHeader.h"
#include "carrier/ItemSizing.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

namespace quillmere {

namespace {

constexpr std::uint64_t kMaxStoredLength = std::numeric_limits<std::uint32_t>::max();

bool Fail(CarrierError* error, CarrierError code)
{
    if (error != nullptr) {
        *error = code;
    }
    return false;
}

// Buffer bytes of an item whose title is planned in `titled` and whose content
// takes `stored` bytes, plain or compressed.
std::uint64_t ItemBytes(const ItemHeader& titled, std::uint64_t stored, bool compressed)
{
    ItemHeader header = titled;
    header.m_nFlags &= ~ITEM_CONTENT_COMPRESSED;
    if (compressed) {
        header.m_nFlags |= ITEM_CONTENT_COMPRESSED;
    }
    header.m_nStoredContentLength = 0;
    return header.StoredSize() + 4 * PaddedLength(stored);
}

} // namespace

bool CCarrier::MessageFits(std::string_view subject, std::string_view content) const
{
    if (!m_bLoaded || content.size() > kMaxStoredLength || subject.size() > MAX_TITLE_BYTES) {
        return false;
    }
    try {
        ItemHeader header;
        std::vector<std::uint8_t> scratch;
        PlanTitle(subject, header, scratch);
        PlanContent(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), header, scratch);
        return static_cast<std::uint64_t>(m_nDataEnd) + header.StoredSize() <= m_nBufferSize;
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

        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec) {
            return Fail(error, CarrierError::SourceFileUnreadable);
        }
        if (size > kMaxStoredLength) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        // Stored plain, or compressed to fewer bytes behind its extra length field: it cannot take more.
        if (ItemBytes(header, size, true) <= free) {
            return true;
        }
        // Not even the best compression zlib can reach would make it fit.
        const std::uint64_t least = LeastCompressedLength(size);
        if (ItemBytes(header, least < size ? least : size, false) > free) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }

        // Only compressing it tells: read it whole and plan it as AddFile does.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return Fail(error, CarrierError::SourceFileUnreadable);
        }
        std::vector<std::uint8_t> data(static_cast<std::size_t>(size) + 1);
        std::size_t length = 0;
        bool readError = false;
        for (;;) {
            if (length == data.size()) {
                // The file grew while being read: go on, within what the format can hold.
                if (length > kMaxStoredLength) {
                    break;
                }
                data.resize(length + (std::size_t{1} << 20));
            }
            const std::size_t n = std::fread(data.data() + length, 1, data.size() - length, file);
            length += n;
            if (n == 0) {
                readError = std::ferror(file) != 0;
                break;
            }
        }
        std::fclose(file);
        if (readError) {
            return Fail(error, CarrierError::SourceFileUnreadable);
        }
        if (length > kMaxStoredLength) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        PlanContent(data.data(), length, header, scratch);
        if (header.StoredSize() > free) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace quillmere
