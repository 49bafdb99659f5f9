#include "carrier/Carrier.h"

#include "crypto/Md5.h"
#include "crypto/SecureWipe.h"

#include <new>

namespace quillmere {

namespace {

// Verifier 64, time stamp 16, flags 4, title length 4, content length 16.
constexpr std::uint64_t kFixedHeaderSize = 104;
constexpr std::uint64_t kCipherBlockBufferBytes = 64; // one 16-byte cipher block, hidden

std::uint64_t PayloadBufferBytes(std::uint64_t length)
{
    return kCipherBlockBufferBytes * ((length + 15) / 16);
}

void SetError(CarrierError* error, CarrierError value)
{
    if (error != nullptr) {
        *error = value;
    }
}

} // namespace

HiddenItem::~HiddenItem()
{
    SecureWipe(m_key.data(), m_key.size());
}

CCarrier::CCarrier() = default;

CCarrier::~CCarrier() = default;

bool CCarrier::LoadBitmapFile(const std::string& path, CarrierError* error)
{
    CInputFile file;
    const CarrierError opened = file.OpenRegular(path);
    if (opened != CarrierError::None) {
        SetError(error, opened);
        return false;
    }
    return LoadBitmapFile(file, path, error);
}

bool CCarrier::LoadBitmapFile(CInputFile& file, const std::string& path, CarrierError* error)
{
    BmpImage image;
    const CarrierError result = ReadBmpFile(file, image);
    if (result != CarrierError::None) {
        SetError(error, result);
        return false;
    }
    const std::uint64_t expected =
        static_cast<std::uint64_t>(image.width > 0 ? image.width : 0) * (image.height > 0 ? image.height : 0) * 3;
    if (!image.pixels || expected == 0 || image.pixelSize != expected) {
        SetError(error, CarrierError::BadHeader);
        return false;
    }
    std::vector<KnownFile> known;
    try {
        known.push_back({FileStamp::CanonicalPath(path), file.Stamp()});
    } catch (const std::bad_alloc&) {
        SetError(error, CarrierError::OutOfMemory);
        return false;
    }
    // Nothing below can fail: the old picture is replaced in one step.
    m_pBuffer = std::move(image.pixels);
    m_nBufferSize = image.pixelSize;
    m_hBitmap = std::move(image);
    m_bLoaded = true;
    m_bModified = false;
    m_knownFiles.swap(known);
    ScanItems();
    SetError(error, CarrierError::None);
    return true;
}

bool CCarrier::ChangedOnDisk(const std::string& path) const
{
    const FileStamp current = FileStamp::OfPath(path);
    if (!current.m_bValid) {
        return false;
    }
    try {
        const std::string canonical = FileStamp::CanonicalPath(path);
        for (const KnownFile& known : m_knownFiles) {
            if (known.m_stamp.SameFile(current) || (!canonical.empty() && known.m_strPath == canonical)) {
                return !known.m_stamp.SameVersion(current);
            }
        }
    } catch (const std::bad_alloc&) {
        // Without memory to compare names, only the file itself is compared.
        for (const KnownFile& known : m_knownFiles) {
            if (known.m_stamp.SameFile(current)) {
                return !known.m_stamp.SameVersion(current);
            }
        }
    }
    return false;
}

void CCarrier::RememberFile(const std::string& path, const FileStamp& stamp)
{
    try {
        const std::string canonical = FileStamp::CanonicalPath(path);
        if (canonical.empty() || !stamp.m_bValid) {
            return;
        }
        for (KnownFile& known : m_knownFiles) {
            if (known.m_strPath == canonical || known.m_stamp.SameFile(stamp)) {
                known.m_strPath = canonical;
                known.m_stamp = stamp;
                return;
            }
        }
        m_knownFiles.push_back({canonical, stamp});
    } catch (const std::bad_alloc&) {
        // Only a question before a later save is lost.
    }
}

bool CCarrier::VerifyDigest(const std::uint8_t* buffer, std::uint32_t size)
{
    if (buffer == nullptr || size < CARRIER_COUNT_OFFSET) {
        return false;
    }
    Md5Digest digest{};
    if (!ComputeMd5(buffer + CARRIER_COUNT_OFFSET, size - CARRIER_COUNT_OFFSET, digest)) {
        return false;
    }
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const std::uint8_t* p = buffer + CARRIER_DIGEST_OFFSET + 4 * i;
        const auto stored = static_cast<std::uint8_t>((p[0] & 3) | (p[1] & 3) << 2 | (p[2] & 3) << 4 | (p[3] & 3) << 6);
        if (stored != digest[i]) {
            return false;
        }
    }
    return true;
}

