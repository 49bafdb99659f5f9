#include "carrier/protection/stealth/StealthPlaintext.h"

#include "carrier/items/Compression.h"
#include "carrier/items/ItemHeader.h"
#include "carrier/items/ItemLimits.h"

#include <cstring>
#include <new>

namespace quillmere {

namespace {

void PutInt(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Reads forward through a plaintext; every read checks what is left.
class CPlainReader
{
public:
    CPlainReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}
    bool Byte(std::uint8_t& value)
    {
        if (m_left < 1) {
            return false;
        }
        value = *m_data++;
        --m_left;
        return true;
    }
    bool Int(std::uint32_t& value)
    {
        if (m_left < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= std::uint32_t{m_data[i]} << (8 * i);
        }
        m_data += 4;
        m_left -= 4;
        return true;
    }
    const std::uint8_t* Take(std::size_t n)
    {
        if (m_left < n) {
            return nullptr;
        }
        const std::uint8_t* at = m_data;
        m_data += n;
        m_left -= n;
        return at;
    }
    [[nodiscard]] std::size_t Left() const { return m_left; }

private:
    const std::uint8_t* m_data;
    std::size_t m_left;
};

constexpr std::uint32_t kKnownFlags = ITEM_TITLE_COMPRESSED | ITEM_CONTENT_COMPRESSED | ITEM_KIND_MASK;

bool DecodeItem(CPlainReader& reader, StealthItem& item)
{
    std::uint8_t flags = 0;
    std::uint32_t titleLength = 0;
    std::uint32_t titleStored = 0;
    std::uint32_t contentStored = 0;
    if (!reader.Byte(flags) || !reader.Int(item.m_tTime) || !reader.Int(titleLength) || !reader.Int(titleStored) ||
        !reader.Int(item.m_nContentLength) || !reader.Int(contentStored)) {
        return false;
    }
    item.m_nFlags = flags;
    const std::uint32_t kind = flags & ITEM_KIND_MASK;
    if ((flags & ~kKnownFlags) != 0 || (kind != ITEM_KIND_MESSAGE && kind != ITEM_KIND_FILE)) {
        return false;
    }
    if (titleLength == 0 || titleLength > MAX_TITLE_BYTES) {
        return false;
    }
    const bool titleCompressed = (flags & ITEM_TITLE_COMPRESSED) != 0;
    const bool contentCompressed = (flags & ITEM_CONTENT_COMPRESSED) != 0;
    // The writer compresses only what gets shorter; plain parts keep their length.
    if ((!titleCompressed && titleStored != titleLength) || (titleCompressed && titleStored >= titleLength) ||
        (!contentCompressed && contentStored != item.m_nContentLength) ||
        (contentCompressed &&
         (contentStored >= item.m_nContentLength || item.m_nContentLength > MaxInflatedLength(contentStored)))) {
        return false;
    }
    const std::uint8_t* title = reader.Take(titleStored);
    if (title == nullptr || reader.Left() < contentStored) {
        return false;
    }
    if (titleCompressed) {
        std::vector<std::uint8_t> plain;
        if (!DecompressExact(title, titleStored, titleLength, plain) || plain.size() != titleLength) {
            return false;
        }
        item.m_strTitle.assign(plain.begin(), plain.end());
    } else {
        item.m_strTitle.assign(reinterpret_cast<const char*>(title), titleStored);
    }
    const std::uint8_t* content = reader.Take(contentStored);
    item.m_contentStored.assign(content, content + contentStored);
    return true;
}

} // namespace

std::vector<std::uint8_t> StealthStoredTitle(const std::string& title, bool& compressed)
{
    std::vector<std::uint8_t> stored;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(title.data());
    const std::size_t length = CompressPart(bytes, title.size(), stored);
    compressed = KeepCompressedTitle(title.size(), length);
    if (compressed) {
        stored.resize(length);
    } else {
        stored.assign(bytes, bytes + title.size());
    }
    return stored;
}

std::size_t StealthPlaintextBytes(const std::vector<const StealthItem*>& items)
{
    std::size_t total = STEALTH_PLAINTEXT_HEAD_BYTES;
    for (const StealthItem* item : items) {
        bool compressed = false;
        const std::size_t title = StealthStoredTitle(item->m_strTitle, compressed).size();
        if (__builtin_add_overflow(total, STEALTH_ITEM_FRAMING_BYTES + title, &total) ||
            __builtin_add_overflow(total, item->m_contentStored.size(), &total)) {
            return SIZE_MAX;
        }
    }
    return total;
}

CarrierError EncodeStealthItems(const std::vector<const StealthItem*>& items, std::size_t limit,
                                std::vector<std::uint8_t>& out)
{
    out.clear();
    try {
        const std::size_t total = StealthPlaintextBytes(items);
        if (total > limit) {
            return CarrierError::NotEnoughSpace;
        }
        out.reserve(total);
        out.push_back(STEALTH_PLAINTEXT_VERSION);
        PutInt(out, static_cast<std::uint32_t>(items.size()));
        for (const StealthItem* item : items) {
            bool compressed = false;
            std::vector<std::uint8_t> title = StealthStoredTitle(item->m_strTitle, compressed);
            const std::uint32_t flags =
                (item->m_nFlags & ~ITEM_TITLE_COMPRESSED) | (compressed ? ITEM_TITLE_COMPRESSED : 0);
            out.push_back(static_cast<std::uint8_t>(flags));
            PutInt(out, item->m_tTime);
            PutInt(out, static_cast<std::uint32_t>(item->m_strTitle.size()));
            PutInt(out, static_cast<std::uint32_t>(title.size()));
            PutInt(out, item->m_nContentLength);
            PutInt(out, static_cast<std::uint32_t>(item->m_contentStored.size()));
            out.insert(out.end(), title.begin(), title.end());
            out.insert(out.end(), item->m_contentStored.begin(), item->m_contentStored.end());
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return CarrierError::OutOfMemory;
    }
    return CarrierError::None;
}

bool DecodeStealthItems(const std::uint8_t* data, std::size_t size, std::vector<StealthItem>& items)
{
    items.clear();
    CPlainReader reader(data, size);
    std::uint8_t version = 0;
    std::uint32_t count = 0;
    // Every item takes its framing and a title byte at least: a count past that is no plaintext.
    if (!reader.Byte(version) || version != STEALTH_PLAINTEXT_VERSION || !reader.Int(count) || count == 0 ||
        count > reader.Left() / (STEALTH_ITEM_FRAMING_BYTES + 1)) {
        return false;
    }
    try {
        items.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            StealthItem item;
            if (!DecodeItem(reader, item)) {
                items.clear();
                return false;
            }
            items.push_back(std::move(item));
        }
    } catch (const std::bad_alloc&) {
        items.clear();
        return false;
    }
    if (reader.Left() != 0) {
        items.clear();
        return false;
    }
    return true;
}

} // namespace quillmere
