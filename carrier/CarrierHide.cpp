#include "carrier/Carrier.h"
#include "carrier/ProtectionTable.h"
#include "carrier/hidden/HiddenWriter.h"
#include "carrier/items/ContentBuilder.h"
#include "carrier/items/ItemSizing.h"
#include "carrier/items/PasswordRules.h"
#include "crypto/Sodium.h"

#include <cassert>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

namespace quillmere {

namespace {

// The checks every add makes before any work, in the order a caller would
// want them reported.
CarrierError CheckInputs(bool loaded, std::string_view title, std::string_view password, ItemProtection protection)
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
    return NewItemPasswordError(password, protection);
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
    return AddMessage(subject, content, password, ItemProtection::Classic, error);
}

bool CCarrier::AddMessage(std::string_view subject, std::string_view content, std::string_view password,
                          ItemProtection protection, CarrierError* error)
{
    CMemorySource source(content);
    return AddItem(ITEM_KIND_MESSAGE, subject, source, password, protection, error);
}

bool CCarrier::AddMessage(std::string_view subject, CContentSource& content, std::string_view password,
                          CarrierError* error)
{
    return AddItem(ITEM_KIND_MESSAGE, subject, content, password, ItemProtection::Classic, error);
}

bool CCarrier::AddMessage(std::string_view subject, CContentSource& content, std::string_view password,
                          ItemProtection protection, CarrierError* error)
{
    return AddItem(ITEM_KIND_MESSAGE, subject, content, password, protection, error);
}

bool CCarrier::AddFile(CContentSource& content, std::string_view title, std::string_view password, CarrierError* error)
{
    return AddItem(ITEM_KIND_FILE, title, content, password, ItemProtection::Classic, error);
}

bool CCarrier::AddFile(CContentSource& content, std::string_view title, std::string_view password,
                       ItemProtection protection, CarrierError* error)
{
    return AddItem(ITEM_KIND_FILE, title, content, password, protection, error);
}

bool CCarrier::AddFile(const std::string& path, std::string_view password, CarrierError* error)
{
    return AddFile(path, password, ItemProtection::Classic, error);
}

bool CCarrier::AddFile(const std::string& path, std::string_view password, ItemProtection protection,
                       CarrierError* error)
{
    // The title is the last component of the path (the name with its extension).
    std::string title;
    try {
        title = std::filesystem::path(path).filename().string();
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    const CarrierError check = CheckInputs(m_bLoaded, title, password, protection);
    if (check != CarrierError::None) {
        return Fail(error, check);
    }
    CInputFile file;
    const CarrierError opened = file.OpenStream(path);
    if (opened != CarrierError::None) {
        return Fail(error, opened);
    }
    return AddItem(ITEM_KIND_FILE, title, file, password, protection, error);
}

bool CCarrier::SetSealCosts(const SealCosts& costs)
{
    if (!SealCostsValid(costs) || !SealCostsWithin(costs, SEAL_COST_CEILING)) {
        return false;
    }
    m_sealCosts = costs;
    return true;
}

// Everything is computed (read, compressed, sized) before the carrier is
// touched, so a refusal at any step leaves it as it was. The item's protection
// then writes it straight into the free space; should that fail part-way (a
// sealed item is sealed one chunk of memory at a time), the free space is
// wiped again.
bool CCarrier::AddItem(std::uint32_t kind, std::string_view title, CContentSource& content, std::string_view password,
                       ItemProtection protection, CarrierError* error)
{
    const CarrierError check = CheckInputs(m_bLoaded, title, password, protection);
    if (check != CarrierError::None) {
        return Fail(error, check);
    }
    if (protection == ItemProtection::Stealth) {
        return AddStealthItem(kind, title, content, password, error);
    }
    // Classic or sealed items would show that the picture holds something.
    if (m_bStealth) {
        return Fail(error, CarrierError::StealthUnlocked);
    }
    // These items live in the pixels: a JPEG's are decoded now.
    const CarrierError decoded = EnsurePixels();
    if (decoded != CarrierError::None) {
        return Fail(error, decoded);
    }
    const std::uint64_t freeBytes = FreeBufferBytes();
    // Content whose length is known (a regular file, text in memory) and cannot fit is refused unread.
    if (content.KnownLength() > CContentBuilder::MaxFittingLength(freeBytes)) {
        return Fail(error, CarrierError::NotEnoughSpace);
    }
    try {
        // The builder's bounds are a classic item's: a sealed item of the same content is larger, never smaller.
        CContentBuilder builder(freeBytes);
        const CarrierError read = builder.ReadAll(content);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        ReserveItem();
        ItemHeader header;
        std::vector<std::uint8_t> titleStored;
        PlanItem(kind, title, builder, header, titleStored);
        header.m_tTime = static_cast<std::uint32_t>(std::time(nullptr));

        auto item = std::make_unique<HiddenItem>();
        item->m_nOffset = m_nDataEnd;
        item->m_strTitle.assign(title);
        item->m_tTime = header.m_tTime;
        item->m_nFlags = header.m_nFlags;
        item->m_bUnlocked = true;
        item->m_protection = protection;
        // Room is checked first, so no write is refused; a failure before the end (memory) leaves
        // only ciphertext in the free space, which is wiped like a removed item's.
        CHiddenWriter writer(m_pBuffer.get(), m_nBufferSize, m_nDataEnd);
        std::uint64_t size = 0;
        const CarrierError written = ProtectNewItem(
            password, header, titleStored, builder.Stored(), freeBytes,
            [&writer](const std::uint8_t* data, std::size_t n) { return writer.WriteBytes(data, n); }, *item, size);
        if (written != CarrierError::None) {
            static_cast<void>(writer.RandomizeBits(m_nDataEnd, writer.Cursor()));
            return Fail(error, written);
        }
        assert(writer.Cursor() == m_nDataEnd + size);

        AppendItem(std::move(item), size);
        return Succeed(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

CarrierError CCarrier::ProtectNewItem(std::string_view password, ItemHeader& header,
                                      std::vector<std::uint8_t>& titleStored, std::vector<std::uint8_t>& contentStored,
                                      std::uint64_t room, const ItemByteSink& sink, HiddenItem& entry,
                                      std::uint64_t& size) const
{
    // Nothing of the plain title or content may stay behind in memory.
    struct PlainWipe
    {
        std::vector<std::uint8_t>& m_title;
        std::vector<std::uint8_t>& m_content;
        ~PlainWipe()
        {
            WipeSecret(m_title.data(), m_title.size());
            WipeSecret(m_content.data(), m_content.size());
        }
    } wipe{titleStored, contentStored};
    const CProtection& protection = ProtectionOf(entry.m_protection);
    size = protection.ItemBytes(header);
    if (size > room) {
        return CarrierError::NotEnoughSpace;
    }
    return protection.WriteItem(password, NewItemSettings{m_sealCosts}, header, titleStored, contentStored, sink,
                                entry);
}

} // namespace quillmere
