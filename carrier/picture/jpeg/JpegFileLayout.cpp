#include "carrier/picture/jpeg/JpegFileLayout.h"

#include <new>

namespace quillmere {

namespace {

// Markers without a length field: SOI, EOI, RST0 to RST7, TEM.
bool Standalone(std::uint8_t code)
{
    return code == JPEG_MARKER_SOI || code == JPEG_MARKER_EOI || (code >= 0xD0 && code <= 0xD7) || code == 0x01;
}

// The end of the entropy-coded data starting at `at`: the first marker that
// is neither a stuffed zero nor a restart marker (at any fill before it).
std::size_t EntropyEnd(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    while (at < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        std::size_t next = at + 1;
        while (next < size && data[next] == 0xFF) {
            ++next;
        }
        if (next >= size) {
            return at;
        }
        const std::uint8_t code = data[next];
        if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7)) {
            return at;
        }
        at = next + 1;
    }
    return size;
}

bool Add(std::vector<JpegPiece>& pieces, JpegPieceKind kind, std::uint8_t code, std::uint32_t scan, std::size_t offset,
         std::size_t length)
{
    JpegPiece piece;
    piece.kind = kind;
    piece.code = code;
    piece.scan = scan;
    piece.offset = offset;
    piece.length = length;
    piece.fileOffset = offset;
    pieces.push_back(piece);
    return true;
}

} // namespace

bool SplitJpegFile(const std::uint8_t* data, std::size_t size, std::vector<JpegPiece>& pieces) noexcept
{
    try {
        pieces.clear();
        if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != JPEG_MARKER_SOI) {
            return false;
        }
        Add(pieces, JpegPieceKind::Segment, JPEG_MARKER_SOI, 0, 0, 2);
        std::size_t at = 2;
        std::uint32_t scans = 0;
        while (at < size) {
            if (data[at] != 0xFF) {
                return false; // stray bytes between segments
            }
            std::size_t code = at + 1;
            while (code < size && data[code] == 0xFF) {
                ++code;
            }
            if (code >= size) {
                return false;
            }
            if (code > at + 1) {
                Add(pieces, JpegPieceKind::Segment, JPEG_MARKER_FILL, 0, at, code - 1 - at);
                at = code - 1;
            }
            const std::uint8_t marker = data[code];
            if (marker == 0x00) {
                return false;
            }
            std::size_t length = 2;
            if (!Standalone(marker)) {
                if (size - at < 4) {
                    return false;
                }
                const std::size_t declared = std::size_t{data[at + 2]} << 8 | data[at + 3];
                if (declared < 2 || size - at - 2 < declared) {
                    return false;
                }
                length = 2 + declared;
            }
            Add(pieces, JpegPieceKind::Segment, marker, 0, at, length);
            at += length;
            if (marker == JPEG_MARKER_EOI) {
                Add(pieces, JpegPieceKind::Trailer, 0, 0, at, size - at);
                return true;
            }
            if (marker == JPEG_MARKER_SOS) {
                const std::size_t end = EntropyEnd(data, size, at);
                Add(pieces, JpegPieceKind::Entropy, 0, scans++, at, end - at);
                at = end;
            }
        }
        return false; // no end-of-image marker
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool KeepJpegFileLayout(const std::uint8_t* data, std::size_t size, JpegFileLayout& layout) noexcept
{
    try {
        JpegFileLayout kept;
        if (!SplitJpegFile(data, size, kept.pieces)) {
            return false;
        }
        std::size_t bytes = 0;
        for (const JpegPiece& piece : kept.pieces) {
            bytes += piece.kind == JpegPieceKind::Entropy ? 0 : piece.length;
        }
        kept.bytes.reserve(bytes);
        for (JpegPiece& piece : kept.pieces) {
            if (piece.kind == JpegPieceKind::Entropy) {
                piece.offset = kept.bytes.size();
                piece.length = 0;
                continue;
            }
            const std::size_t from = piece.offset;
            piece.offset = kept.bytes.size();
            kept.bytes.insert(kept.bytes.end(), data + from, data + from + piece.length);
        }
        kept.fileSize = size;
        layout = std::move(kept);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ParseScanHeader(const std::uint8_t* segment, std::size_t length, JpegScanHeader& header)
{
    if (length < 5) {
        return false;
    }
    const std::uint8_t count = segment[4];
    if (count < 1 || count > 4 || length != 2 + 6 + std::size_t{count} * 2) {
        return false;
    }
    header = JpegScanHeader{};
    header.componentCount = count;
    for (std::size_t i = 0; i < count; ++i) {
        header.ids[i] = segment[5 + 2 * i];
        header.dcTable[i] = static_cast<std::uint8_t>(segment[6 + 2 * i] >> 4);
        header.acTable[i] = static_cast<std::uint8_t>(segment[6 + 2 * i] & 0x0F);
    }
    const std::size_t tail = 5 + std::size_t{count} * 2;
    header.ss = segment[tail];
    header.se = segment[tail + 1];
    header.ah = static_cast<std::uint8_t>(segment[tail + 2] >> 4);
    header.al = static_cast<std::uint8_t>(segment[tail + 2] & 0x0F);
    return true;
}

bool ParseHuffmanSegment(const std::uint8_t* segment, std::size_t length, std::vector<JpegHuffmanDefinition>& tables)
{
    tables.clear();
    std::size_t at = 4;
    while (at < length) {
        if (length - at < 17) {
            return false;
        }
        JpegHuffmanDefinition definition;
        definition.ac = (segment[at] >> 4) != 0;
        definition.slot = static_cast<std::uint8_t>(segment[at] & 0x0F);
        std::size_t total = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            definition.table.counts[i] = segment[at + 1 + i];
            total += segment[at + 1 + i];
        }
        at += 17;
        if (definition.slot > 3 || total > 256 || length - at < total) {
            return false;
        }
        definition.table.symbols.assign(segment + at, segment + at + total);
        at += total;
        tables.push_back(std::move(definition));
    }
    return !tables.empty();
}

bool CodesEverySymbol(const JpegHuffmanTable& table, bool ac)
{
    std::array<bool, 256> coded{};
    for (const std::uint8_t symbol : table.symbols) {
        coded[symbol] = true;
    }
    if (!ac) {
        for (std::size_t size = 0; size <= 11; ++size) {
            if (!coded[size]) {
                return false;
            }
        }
        return true;
    }
    if (!coded[0x00] || !coded[0xF0]) {
        return false;
    }
    for (std::size_t run = 0; run < 16; ++run) {
        for (std::size_t size = 1; size <= 10; ++size) {
            if (!coded[run << 4 | size]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace quillmere
