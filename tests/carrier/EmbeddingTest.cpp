#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace quillmere {
namespace {

using test::Bytes;

// Reference definitions, written from the bit layout independently of the engine.
void RefWrite(Bytes& buffer, std::size_t c, std::uint8_t b)
{
    for (std::size_t k = 0; k < 4; ++k) {
        buffer[c + k] = static_cast<std::uint8_t>((buffer[c + k] & 0xFC) | ((b >> (2 * k)) & 3));
    }
}

std::uint8_t RefRead(const Bytes& buffer, std::size_t c)
{
    std::uint8_t b = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        b = static_cast<std::uint8_t>(b | (buffer[c + k] & 3) << (2 * k));
    }
    return b;
}

void RefMove(Bytes& buffer, std::size_t dst, std::size_t dist, std::size_t count)
{
    for (std::size_t j = 0; j < count; ++j) {
        buffer[dst + j] = static_cast<std::uint8_t>((buffer[dst + j] & 0xFC) | (buffer[dst + j + dist] & 3));
    }
}

Bytes Snapshot(const CCarrier& carrier)
{
    return Bytes(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
}

Bytes RandomBytes(std::size_t n, std::mt19937& rng)
{
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

class EmbeddingTest : public ::testing::Test
{
protected:
    // 40 x 40 x 3 = 4800 buffer bytes of a busy pattern, so upper bits vary.
    void SetUp() override
    {
        const std::string path = m_dir.Write("carrier.bmp", test::BuildBmp24(40, 40, test::PatternPixels(40, 40, 7)));
        ASSERT_TRUE(m_carrier.LoadBitmapFile(path));
        ASSERT_EQ(m_carrier.BufferSize(), 4800U);
    }

    test::TempDir m_dir;
    CCarrier m_carrier;
    std::mt19937 m_rng{12345};
};

TEST_F(EmbeddingTest, WriteByteSpreadsBitPairsLowFirstAndKeepsUpperBits)
{
    for (const std::uint32_t c : {0U, 1U, 3U, 101U}) {
        const Bytes before = Snapshot(m_carrier);
        m_carrier.m_nCursor = c;
        m_carrier.WriteByte(0xB4); // 10 11 01 00
        EXPECT_EQ(m_carrier.m_nCursor, c + 4);
        const std::uint8_t* p = m_carrier.Buffer();
        EXPECT_EQ(p[c] & 3, 0b00);
        EXPECT_EQ(p[c + 1] & 3, 0b01);
        EXPECT_EQ(p[c + 2] & 3, 0b11);
        EXPECT_EQ(p[c + 3] & 3, 0b10);
        for (std::uint32_t i = 0; i < m_carrier.BufferSize(); ++i) {
            const bool inside = i >= c && i < c + 4;
            ASSERT_EQ(p[i] & (inside ? 0xFC : 0xFF), before[i] & (inside ? 0xFC : 0xFF)) << "byte " << i;
        }
    }
}

TEST_F(EmbeddingTest, IntegersAreLeastSignificantByteFirst)
{
    m_carrier.m_nCursor = 6;
    m_carrier.WriteInt(0x12345678);
    EXPECT_EQ(m_carrier.m_nCursor, 22U);
    m_carrier.m_nCursor = 6;
    EXPECT_EQ(m_carrier.ReadByte(), 0x78);
    EXPECT_EQ(m_carrier.ReadByte(), 0x56);
    EXPECT_EQ(m_carrier.ReadByte(), 0x34);
    EXPECT_EQ(m_carrier.ReadByte(), 0x12);

    for (const std::uint32_t value : {0U, 1U, 0x80000000U, 0xFFFFFFFFU, 0xDEADBEEFU}) {
        m_carrier.m_nCursor = 33;
        m_carrier.WriteInt(value);
        m_carrier.m_nCursor = 33;
        EXPECT_EQ(m_carrier.ReadInt(), value);
        EXPECT_EQ(m_carrier.m_nCursor, 49U);
    }
}

TEST_F(EmbeddingTest, ReadByteReturnsWhatWriteByteWrote)
{
    for (std::uint32_t value = 0; value < 256; ++value) {
        m_carrier.m_nCursor = 2 + value; // overlapping, unaligned positions
        m_carrier.WriteByte(static_cast<std::uint8_t>(value));
        m_carrier.m_nCursor = 2 + value;
        ASSERT_EQ(m_carrier.ReadByte(), value);
    }
}

TEST_F(EmbeddingTest, BulkFormsEqualByteAtATimeAtEveryAlignmentAndLength)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) {
        lengths.push_back(n);
    }
    lengths.push_back(1000);
    lengths.push_back(1183);
    for (std::uint32_t start = 0; start < 8; ++start) {
        for (const std::size_t n : lengths) {
            const Bytes data = RandomBytes(n, m_rng);
            Bytes expected = Snapshot(m_carrier);
            for (std::size_t i = 0; i < n; ++i) {
                RefWrite(expected, start + 4 * i, data[i]);
            }
            m_carrier.m_nCursor = start;
            ASSERT_TRUE(m_carrier.WriteBytes(data.data(), n));
            EXPECT_EQ(m_carrier.m_nCursor, start + 4 * n);
            ASSERT_EQ(Snapshot(m_carrier), expected) << "start " << start << " length " << n;

            Bytes read(n + 1, 0xEE);
            m_carrier.m_nCursor = start;
            ASSERT_TRUE(m_carrier.ReadBytes(read.data(), n));
            EXPECT_EQ(m_carrier.m_nCursor, start + 4 * n);
            EXPECT_EQ(Bytes(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(n)), data);
            EXPECT_EQ(read[n], 0xEE) << "wrote past the output";
        }
    }
}

