#include "carrier/Carrier.h"
#include "carrier/hidden/HiddenWriter.h"
#include "crypto/Sodium.h"

#include <cassert>

namespace quillmere {

// The items behind the removed one lie back to back, so their bits move down
// in one ascending run (the same result as moving them item by item). The
// buffer bytes that become free get random low bits: they held the removed
// item's stored form (or the copy of the last one before it moved), which
// would otherwise stay readable in the saved picture.
bool CCarrier::RemoveItem(std::uint32_t index, CarrierError* error)
{
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    if (index >= m_nItemCount) {
        return Fail(error, CarrierError::NoSuchItem);
    }
    if (m_directory[index].m_protection == ItemProtection::Stealth) {
        return RemoveStealthItem(index, error);
    }
    // Without random bits nothing may change: the wipe is part of the removal.
    if (!SodiumReady()) {
        return Fail(error, CarrierError::RandomUnavailable);
    }
    const std::uint32_t offset = m_directory[index].m_nOffset;
    const std::uint32_t distance = ItemSize(index);
    CHiddenWriter writer(m_pBuffer.get(), m_nBufferSize);
    if (index + 1 < m_nItemCount) {
        const std::uint32_t tail = m_nDataEnd - m_directory[index + 1].m_nOffset;
        writer.MoveBits(offset, distance, tail);
        for (std::uint32_t i = index + 1; i < m_nItemCount; ++i) {
            DirectoryRecord& record = m_directory[i];
            record.m_nOffset -= distance;
            if (record.m_pOpened) {
                record.m_pOpened->m_nOffset = record.m_nOffset;
            }
        }
    }
    m_directory.erase(m_directory.begin() + index);
    m_nItemCount = static_cast<std::uint32_t>(m_directory.size());
    const std::uint32_t oldEnd = m_nDataEnd;
    m_nDataEnd = m_nItemCount == 0 ? CARRIER_DATA_START : m_nDataEnd - distance;
    [[maybe_unused]] const bool wiped = writer.RandomizeBits(m_nDataEnd, oldEnd);
    assert(wiped);
    m_bModified = true;
    return Succeed(error);
}

} // namespace quillmere
