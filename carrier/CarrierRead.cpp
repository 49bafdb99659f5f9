#include "carrier/Carrier.h"
#include "carrier/Compression.h"
#include "carrier/ItemHeader.h"
#include "carrier/PasswordBlock.h"
#include "carrier/PayloadCipher.h"

#include <zlib.h>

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

// Ciphertext deciphered per step, and output handed to the sink per step.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

// Inflates the stored stream piece by piece into the sink. The output may not
// pass `expected` bytes (the declared length), and must reach it exactly.
class CInflatingSink
{
public:
    CInflatingSink(CContentSink& sink, std::uint64_t expected) : m_sink(sink), m_nExpected(expected) {}
    ~CInflatingSink()
    {
        if (m_bOpen) {
            inflateEnd(&m_stream);
        }
    }
    CInflatingSink(const CInflatingSink&) = delete;
    CInflatingSink& operator=(const CInflatingSink&) = delete;

    [[nodiscard]] CarrierError Open()
    {
        m_output.resize(kPieceBytes);
        if (inflateInit(&m_stream) != Z_OK) {
            return CarrierError::OutOfMemory;
        }
        m_bOpen = true;
        return CarrierError::None;
    }

    // Feeds the next stored bytes; `last` when they end the stored part.
    [[nodiscard]] CarrierError Feed(const std::uint8_t* data, std::size_t size, bool last)
    {
        if (m_bEnded) {
            return CarrierError::None; // bytes after the stream's end are not looked at
        }
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            m_stream.next_out = m_output.data();
            m_stream.avail_out = static_cast<uInt>(m_output.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const std::size_t produced = m_output.size() - m_stream.avail_out;
            m_nProduced += produced;
            if (m_nProduced > m_nExpected) {
                return CarrierError::ItemDamaged;
            }
            if (produced > 0 && !m_sink.Write(m_output.data(), produced)) {
                return CarrierError::WriteFailed;
            }
            if (status == Z_STREAM_END) {
                m_bEnded = true;
                break;
            }
            // Z_BUF_ERROR: no progress possible; with output room left the input is used up.
            if (status != Z_OK && status != Z_BUF_ERROR) {
                return CarrierError::ItemDamaged;
            }
            if (m_stream.avail_out != 0) {
                break; // all input taken
            }
        }
        if (last && (!m_bEnded || m_nProduced != m_nExpected)) {
            return CarrierError::ItemDamaged;
        }
        return CarrierError::None;
    }

private:
    CContentSink& m_sink;
    std::uint64_t m_nExpected;
    std::uint64_t m_nProduced = 0;
    z_stream m_stream{};
    bool m_bOpen = false;
    bool m_bEnded = false;
    std::vector<std::uint8_t> m_output;
};

// Collects the content in memory, for callers that show it whole.
class CVectorSink : public CContentSink
{
public:
    explicit CVectorSink(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    bool Write(const std::uint8_t* data, std::size_t size) override
    {
        m_bytes.insert(m_bytes.end(), data, data + size);
        return true;
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

} // namespace

// A damaged or forged item (its digest recomputed by whoever altered it) is
// refused as ItemDamaged: its ciphertext must lie inside the item, a
// compressed content may declare no more than its stream could inflate to, and
// must inflate to exactly that length. The content goes through in pieces:
// decipher, inflate, hand on; memory stays the same whatever the item declares.
bool CCarrier::ReadItemContent(std::uint32_t index, CContentSink& sink, CarrierError* error)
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
        return header.m_nContentLength == 0 ? true : Fail(error, CarrierError::ItemDamaged);
    }
    const std::uint64_t length = PaddedLength(stored);
    if (header.ContentCipherOffset() + 4 * length > itemSize) {
        return Fail(error, CarrierError::ItemDamaged);
    }
    if (compressed && header.m_nContentLength > MaxInflatedLength(stored)) {
        return Fail(error, CarrierError::ItemDamaged);
    }
    try {
        CInflatingSink inflater(sink, header.m_nContentLength);
        if (compressed) {
            const CarrierError opened = inflater.Open();
            if (opened != CarrierError::None) {
                return Fail(error, opened);
            }
        }
        std::vector<std::uint8_t> piece(static_cast<std::size_t>(length < kPieceBytes ? length : kPieceBytes));
        const std::string_view password = PasswordOfBlock(item.m_key);
        const std::uint64_t start = item.m_nOffset + header.ContentCipherOffset();
        for (std::uint64_t done = 0; done < length;) {
            const auto n = static_cast<std::size_t>(length - done < piece.size() ? length - done : piece.size());
            m_nCursor = static_cast<std::uint32_t>(start + 4 * done);
            if (!ReadBytes(piece.data(), n) || !DecipherPayload(password, piece.data(), piece.data(), n)) {
                return Fail(error, CarrierError::ItemDamaged);
            }
            // Of the last piece only the stored bytes count; the rest is the cipher's padding.
            const std::size_t useful = done + n > stored ? static_cast<std::size_t>(stored - done) : n;
            done += n;
            const bool last = done >= length;
            if (compressed) {
                const CarrierError fed = inflater.Feed(piece.data(), useful, last);
                if (fed != CarrierError::None) {
                    return Fail(error, fed);
                }
            } else if (!sink.Write(piece.data(), useful)) {
                return Fail(error, CarrierError::WriteFailed);
            }
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    return true;
}

bool CCarrier::ReadItemContent(std::uint32_t index, std::vector<std::uint8_t>& content, CarrierError* error)
{
    std::vector<std::uint8_t> bytes;
    CVectorSink sink(bytes);
    if (!ReadItemContent(index, sink, error)) {
        return false;
    }
    content = std::move(bytes);
    return true;
}

} // namespace quillmere