TEST_F(EmbeddingTest, ReadBytesMatchesReferenceOnArbitraryLowBits)
{
    // The buffer's own low bits, not ones we wrote: catches gather faults that a round trip hides.
    const Bytes buffer = Snapshot(m_carrier);
    for (std::uint32_t start = 0; start < 8; ++start) {
        const std::size_t n = (buffer.size() - start) / 4;
        Bytes read(n);
        m_carrier.m_nCursor = start;
        ASSERT_TRUE(m_carrier.ReadBytes(read.data(), n));
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(read[i], RefRead(buffer, start + 4 * i)) << "start " << start << " byte " << i;
        }
    }
}

TEST_F(EmbeddingTest, MoveBitsMatchesAscendingDefinition)
{
    // Distances around the word sizes, overlapping (distance < count) and not.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> cases;
    for (std::uint32_t distance = 1; distance <= 9; ++distance) {
        for (const std::uint32_t count : {1U, 7U, 8U, 31U, 32U, 33U, 100U}) {
            cases.emplace_back(80 + distance % 3, distance, count);
        }
    }
    cases.emplace_back(80, 0, 500);
    cases.emplace_back(80, 16, 4000);
    cases.emplace_back(3, 33, 4764);
    cases.emplace_back(0, 4799, 1);
    cases.emplace_back(81, 1000, 0);
    for (const auto& [destination, distance, count] : cases) {
        // Fresh random low bits every time so that each move has something to move.
        for (std::uint32_t i = 0; i < m_carrier.BufferSize(); ++i) {
            m_carrier.Buffer()[i] = static_cast<std::uint8_t>(m_rng());
        }
        Bytes expected = Snapshot(m_carrier);
        RefMove(expected, destination, distance, count);
        EXPECT_EQ(m_carrier.MoveBits(destination, distance, count), destination + count);
        ASSERT_EQ(Snapshot(m_carrier), expected)
            << "destination " << destination << " distance " << distance << " count " << count;
    }
}

TEST_F(EmbeddingTest, MoveBitsLeavesCursorAlone)
{
    m_carrier.m_nCursor = 1234;
    (void)m_carrier.MoveBits(80, 4, 100);
    EXPECT_EQ(m_carrier.m_nCursor, 1234U);
}