// A picture whose digest matches is trusted, but a forged one may carry a
// count or lengths that lead past the buffer. The scan then keeps the items
// that lie wholly inside the buffer and stops at the first that does not;
// m_nDataEnd ends the last item kept, so new items overwrite the bad one.
// Offsets are summed in 64 bits: for genuine carriers that equals the 32-bit
// sums, and forged lengths cannot wrap back into the buffer. Entries are
// added one by one (never an array of `count` entries), each costing at least
// 104 buffer bytes, so the directory cannot grow beyond the buffer's size.
void CCarrier::ScanItems()
{
    ClearDirectory();
    m_nDataEnd = CARRIER_DATA_START;
    m_bDigestValid = VerifyDigest(m_pBuffer.get(), m_nBufferSize);
    if (!m_bDigestValid) {
        return;
    }
    m_nCursor = CARRIER_COUNT_OFFSET;
    const std::uint32_t count = ReadInt();
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t offset = m_nCursor;
            if (offset + kFixedHeaderSize > m_nBufferSize) {
                break;
            }
            auto item = std::make_unique<HiddenItem>();
            item->m_nOffset = m_nCursor;
            for (auto& byte : item->m_key) {
                byte = ReadByte();
            }
            item->m_tTime = ReadInt();
            item->m_nFlags = ReadByte();
            item->m_bUnlocked = false;
            const bool titleCompressed = (item->m_nFlags & ITEM_TITLE_COMPRESSED) != 0;
            const bool contentCompressed = (item->m_nFlags & ITEM_CONTENT_COMPRESSED) != 0;
            const std::uint64_t headerSize =
                kFixedHeaderSize + (titleCompressed ? 4 : 0) + (contentCompressed ? 16 : 0);
            if (offset + headerSize > m_nBufferSize) {
                break;
            }
            std::uint64_t titleLength = ReadByte();
            if (titleCompressed) {
                titleLength = ReadByte();
            }
            std::uint64_t contentLength = ReadInt();
            if (contentCompressed) {
                contentLength = ReadInt();
            }
            const std::uint64_t end =
                offset + headerSize + PayloadBufferBytes(titleLength) + PayloadBufferBytes(contentLength);
            if (end > m_nBufferSize) {
                break;
            }
            m_nCursor = static_cast<std::uint32_t>(end);
            m_nDataEnd = m_nCursor;
            m_ppItems.push_back(std::move(item));
        }
    } catch (const std::bad_alloc&) {
        // Keep the no-exception boundary: a directory that cannot be held is empty.
        m_ppItems.clear();
        m_nDataEnd = CARRIER_DATA_START;
    }
    m_nItemCount = static_cast<std::uint32_t>(m_ppItems.size());
}

void CCarrier::ClearDirectory()
{
    m_ppItems.clear();
    m_nItemCount = 0;
}

std::uint32_t CCarrier::ItemSize(std::uint32_t index) const
{
    if (index >= m_nItemCount) {
        return 0;
    }
    const std::uint32_t end = index + 1 < m_nItemCount ? m_ppItems[index + 1]->m_nOffset : m_nDataEnd;
    return end - m_ppItems[index]->m_nOffset;
}

std::string CCarrier::GetSizeText() const
{
    if (!m_bLoaded) {
        return {};
    }
    return std::to_string(m_hBitmap.width) + " X " + std::to_string(m_hBitmap.height);
}

} // namespace quillmere
