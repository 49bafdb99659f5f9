#include "carrier/HiddenWriter.h"

#include "carrier/BitPairs.h"

namespace quillmere {

void CHiddenWriter::WriteByte(std::uint8_t value)
{
    const std::uint64_t c = m_nCursor;
    m_nCursor += 4;
    if (c + 4 <= m_nBufferSize) {
        EmbedBitPairs(m_pWritable + c, &value, 1);
        return;
    }
    for (std::uint64_t k = 0; k < 4; ++k) {
        if (c + k < m_nBufferSize) {
            const unsigned pair = (value >> (2 * k)) & 3U;
            m_pWritable[c + k] = static_cast<std::uint8_t>((m_pWritable[c + k] & 0xFC) | pair);
        }
    }
}

void CHiddenWriter::WriteInt(std::uint32_t value)
{
    WriteByte(static_cast<std::uint8_t>(value));
    WriteByte(static_cast<std::uint8_t>(value >> 8));
    WriteByte(static_cast<std::uint8_t>(value >> 16));
    WriteByte(static_cast<std::uint8_t>(value >> 24));
}

bool CHiddenWriter::WriteBytes(const std::uint8_t* data, std::size_t count)
{
    if (count == 0) {
        return true;
    }
    if (data == nullptr || !RunFits(count)) {
        return false;
    }
    EmbedBitPairs(m_pWritable + m_nCursor, data, count);
    m_nCursor += static_cast<std::uint32_t>(4 * count);
    return true;
}

std::uint32_t CHiddenWriter::MoveBits(std::uint32_t destination, std::uint32_t distance, std::uint32_t count)
{
    const std::uint64_t sourceStart = static_cast<std::uint64_t>(destination) + distance;
    if (sourceStart < m_nBufferSize) {
        const std::uint64_t room = m_nBufferSize - sourceStart;
        const std::uint64_t n = count < room ? count : room;
        MoveBitPairs(m_pWritable, destination, distance, static_cast<std::size_t>(n));
    }
    return destination + count;
}

} // namespace quillmere
