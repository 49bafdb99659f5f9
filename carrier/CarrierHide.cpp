#include "carrier/Carrier.h"
#include "carrier/ClassicItem.h"
#include "carrier/ContentBuilder.h"
#include "carrier/HiddenWriter.h"
#include "carrier/ItemSizing.h"

#include <cassert>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

namespace quillmere {

namespace {

// The checks every add makes before any work, in the order a caller would
// want them reported.
CarrierError CheckInputs(bool loaded, std::string_view title, std::string_view password)
{
    if (!loaded) {
        return CarrierError::NotLoaded;
    }
    if (title.empty()) {
        return CarrierError::TitleEmpty;
    }
    if (title.size() > MAX_TITLE_BYTES) {
        return CarrierError::TitleTooLong;
    }
    if (password.empty()) {
        return CarrierError::PasswordEmpty;
    }
    if (password.size() > MAX_PASSWORD_BYTES) {
        return CarrierError::PasswordTooLong;
    }
    // Read back from the item's key, the password would end at a zero byte and
    // decipher the item with another key.
    if (password.find('\0') != std::string_view::npos) {
        return CarrierError::PasswordHasZeroByte;
    }
    return CarrierError::None;
}

// Content already in memory, handed over in one piece.
class CMemorySource : public CContentSource
{
public:
    explicit CMemorySource(std::string_view bytes) : m_bytes(bytes) {}
    CarrierError Read(std::uint8_t* out, std::size_t capacity, std::size_t& got) override
    {
        got = m_bytes.size() < capacity ? m_bytes.size() : capacity;
        if (got > 0) {
            std::memcpy(out, m_bytes.data(), got);
        }
        m_bytes.remove_prefix(got);
        return CarrierError::None;
    }
    std::int64_t KnownLength() const override { return static_cast<std::int64_t>(m_bytes.size()); }

private:
    std::string_view m_bytes;
};

} // namespace

bool CCarrier::AddMessage(std::string_view subject, std::string_view content, std::string_view password,
                          CarrierError* error)
{
    CMemorySource source(content);
    return AddItem(ITEM_KIND_MESSAGE, subject, source, password, error);
}

bool CCarrier::AddMessage(std::string_view subject, CContentSource& content, std::string_view password,
                          CarrierError* error)
{
    return AddItem(ITEM_KIND_MESSAGE, subject, content, password, error);
}

bool CCarrier::AddFile(CContentSource& content, std::string_view title, std::string_view password, CarrierError* error)
{
    return AddItem(ITEM_KIND_FILE, title, content, password, error);
}

bool CCarrier::AddFile(const std::string& path, std::string_view password, CarrierError* error)
{
    // The title is the last component of the path (the name with its extension).
    std::string title;
    try {
        title = std::filesystem::path(path).filename().string();
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    const CarrierError check = CheckInputs(m_bLoaded, title, password);
    if (check != CarrierError::None) {
        return Fail(error, check);
    }
    CInputFile file;
    const CarrierError opened = file.OpenStream(path);
    if (opened != CarrierError::None) {
        return Fail(error, opened);
    }
    return AddItem(ITEM_KIND_FILE, title, file, password, error);
}

// Everything is computed (read, compressed, enciphered, sized) before the
// carrier is touched, so a refusal at any step leaves it exactly as it was.
bool CCarrier::AddItem(std::uint32_t kind, std::string_view title, CContentSource& content, std::string_view password,
                       CarrierError* error)
{
    const CarrierError check = CheckInputs(m_bLoaded, title, password);
    if (check != CarrierError::None) {
        return Fail(error, check);
    }
    const std::uint64_t freeBytes = FreeBufferBytes();
    // Content whose length is known (a regular file, text in memory) and cannot fit is refused unread.
    if (content.KnownLength() > CContentBuilder::MaxFittingLength(freeBytes)) {
        return Fail(error, CarrierError::NotEnoughSpace);
    }
    try {
        CContentBuilder builder(freeBytes);
        const CarrierError read = builder.ReadAll(content);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        ItemHeader header;
        std::vector<std::uint8_t> titleStored;
        PlanItem(kind, title, builder, header, titleStored);
        const std::uint64_t size = header.StoredSize();
        if (size > freeBytes) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        header.m_tTime = static_cast<std::uint32_t>(std::time(nullptr));

        std::vector<std::uint8_t>& contentStored = builder.Stored();
        // Cannot fail with a key text made from a password; checked so that a
        // broken cipher never leaves an unreadable item behind a reported success.
        if (!ProtectClassicItem(password, header, titleStored, contentStored)) {
            return Fail(error, CarrierError::ItemDamaged);
        }

        auto item = std::make_unique<HiddenItem>();
        item->m_key = MakePasswordBlock(password);
        item->m_nOffset = m_nDataEnd;
        item->m_strTitle.assign(title);
        item->m_tTime = header.m_tTime;
        item->m_nFlags = header.m_nFlags;
        item->m_bUnlocked = true;
        item->m_protection = ItemProtection::Classic;
        m_ppItems.reserve(m_ppItems.size() + 1);

        // Room was checked above, so the writes cannot be refused.
        CHiddenWriter writer(m_pBuffer.get(), m_nBufferSize, m_nDataEnd);
        [[maybe_unused]] const bool written =
            header.Write(writer) &&
            writer.WriteBytes(titleStored.data(),
                              static_cast<std::size_t>(PaddedLength(header.m_nStoredTitleLength))) &&
            writer.WriteBytes(contentStored.data(),
                              static_cast<std::size_t>(PaddedLength(header.m_nStoredContentLength)));
        assert(written && writer.Cursor() == m_nDataEnd + size);

        m_ppItems.push_back(std::move(item));
        m_nItemCount = static_cast<std::uint32_t>(m_ppItems.size());
        m_nDataEnd = static_cast<std::uint32_t>(m_nDataEnd + size);
        m_bModified = true;
        return Succeed(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace quillmere
