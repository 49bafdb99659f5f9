#include "carrier/BitPairs.h"
#include "carrier/Carrier.h"

namespace quillmere {

// The cursor is trusted by callers but checked here: a hidden byte whose four
// buffer bytes lie partly outside the buffer is handled byte by byte (bytes
// outside are neither written nor read, they read as 0), so nothing changes
// for a cursor inside the buffer. Checks use 64-bit sums so that a cursor near
// 2^32 cannot wrap into the buffer.

void CCarrier::WriteByte(std::uint8_t value)
{
    const std::uint64_t c = m_nCursor;
    m_nCursor += 4;
    std::uint8_t* buffer = m_pBuffer.get();
    if (c + 4 <= m_nBufferSize) {
        EmbedBitPairs(buffer + c, &value, 1);
        return;
    }
    for (std::uint64_t k = 0; k < 4; ++k) {
        if (c + k < m_nBufferSize) {
            const unsigned pair = (value >> (2 * k)) & 3U;
            buffer[c + k] = static_cast<std::uint8_t>((buffer[c + k] & 0xFC) | pair);
        }
    }
}

void CCarrier::WriteInt(std::uint32_t value)
{
    WriteByte(static_cast<std::uint8_t>(value));
    WriteByte(static_cast<std::uint8_t>(value >> 8));
    WriteByte(static_cast<std::uint8_t>(value >> 16));
    WriteByte(static_cast<std::uint8_t>(value >> 24));
}

std::uint8_t CCarrier::ReadByte()
{
    const std::uint64_t c = m_nCursor;
    m_nCursor += 4;
    const std::uint8_t* buffer = m_pBuffer.get();
    std::uint8_t value = 0;
    if (c + 4 <= m_nBufferSize) {
        ExtractBitPairs(buffer + c, &value, 1);
        return value;
    }
    for (std::uint64_t k = 0; k < 4; ++k) {
        if (c + k < m_nBufferSize) {
            value = static_cast<std::uint8_t>(value | (buffer[c + k] & 3U) << (2 * k));
        }
    }
    return value;
}

std::uint32_t CCarrier::ReadInt()
{
    std::uint32_t value = ReadByte();
    value |= static_cast<std::uint32_t>(ReadByte()) << 8;
    value |= static_cast<std::uint32_t>(ReadByte()) << 16;
    value |= static_cast<std::uint32_t>(ReadByte()) << 24;
    return value;
}

bool CCarrier::WriteBytes(const std::uint8_t* data, std::size_t count)
{
    if (count == 0) {
        return true;
    }
    if (data == nullptr || m_nCursor > m_nBufferSize || count > (m_nBufferSize - m_nCursor) / 4) {
        return false;
    }
    EmbedBitPairs(m_pBuffer.get() + m_nCursor, data, count);
    m_nCursor += static_cast<std::uint32_t>(4 * count);
    return true;
}

bool CCarrier::ReadBytes(std::uint8_t* out, std::size_t count)
{
    if (count == 0) {
        return true;
    }
    if (out == nullptr || m_nCursor > m_nBufferSize || count > (m_nBufferSize - m_nCursor) / 4) {
        return false;
    }
    ExtractBitPairs(m_pBuffer.get() + m_nCursor, out, count);
    m_nCursor += static_cast<std::uint32_t>(4 * count);
    return true;
}

// Runs whose source would pass the end of the buffer are clamped: only the
// destination bytes whose source lies inside the buffer are rewritten. The
// result is destination + count either way.
std::uint32_t CCarrier::MoveBits(std::uint32_t destination, std::uint32_t distance, std::uint32_t count)
{
    const std::uint64_t sourceStart = static_cast<std::uint64_t>(destination) + distance;
    if (sourceStart < m_nBufferSize) {
        const std::uint64_t room = m_nBufferSize - sourceStart;
        const std::uint64_t n = count < room ? count : room;
        MoveBitPairs(m_pBuffer.get(), destination, distance, static_cast<std::size_t>(n));
    }
    return destination + count;
}

} // namespace quillmere
