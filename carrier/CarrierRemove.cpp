#include "carrier/Carrier.h"
#include "carrier/HiddenWriter.h"

namespace quillmere {

// The items behind the removed one lie back to back, so their bits move down
// in one ascending run (the same result as moving them item by item); the
// free space keeps whatever low bits it had.
bool CCarrier::RemoveItem(std::uint32_t index, CarrierError* error)
{
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    if (index >= m_nItemCount) {
        return Fail(error, CarrierError::NoSuchItem);
    }
    const std::uint32_t offset = m_ppItems[index]->m_nOffset;
    const std::uint32_t distance = ItemSize(index);
    if (index + 1 < m_nItemCount) {
        const std::uint32_t tail = m_nDataEnd - m_ppItems[index + 1]->m_nOffset;
        CHiddenWriter(m_pBuffer.get(), m_nBufferSize).MoveBits(offset, distance, tail);
        for (std::uint32_t i = index + 1; i < m_nItemCount; ++i) {
            m_ppItems[i]->m_nOffset -= distance;
        }
    }
    m_ppItems.erase(m_ppItems.begin() + index);
    m_nItemCount = static_cast<std::uint32_t>(m_ppItems.size());
    m_nDataEnd = m_nItemCount == 0 ? CARRIER_DATA_START : m_nDataEnd - distance;
    m_bModified = true;
    return Succeed(error);
}

} // namespace quillmere