TEST_F(EmbeddingTest, OutsideTheBufferWritesNothingAndReadsZero)
{
    const std::uint32_t size = m_carrier.BufferSize();
    for (std::uint32_t i = size - 8; i < size; ++i) {
        m_carrier.Buffer()[i] = 0xFF;
    }
    const Bytes before = Snapshot(m_carrier);

    // Wholly outside, including a cursor that wraps past 2^32 (back to 0) at the end of the integer.
    for (const std::uint32_t c : {size, size + 100, 0xFFFFFFF0U}) {
        m_carrier.m_nCursor = c;
        m_carrier.WriteByte(0x00);
        EXPECT_EQ(m_carrier.m_nCursor, c + 4);
        m_carrier.m_nCursor = c;
        m_carrier.WriteInt(0);
        m_carrier.m_nCursor = c;
        EXPECT_EQ(m_carrier.ReadByte(), 0);
        m_carrier.m_nCursor = c;
        EXPECT_EQ(m_carrier.ReadInt(), 0U);
        ASSERT_EQ(Snapshot(m_carrier), before) << "cursor " << c;
    }
    // A single hidden byte whose 64-bit span lies past 2^32 never wraps into the buffer.
    m_carrier.m_nCursor = 0xFFFFFFFEU;
    m_carrier.WriteByte(0x00);
    EXPECT_EQ(m_carrier.m_nCursor, 2U);
    EXPECT_EQ(Snapshot(m_carrier), before);

    // Straddling the end: the bytes inside behave exactly as defined.
    m_carrier.m_nCursor = size - 2;
    m_carrier.WriteByte(0x00);
    Bytes expected = before;
    expected[size - 2] = 0xFC;
    expected[size - 1] = 0xFC;
    EXPECT_EQ(Snapshot(m_carrier), expected);
    m_carrier.m_nCursor = size - 3;
    m_carrier.WriteByte(0xFF);
    m_carrier.m_nCursor = size - 3;
    EXPECT_EQ(m_carrier.ReadByte(), 0x3F); // the fourth pair lies outside: 0
}

TEST_F(EmbeddingTest, BulkFormsRefuseRunsPastTheEnd)
{
    const std::uint32_t size = m_carrier.BufferSize();
    const Bytes data(8, 0x5A);
    Bytes out(8, 0);
    const Bytes before = Snapshot(m_carrier);

    m_carrier.m_nCursor = size - 31; // 7 hidden bytes fit, 8 do not
    EXPECT_FALSE(m_carrier.WriteBytes(data.data(), 8));
    EXPECT_FALSE(m_carrier.ReadBytes(out.data(), 8));
    EXPECT_EQ(m_carrier.m_nCursor, size - 31);
    EXPECT_EQ(Snapshot(m_carrier), before);

    m_carrier.m_nCursor = 0xFFFFFFF0U;
    EXPECT_FALSE(m_carrier.WriteBytes(data.data(), 8));
    EXPECT_FALSE(m_carrier.ReadBytes(out.data(), 1));
    EXPECT_EQ(Snapshot(m_carrier), before);

    m_carrier.m_nCursor = size - 32; // exactly to the end
    EXPECT_TRUE(m_carrier.WriteBytes(data.data(), 8));
    EXPECT_EQ(m_carrier.m_nCursor, size);
    m_carrier.m_nCursor = size - 32;
    EXPECT_TRUE(m_carrier.ReadBytes(out.data(), 8));
    EXPECT_EQ(out, data);
}

TEST_F(EmbeddingTest, MoveBitsClampsRunsWhoseSourceLeavesTheBuffer)
{
    const std::uint32_t size = m_carrier.BufferSize();
    Bytes expected = Snapshot(m_carrier);
    // Source [size - 50, size + 50): only the 50 destination bytes whose source exists move.
    RefMove(expected, size - 150, 100, 50);
    EXPECT_EQ(m_carrier.MoveBits(size - 150, 100, 100), size - 50);
    EXPECT_EQ(Snapshot(m_carrier), expected);

    EXPECT_EQ(m_carrier.MoveBits(size, 5, 10), size + 10);
    EXPECT_EQ(m_carrier.MoveBits(0xFFFFFFF0U, 0x20, 0x10), 0U);
    EXPECT_EQ(Snapshot(m_carrier), expected);
}

TEST(EmbeddingUnloadedTest, EmptyCarrierIgnoresEmbedding)
{
    CCarrier carrier;
    carrier.WriteByte(1);
    carrier.WriteInt(2);
    EXPECT_EQ(carrier.m_nCursor, 20U);
    carrier.m_nCursor = 0;
    EXPECT_EQ(carrier.ReadInt(), 0U);
    std::uint8_t byte = 1;
    EXPECT_FALSE(carrier.WriteBytes(&byte, 1));
    EXPECT_FALSE(carrier.ReadBytes(&byte, 1));
    EXPECT_TRUE(carrier.ReadBytes(&byte, 0));
    EXPECT_EQ(carrier.MoveBits(0, 1, 1), 1U);
}

} // namespace
} // namespace quillmere
