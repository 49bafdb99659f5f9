#include "carrier/Carrier.h"

#include "carrier/ProtectionTable.h"
#include "carrier/hidden/CarrierDigest.h"
#include "carrier/hidden/HiddenReader.h"

#include <cassert>
#include <new>

namespace quillmere {

CCarrier::CCarrier() = default;

CCarrier::~CCarrier()
{
    ForgetStealth();
}

CCarrier::CCarrier(CCarrier&&) noexcept = default;

CCarrier& CCarrier::operator=(CCarrier&&) noexcept = default;

bool CCarrier::LoadBitmapFile(const std::string& path, CarrierError* error)
{
    CInputFile file;
    const CarrierError opened = file.OpenRegular(path);
    if (opened != CarrierError::None) {
        return Fail(error, opened);
    }
    return LoadBitmapFile(file, path, error);
}

bool CCarrier::LoadBitmapFile(CInputFile& file, const std::string& path, CarrierError* error)
{
    CarrierPicture picture;
    const CarrierError result = ReadCarrierPicture(file, picture);
    if (result != CarrierError::None) {
        return Fail(error, result);
    }
    std::vector<KnownFile> known;
    try {
        known.push_back({FileStamp::CanonicalPath(path), file.Stamp()});
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    return AdoptPicture(picture, std::move(known), error);
}

bool CCarrier::LoadBitmapMemory(const std::uint8_t* data, std::size_t size, CarrierError* error)
{
    CarrierPicture picture;
    const CarrierError result = ReadCarrierPicture(data, size, picture);
    if (result != CarrierError::None) {
        return Fail(error, result);
    }
    return AdoptPicture(picture, {}, error);
}

bool CCarrier::AdoptPicture(CarrierPicture& picture, std::vector<KnownFile> known, CarrierError* error)
{
    const BmpImage& image = picture.image;
    const std::uint64_t expected =
        static_cast<std::uint64_t>(image.width > 0 ? image.width : 0) * (image.height > 0 ? image.height : 0) * 3;
    const bool pixelsLater = picture.format == CarrierFormat::Jpeg && picture.jpeg && !picture.jpegFile.empty();
    if ((!image.pixels && !pixelsLater) || expected == 0 || image.pixelSize != expected) {
        return Fail(error, CarrierError::BadHeader);
    }
    // Nothing below can fail: the old picture is replaced in one step.
    m_pBuffer = std::move(picture.image.pixels);
    m_nBufferSize = picture.image.pixelSize;
    m_hBitmap = std::move(picture);
    m_jpegAcCount.reset();
    m_bLoaded = true;
    m_bModified = false;
    m_knownFiles.swap(known);
    ScanItems();
    return Succeed(error);
}

CarrierError CCarrier::EnsurePixels()
{
    if (!m_bLoaded) {
        return CarrierError::NotLoaded;
    }
    if (m_pBuffer) {
        return CarrierError::None;
    }
    const CarrierError decoded = DecodeCarrierPixels(m_hBitmap);
    if (decoded == CarrierError::None) {
        m_pBuffer = std::move(m_hBitmap.image.pixels);
    }
    return decoded;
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

// A picture whose digest matches is trusted, but a forged one may carry a
// count or lengths that lead past the buffer. The scan then keeps the items
// that lie wholly inside the buffer and stops at the first that does not;
// m_nDataEnd ends the last item kept, so new items overwrite the bad one.
// Offsets are summed in 64 bits: for genuine carriers that equals the 32-bit
// sums, and forged lengths cannot wrap back into the buffer. The items are
// walked twice, counted and then recorded, so that the directory is one array
// of exactly as many small records as items were found (never `count` of
// them, each item costing at least 104 buffer bytes).
void CCarrier::ScanItems()
{
    ClearDirectory();
    m_nDataEnd = CARRIER_DATA_START;
    // A JPEG's decoded pixels are not the ones any save wrote: no items there.
    m_bDigestValid = m_hBitmap.format != CarrierFormat::Jpeg && VerifyDigest(m_pBuffer.get(), m_nBufferSize);
    if (!m_bDigestValid) {
        return;
    }
    const auto walk = [this](const auto& found) {
        CHiddenReader reader(m_pBuffer.get(), m_nBufferSize, CARRIER_COUNT_OFFSET);
        const std::uint32_t count = reader.ReadInt();
        std::uint32_t kept = 0;
        for (; kept < count; ++kept) {
            const std::uint32_t offset = reader.Cursor();
            ItemHeader header;
            if (!header.Read(reader)) {
                break;
            }
            const std::uint64_t end = offset + header.StoredSize();
            if (end > m_nBufferSize) {
                break;
            }
            found(offset, header, static_cast<std::uint32_t>(end));
            reader.Seek(static_cast<std::uint32_t>(end));
        }
        return kept;
    };
    try {
        m_directory.reserve(walk([](std::uint32_t, const ItemHeader&, std::uint32_t) {}));
        static_cast<void>(walk([this](std::uint32_t offset, const ItemHeader& header, std::uint32_t end) {
            DirectoryRecord record;
            record.m_nOffset = offset;
            record.m_tTime = header.m_tTime;
            record.m_nFlags = static_cast<std::uint8_t>(header.m_nFlags);
            record.m_protection = RecogniseProtection(header).Kind();
            m_directory.push_back(std::move(record)); // within the reserved room
            m_nDataEnd = end;
        }));
    } catch (const std::bad_alloc&) {
        // Keep the no-exception boundary: a directory that cannot be held is empty.
        m_directory.clear();
        m_nDataEnd = CARRIER_DATA_START;
    }
    m_nItemCount = static_cast<std::uint32_t>(m_directory.size());
}

void CCarrier::ClearDirectory()
{
    ForgetStealth();
    m_directory.clear();
    m_nItemCount = 0;
}

HiddenItem CCarrier::Item(std::uint32_t index) const
{
    const DirectoryRecord& record = m_directory[index];
    if (record.m_pOpened) {
        return *record.m_pOpened;
    }
    HiddenItem item;
    CHiddenReader reader(m_pBuffer.get(), m_nBufferSize, record.m_nOffset);
    static_cast<void>(
        reader.ReadBytes(item.m_storedVerifier.data(), item.m_storedVerifier.size())); // the scan read it before
    item.m_nOffset = record.m_nOffset;
    item.m_tTime = record.m_tTime;
    item.m_nFlags = record.m_nFlags;
    item.m_protection = record.m_protection;
    return item;
}

const HiddenItem* CCarrier::UnlockedItem(std::uint32_t index, CarrierError* error) const
{
    if (!m_bLoaded) {
        static_cast<void>(Fail(error, CarrierError::NotLoaded));
        return nullptr;
    }
    if (index >= m_nItemCount) {
        static_cast<void>(Fail(error, CarrierError::NoSuchItem));
        return nullptr;
    }
    if (!m_directory[index].m_pOpened) {
        static_cast<void>(Fail(error, CarrierError::ItemLocked));
        return nullptr;
    }
    return m_directory[index].m_pOpened.get();
}

void CCarrier::AppendItem(std::unique_ptr<HiddenItem> item, std::uint64_t size)
{
    // The callers wrote the item within the buffer, so the new end fits 32 bits,
    // and reserved the record's room, so nothing here throws.
    assert(m_nDataEnd + size <= m_nBufferSize && m_directory.size() < m_directory.capacity());
    DirectoryRecord record;
    record.m_nOffset = item->m_nOffset;
    record.m_tTime = item->m_tTime;
    record.m_nFlags = static_cast<std::uint8_t>(item->m_nFlags);
    record.m_protection = item->m_protection;
    record.m_pOpened = std::move(item);
    m_directory.push_back(std::move(record));
    m_nItemCount = static_cast<std::uint32_t>(m_directory.size());
    m_nDataEnd = static_cast<std::uint32_t>(m_nDataEnd + size);
    m_bModified = true;
}

void CCarrier::ReserveItem()
{
    m_directory.reserve(m_directory.size() + 1);
}

std::uint32_t CCarrier::ItemSize(std::uint32_t index) const
{
    // A stealth item lies in no item area: the payload is spread over the picture.
    if (index >= m_nItemCount || m_directory[index].m_protection == ItemProtection::Stealth) {
        return 0;
    }
    const std::uint32_t end = index + 1 < m_nItemCount ? m_directory[index + 1].m_nOffset : m_nDataEnd;
    return end - m_directory[index].m_nOffset;
}

std::uint32_t CCarrier::ContentLength(std::uint32_t index) const
{
    if (index >= m_nItemCount || !m_directory[index].m_pOpened) {
        return 0;
    }
    const HiddenItem& item = *m_directory[index].m_pOpened;
    if (item.m_protection == ItemProtection::Stealth) {
        return static_cast<const StealthSecret&>(*item.m_pSecret).m_item.m_nContentLength;
    }
    return ProtectionOf(item.m_protection).ContentLength(CHiddenReader(m_pBuffer.get(), m_nBufferSize), item);
}

std::uint32_t CCarrier::Capacity() const
{
    return m_nBufferSize > CARRIER_DATA_START ? (m_nBufferSize - CARRIER_DATA_START) / 4 : 0;
}

std::uint32_t CCarrier::UsedBytes() const
{
    return (m_nDataEnd - CARRIER_DATA_START) / 4;
}

std::uint32_t CCarrier::FreeBufferBytes() const
{
    return m_nBufferSize > m_nDataEnd ? m_nBufferSize - m_nDataEnd : 0;
}

std::string CCarrier::GetSizeText() const
{
    if (!m_bLoaded) {
        return {};
    }
    return std::to_string(Width()) + " X " + std::to_string(Height());
}

} // namespace quillmere
