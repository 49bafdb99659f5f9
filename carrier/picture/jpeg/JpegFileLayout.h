#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// Marker codes the layout names.
constexpr std::uint8_t JPEG_MARKER_SOI = 0xD8;
constexpr std::uint8_t JPEG_MARKER_EOI = 0xD9;
constexpr std::uint8_t JPEG_MARKER_SOS = 0xDA;
constexpr std::uint8_t JPEG_MARKER_DHT = 0xC4;
constexpr std::uint8_t JPEG_MARKER_DRI = 0xDD;
constexpr std::uint8_t JPEG_MARKER_APP1 = 0xE1;
constexpr std::uint8_t JPEG_MARKER_APP2 = 0xE2;
// A run of fill bytes (0xFF) before a marker, kept as a piece of its own.
constexpr std::uint8_t JPEG_MARKER_FILL = 0xFF;

enum class JpegPieceKind : std::uint8_t
{
    Segment, // a marker (and its segment, when it has one), or fill bytes
    Entropy, // the entropy-coded data of one scan, restart markers included
    Trailer, // whatever follows the end-of-image marker
};

// One stretch of a JPEG file, in file order.
struct JpegPiece
{
    JpegPieceKind kind = JpegPieceKind::Segment;
    std::uint8_t code = 0;      // the marker's code for a segment
    std::uint32_t scan = 0;     // the scan an entropy piece belongs to (0 first)
    std::size_t offset = 0;     // where its bytes start in the buffer split
    std::size_t length = 0;     // bytes, marker and length field included
    std::size_t fileOffset = 0; // where it started in the file split
};

// Splits a JPEG file into its pieces, from its start-of-image marker to
// whatever follows the end of the image. False for a file that does not
// hold together (no SOI, a segment running past the end, no EOI); the
// reader has by then checked the coded data itself.
[[nodiscard]] bool SplitJpegFile(const std::uint8_t* data, std::size_t size, std::vector<JpegPiece>& pieces) noexcept;

// A read file kept for its next save: every piece but the entropy-coded
// data (which the save codes anew), its bytes in `bytes`.
struct JpegFileLayout
{
    std::vector<std::uint8_t> bytes;
    std::vector<JpegPiece> pieces; // offsets into `bytes`; entropy pieces hold none
    std::size_t fileSize = 0;
};

// The layout of `data`, or false when it does not split or memory ran out.
[[nodiscard]] bool KeepJpegFileLayout(const std::uint8_t* data, std::size_t size, JpegFileLayout& layout) noexcept;

// One scan's header (SOS) as coded.
struct JpegScanHeader
{
    std::uint8_t componentCount = 0;
    std::array<std::uint8_t, 4> ids{};
    std::array<std::uint8_t, 4> dcTable{};
    std::array<std::uint8_t, 4> acTable{};
    std::uint8_t ss = 0, se = 0, ah = 0, al = 0;
};

// The SOS segment of `length` bytes at `segment` (its marker first).
[[nodiscard]] bool ParseScanHeader(const std::uint8_t* segment, std::size_t length, JpegScanHeader& header);

// A Huffman table as a DHT segment defines it: the number of codes of each
// length 1 to 16, then the symbols in code order.
struct JpegHuffmanTable
{
    std::array<std::uint8_t, 16> counts{};
    std::vector<std::uint8_t> symbols;

    [[nodiscard]] bool operator==(const JpegHuffmanTable& other) const
    {
        return counts == other.counts && symbols == other.symbols;
    }
    [[nodiscard]] bool operator!=(const JpegHuffmanTable& other) const { return !(*this == other); }
};

struct JpegHuffmanDefinition
{
    bool ac = false;
    std::uint8_t slot = 0;
    JpegHuffmanTable table;
};

// The tables one DHT segment (marker first) defines, in order.
[[nodiscard]] bool ParseHuffmanSegment(const std::uint8_t* segment, std::size_t length,
                                       std::vector<JpegHuffmanDefinition>& tables);

// Whether `table` has a code for every symbol an 8-bit picture's DC (0 to
// 11) or AC (end of block, sixteen zeros, runs of 0 to 15 before sizes 1 to
// 10) coefficients may need: such a table codes any coefficients at all.
[[nodiscard]] bool CodesEverySymbol(const JpegHuffmanTable& table, bool ac);

} // namespace quillmere
