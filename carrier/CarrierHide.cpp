#include "carrier/Carrier.h"
#include "carrier/Compression.h"
#include "carrier/ItemHeader.h"
#include "carrier/ItemSizing.h"
#include "carrier/PasswordBlock.h"
#include "carrier/PayloadCipher.h"

#include <cstdio>
#include <cstring>
#include <ctime>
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
    return CarrierError::None;
}

// True when an item with m content bytes cannot fit `free` buffer bytes
// however well it compresses (a zlib stream inflates at most about 1032-fold),
// so that a hopeless item is refused before it is read or compressed.
bool CannotFit(std::uint64_t free, std::uint64_t m)
{
    const std::uint64_t leastCompressed = m > 1024 ? (m - 1024) / 1032 : 0;
    const std::uint64_t leastStored = m < leastCompressed ? m : leastCompressed;
    return ITEM_FIXED_HEADER_BYTES + 64 + 4 * PaddedLength(leastStored) > free;
}

// Reads the whole file once into `data` (followed by zero bytes up to a whole
// cipher block). A file that cannot be opened, or whose reading stops with an
// error, is unreadable; a file too long for the format's 32-bit length cannot
// be hidden at all.
CarrierError ReadWholeFile(const std::string& path, std::uint64_t free, std::vector<std::uint8_t>& data,
                           std::size_t& length)
{
    std::error_code ec;
    const std::uintmax_t hint = std::filesystem::file_size(path, ec);
    if (!ec && (hint > kMaxStoredLength || CannotFit(free, hint))) {
        return CarrierError::NotEnoughSpace;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return CarrierError::SourceFileUnreadable;
    }
    // Ask for one byte more than the expected size so that end of file shows
    // on the first read; files whose size is unknown or changes are read on.
    std::size_t chunk = ec ? std::size_t{1} << 20 : static_cast<std::size_t>(hint) + 1;
    length = 0;
    data.clear();
    CarrierError result = CarrierError::None;
    for (;;) {
        if (length + chunk > kMaxStoredLength + 1) {
            chunk = static_cast<std::size_t>(kMaxStoredLength + 1 - length);
        }
        data.resize(length + chunk);
        const std::size_t n = std::fread(data.data() + length, 1, chunk, file);
        length += n;
        if (n < chunk) {
            if (std::ferror(file) != 0) {
                result = CarrierError::SourceFileUnreadable;
            }
            break;
        }
        if (length > kMaxStoredLength) {
            result = CarrierError::NotEnoughSpace;
            break;
        }
        chunk = std::size_t{1} << 20;
    }
    std::fclose(file);
    if (result == CarrierError::None) {
        data.resize(static_cast<std::size_t>(PaddedLength(length)));
        std::memset(data.data() + length, 0, data.size() - length);
    }
    return result;
}

} // namespace

bool CCarrier::AddMessage(std::string_view subject, std::string_view content, std::string_view password,
                          CarrierError* error)
{
    const CarrierError check = CheckInputs(m_bLoaded, subject, password);
    if (check != CarrierError::None) {
        return Fail(error, check);
    }
    if (content.size() > kMaxStoredLength || CannotFit(m_nBufferSize - m_nDataEnd, content.size())) {
        return Fail(error, CarrierError::NotEnoughSpace);
    }
    try {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(PaddedLength(content.size())), 0);
        if (!content.empty()) {
            std::memcpy(bytes.data(), content.data(), content.size());
        }
        return AddItem(ITEM_KIND_MESSAGE, subject, bytes, content.size(), password, error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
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
    try {
        std::vector<std::uint8_t> bytes;
        std::size_t length = 0;
        const CarrierError read = ReadWholeFile(path, m_nBufferSize - m_nDataEnd, bytes, length);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        return AddItem(ITEM_KIND_FILE, title, bytes, length, password, error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

// Everything is computed (compressed, enciphered, sized) before the carrier is
// touched, so a refusal at any step leaves it exactly as it was.
bool CCarrier::AddItem(std::uint32_t kind, std::string_view title, std::vector<std::uint8_t>& content,
                       std::size_t contentLength, std::string_view password, CarrierError* error)
{
    const CarrierError check = CheckInputs(m_bLoaded, title, password);
    if (check != CarrierError::None) {
        return Fail(error, check);
    }
    if (contentLength > kMaxStoredLength || content.size() < PaddedLength(contentLength) ||
        CannotFit(m_nBufferSize - m_nDataEnd, contentLength)) {
        return Fail(error, CarrierError::NotEnoughSpace);
    }

    ItemHeader header;
    header.m_nFlags = kind & ITEM_KIND_MASK;
    // Title and content: each stored compressed only when that saves enough.
    std::vector<std::uint8_t> titleStored;
    PlanTitle(title, header, titleStored);
    std::vector<std::uint8_t> contentCompressed;
    PlanContent(content.data(), contentLength, header, contentCompressed);
    std::vector<std::uint8_t>* contentStored =
        (header.m_nFlags & ITEM_CONTENT_COMPRESSED) != 0 ? &contentCompressed : &content;

    const std::uint64_t size = header.StoredSize();
    if (static_cast<std::uint64_t>(m_nDataEnd) + size > m_nBufferSize) {
        return Fail(error, CarrierError::NotEnoughSpace);
    }

    header.m_verifier = MakePasswordVerifier(password);
    header.m_tTime = static_cast<std::uint32_t>(std::time(nullptr));

    const std::size_t titleCipherLength = static_cast<std::size_t>(PaddedLength(header.m_nStoredTitleLength));
    const std::size_t contentCipherLength = static_cast<std::size_t>(PaddedLength(header.m_nStoredContentLength));
    // Cannot fail with a key text from MakeKeyText; checked so that a broken
    // cipher never leaves an unreadable item behind a reported success.
    if (!EncipherPayload(password, titleStored.data(), titleStored.data(), titleCipherLength) ||
        !EncipherPayload(password, contentStored->data(), contentStored->data(), contentCipherLength)) {
        return Fail(error, CarrierError::ItemDamaged);
    }

    auto item = std::make_unique<HiddenItem>();
    item->m_key = MakePasswordBlock(password);
    item->m_nOffset = m_nDataEnd;
    item->m_strTitle.assign(title);
    item->m_tTime = header.m_tTime;
    item->m_nFlags = header.m_nFlags;
    item->m_bUnlocked = true;
    m_ppItems.reserve(m_ppItems.size() + 1);

    // Room was checked above, so the writes cannot be refused.
    m_nCursor = m_nDataEnd;
    const bool written = header.Write(*this) && WriteBytes(titleStored.data(), titleCipherLength) &&
                         WriteBytes(contentStored->data(), contentCipherLength);
    static_cast<void>(written);

    m_ppItems.push_back(std::move(item));
    m_nItemCount = static_cast<std::uint32_t>(m_ppItems.size());
    m_nDataEnd = static_cast<std::uint32_t>(m_nDataEnd + size);
    m_bModified = true;
    return true;
}

} // namespace quillmere
