#include "carrier/picture/jpeg/JpegTwinWriter.h"

#include "carrier/picture/jpeg/JpegLib.h"
#include "carrier/picture/jpeg/JpegMetadata.h"

#include <cstring>
#include <new>
#include <optional>

namespace quillmere {

namespace {

bool IsFrameHeader(std::uint8_t code)
{
    return code >= 0xC0 && code <= 0xCF && code != JPEG_MARKER_DHT && code != 0xC8 && code != 0xCC;
}

// What the scans of one file are and how they are coded.
struct ScanPlan
{
    std::vector<JpegScanHeader> headers;
    std::vector<std::uint16_t> restart; // the interval in force at each scan
    std::vector<std::size_t> sosPiece;  // the piece of each scan's header
    // Each DHT piece's gap: the number of scans before it.
    std::vector<std::size_t> dhtPiece;
    std::vector<std::size_t> dhtGap;
};

bool PlanScans(const std::uint8_t* bytes, const std::vector<JpegPiece>& pieces, ScanPlan& plan)
{
    std::uint16_t restart = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const JpegPiece& piece = pieces[i];
        if (piece.kind != JpegPieceKind::Segment) {
            continue;
        }
        const std::uint8_t* segment = bytes + piece.offset;
        if (piece.code == JPEG_MARKER_DRI) {
            if (piece.length != 6) {
                return false;
            }
            restart = static_cast<std::uint16_t>(segment[4] << 8 | segment[5]);
        } else if (piece.code == JPEG_MARKER_DHT) {
            plan.dhtPiece.push_back(i);
            plan.dhtGap.push_back(plan.headers.size());
        } else if (piece.code == JPEG_MARKER_SOS) {
            JpegScanHeader header;
            if (!ParseScanHeader(segment, piece.length, header)) {
                return false;
            }
            plan.headers.push_back(header);
            plan.restart.push_back(restart);
            plan.sosPiece.push_back(i);
        }
    }
    return !plan.headers.empty();
}

bool UsesDc(const JpegScanHeader& scan, bool progressive)
{
    return !progressive || (scan.ss == 0 && scan.ah == 0);
}

bool UsesAc(const JpegScanHeader& scan, bool progressive)
{
    return !progressive || scan.ss > 0;
}

// The component index of `id`, or -1.
int IndexOf(const JpegPicture& picture, std::uint8_t id)
{
    for (std::size_t i = 0; i < picture.components.size(); ++i) {
        if (picture.components[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The cover's table slots for each component and, when every scan of a
// sequential file meets one complete table per slot, those tables.
bool ChooseCoding(const JpegPicture& picture, const JpegFileLayout& layout, const ScanPlan& plan,
                  JpegEntropyCoding& coding)
{
    const std::uint8_t* bytes = layout.bytes.data();
    std::array<std::optional<std::uint8_t>, 4> dcSlot;
    std::array<std::optional<std::uint8_t>, 4> acSlot;
    std::array<std::array<std::optional<JpegHuffmanTable>, 4>, 2> current;
    bool ownTables = !picture.progressive;
    std::size_t nextDht = 0;
    std::vector<JpegHuffmanDefinition> definitions;
    for (std::size_t s = 0; s < plan.headers.size(); ++s) {
        while (nextDht < plan.dhtPiece.size() && plan.dhtGap[nextDht] <= s) {
            const JpegPiece& piece = layout.pieces[plan.dhtPiece[nextDht++]];
            if (!ParseHuffmanSegment(bytes + piece.offset, piece.length, definitions)) {
                return false;
            }
            for (JpegHuffmanDefinition& definition : definitions) {
                current[definition.ac ? 1 : 0][definition.slot] = std::move(definition.table);
            }
        }
        const JpegScanHeader& scan = plan.headers[s];
        for (std::size_t c = 0; c < scan.componentCount; ++c) {
            const int index = IndexOf(picture, scan.ids[c]);
            if (index < 0 || index >= 4) {
                return false;
            }
            const auto uses = {std::make_pair(UsesDc(scan, picture.progressive), false),
                               std::make_pair(UsesAc(scan, picture.progressive), true)};
            for (const auto& [used, ac] : uses) {
                if (!used) {
                    continue;
                }
                const std::uint8_t slot = ac ? scan.acTable[c] : scan.dcTable[c];
                auto& chosen = ac ? acSlot[static_cast<std::size_t>(index)] : dcSlot[static_cast<std::size_t>(index)];
                if (slot > 3 || (chosen && *chosen != slot)) {
                    return false; // a component on another table in another scan: the encoder cannot
                }
                chosen = slot;
                const std::optional<JpegHuffmanTable>& table = current[ac ? 1 : 0][slot];
                if (!table) {
                    return false;
                }
                if (!ownTables) {
                    continue;
                }
                bool& present = ac ? coding.acPresent[slot] : coding.dcPresent[slot];
                JpegHuffmanTable& kept = ac ? coding.ac[slot] : coding.dc[slot];
                if (!CodesEverySymbol(*table, ac) || (present && kept != *table)) {
                    ownTables = false;
                    continue;
                }
                kept = *table;
                present = true;
            }
        }
    }
    coding.ownSelectors = true;
    for (std::size_t i = 0; i < picture.components.size() && i < 4; ++i) {
        coding.dcSlot[i] = dcSlot[i].value_or(i == 0 ? 0 : 1);
        coding.acSlot[i] = acSlot[i].value_or(i == 0 ? 0 : 1);
    }
    coding.ownTables = ownTables;
    return true;
}

// Whether the frame header names the picture's components in its order.
bool SameFrame(const JpegPicture& picture, const JpegFileLayout& layout)
{
    for (const JpegPiece& piece : layout.pieces) {
        if (piece.kind != JpegPieceKind::Segment || !IsFrameHeader(piece.code)) {
            continue;
        }
        const std::uint8_t* segment = layout.bytes.data() + piece.offset;
        if (piece.length < 10 || segment[9] != picture.components.size() ||
            piece.length < 10 + std::size_t{segment[9]} * 3) {
            return false;
        }
        for (std::size_t i = 0; i < picture.components.size(); ++i) {
            if (segment[10 + 3 * i] != picture.components[i].id) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Whether the new file's scans are the cover's: the same components, bands,
// bits, restart interval, and the tables the cover's headers name.
bool SameScans(const ScanPlan& cover, const ScanPlan& written, bool progressive)
{
    if (cover.headers.size() != written.headers.size()) {
        return false;
    }
    for (std::size_t s = 0; s < cover.headers.size(); ++s) {
        const JpegScanHeader& a = cover.headers[s];
        const JpegScanHeader& b = written.headers[s];
        if (a.componentCount != b.componentCount || a.ss != b.ss || a.se != b.se || a.ah != b.ah || a.al != b.al ||
            cover.restart[s] != written.restart[s]) {
            return false;
        }
        for (std::size_t c = 0; c < a.componentCount; ++c) {
            if (a.ids[c] != b.ids[c] || (UsesDc(a, progressive) && a.dcTable[c] != b.dcTable[c]) ||
                (UsesAc(a, progressive) && a.acTable[c] != b.acTable[c])) {
                return false;
            }
        }
    }
    return true;
}

// The (class, slot) pairs one DHT segment defines, in order.
bool Slots(const std::uint8_t* segment, std::size_t length, std::vector<std::uint8_t>& slots)
{
    std::vector<JpegHuffmanDefinition> definitions;
    if (!ParseHuffmanSegment(segment, length, definitions)) {
        return false;
    }
    slots.clear();
    for (const JpegHuffmanDefinition& definition : definitions) {
        slots.push_back(static_cast<std::uint8_t>((definition.ac ? 0x10 : 0) | definition.slot));
    }
    return true;
}

// Whether the new file's DHT segments stand where the cover's do, one for
// one, defining the same slots: then each replaces its counterpart.
bool SameTablePlaces(const JpegFileLayout& layout, const ScanPlan& cover, const std::vector<std::uint8_t>& encoded,
                     const std::vector<JpegPiece>& pieces, const ScanPlan& written)
{
    std::vector<std::size_t> coverDht;
    for (std::size_t i = 0; i < cover.dhtPiece.size(); ++i) {
        if (cover.dhtGap[i] < cover.headers.size()) {
            coverDht.push_back(i);
        }
    }
    if (coverDht.size() != written.dhtPiece.size()) {
        return false;
    }
    std::vector<std::uint8_t> a, b;
    for (std::size_t k = 0; k < coverDht.size(); ++k) {
        const JpegPiece& mine = layout.pieces[cover.dhtPiece[coverDht[k]]];
        const JpegPiece& theirs = pieces[written.dhtPiece[k]];
        if (cover.dhtGap[coverDht[k]] != written.dhtGap[k] ||
            !Slots(layout.bytes.data() + mine.offset, mine.length, a) ||
            !Slots(encoded.data() + theirs.offset, theirs.length, b) || a != b) {
            return false;
        }
    }
    return true;
}

void Append(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size)
{
    out.insert(out.end(), data, data + size);
}

constexpr char kExif[] = "Exif\0\0";
constexpr char kMpf[] = "MPF\0";

bool SegmentStarts(const std::uint8_t* segment, std::size_t length, const char* prefix, std::size_t size)
{
    return length >= 4 + size && std::memcmp(segment + 4, prefix, size) == 0;
}

// The cover's segments in order, each scan's data and (when optimised) the
// DHT segments from the new file.
void Assemble(const JpegFileLayout& layout, const ScanPlan& cover, const std::vector<std::uint8_t>& encoded,
              const std::vector<JpegPiece>& pieces, const ScanPlan& written, bool newTables, bool samePlaces,
              bool stripLocation, std::vector<std::uint8_t>& out)
{
    std::vector<const JpegPiece*> entropy(written.headers.size(), nullptr);
    for (const JpegPiece& piece : pieces) {
        if (piece.kind == JpegPieceKind::Entropy && piece.scan < entropy.size()) {
            entropy[piece.scan] = &piece;
        }
    }
    out.clear();
    out.reserve(layout.bytes.size() + encoded.size());
    std::size_t coverDht = 0;
    std::size_t writtenDht = 0;
    std::size_t scan = 0;
    std::optional<std::size_t> mpfAt;
    std::size_t oldMpfAt = 0;
    std::size_t firstEnd = 0;
    std::size_t oldFirstEnd = layout.fileSize;
    for (const JpegPiece& piece : layout.pieces) {
        const std::uint8_t* bytes = layout.bytes.data() + piece.offset;
        if (piece.kind == JpegPieceKind::Entropy) {
            const JpegPiece* data = piece.scan < entropy.size() ? entropy[piece.scan] : nullptr;
            if (data != nullptr) {
                Append(out, encoded.data() + data->offset, data->length);
            }
            continue;
        }
        if (piece.kind == JpegPieceKind::Trailer) {
            firstEnd = out.size();
            oldFirstEnd = piece.fileOffset;
            Append(out, bytes, piece.length);
            continue;
        }
        if (piece.code == JPEG_MARKER_DHT && newTables) {
            const bool beforeScan = cover.dhtGap[coverDht++] < cover.headers.size();
            if (!beforeScan) {
                Append(out, bytes, piece.length); // after the last scan: codes nothing
            } else if (samePlaces) {
                const JpegPiece& table = pieces[written.dhtPiece[writtenDht++]];
                Append(out, encoded.data() + table.offset, table.length);
            }
            continue;
        }
        if (piece.code == JPEG_MARKER_SOS && newTables && !samePlaces) {
            // The new tables stand right before the scan that first needs them.
            for (std::size_t k = 0; k < written.dhtPiece.size(); ++k) {
                if (written.dhtGap[k] == scan) {
                    const JpegPiece& table = pieces[written.dhtPiece[k]];
                    Append(out, encoded.data() + table.offset, table.length);
                }
            }
        }
        if (piece.code == JPEG_MARKER_SOS) {
            ++scan;
        }
        const std::size_t at = out.size();
        Append(out, bytes, piece.length);
        if (piece.code == JPEG_MARKER_APP1 && stripLocation && SegmentStarts(bytes, piece.length, kExif, 6)) {
            std::vector<std::uint8_t> payload(out.begin() + static_cast<std::ptrdiff_t>(at + 4), out.end());
            if (StripExifLocation(payload)) {
                std::memcpy(out.data() + at + 4, payload.data(), payload.size());
            }
        }
        if (piece.code == JPEG_MARKER_APP2 && !mpfAt && SegmentStarts(bytes, piece.length, kMpf, 4)) {
            mpfAt = at;
            oldMpfAt = piece.fileOffset;
        }
    }
    if (firstEnd == 0) {
        firstEnd = out.size();
    }
    if (mpfAt) {
        // Offsets count from the index's TIFF header, which may itself have moved.
        const std::int64_t shift = (static_cast<std::int64_t>(firstEnd) - static_cast<std::int64_t>(oldFirstEnd)) -
                                   (static_cast<std::int64_t>(*mpfAt) - static_cast<std::int64_t>(oldMpfAt));
        std::uint16_t length = static_cast<std::uint16_t>(out[*mpfAt + 2] << 8 | out[*mpfAt + 3]);
        if (oldFirstEnd <= UINT32_MAX && firstEnd <= UINT32_MAX) {
            (void)CorrectMpfOffsets(out.data() + *mpfAt, std::size_t{length} + 2, shift,
                                    static_cast<std::uint32_t>(oldFirstEnd), static_cast<std::uint32_t>(firstEnd));
        }
    }
}

// A scan's MCUs across: the picture's MCUs for several components, the
// component's own blocks for one.
std::uint32_t McusPerRow(const JpegPicture& picture, const JpegScanHeader& scan)
{
    std::uint32_t maxH = 1;
    for (const JpegComponent& component : picture.components) {
        maxH = component.hSampling > maxH ? component.hSampling : maxH;
    }
    if (scan.componentCount > 1) {
        return (picture.width + 8 * maxH - 1) / (8 * maxH);
    }
    const int index = IndexOf(picture, scan.ids[0]);
    return index < 0 ? 0 : picture.components[static_cast<std::size_t>(index)].widthInBlocks;
}

// The rows of MCUs between restart markers when the file's interval follows
// each scan's width (an encoder told to restart every so many rows), else 0.
std::uint16_t RestartRows(const JpegPicture& picture, const ScanPlan& cover)
{
    std::uint32_t rows = 0;
    for (std::size_t s = 0; s < cover.headers.size(); ++s) {
        const std::uint32_t across = McusPerRow(picture, cover.headers[s]);
        if (cover.restart[s] == 0 || across == 0 || cover.restart[s] % across != 0) {
            return 0;
        }
        if (rows == 0) {
            rows = cover.restart[s] / across;
        } else if (rows != cover.restart[s] / across) {
            return 0;
        }
    }
    return rows <= UINT16_MAX ? static_cast<std::uint16_t>(rows) : 0;
}

CarrierError EncodeTwinBody(const JpegPicture& picture, const JpegFileLayout& layout, bool stripLocation,
                            std::vector<std::uint8_t>& out, bool& twinned)
{
    twinned = false;
    ScanPlan cover;
    JpegEntropyCoding coding;
    if (!SameFrame(picture, layout) || !PlanScans(layout.bytes.data(), layout.pieces, cover) ||
        !ChooseCoding(picture, layout, cover, coding)) {
        return CarrierError::None;
    }
    for (std::size_t s = 1; s < cover.restart.size(); ++s) {
        if (cover.restart[s] != cover.restart[0]) {
            coding.restartRows = RestartRows(picture, cover);
            break;
        }
    }
    std::vector<std::uint8_t> encoded;
    CarrierError written = JpegLibWriteCoefficients(picture, {}, encoded, coding);
    if (written == CarrierError::WriteFailed && coding.ownTables) {
        coding.ownTables = false; // a code the tables lack: optimised ones have it
        written = JpegLibWriteCoefficients(picture, {}, encoded, coding);
    }
    if (written != CarrierError::None) {
        return written;
    }
    std::vector<JpegPiece> pieces;
    ScanPlan plan;
    if (!SplitJpegFile(encoded.data(), encoded.size(), pieces) || !PlanScans(encoded.data(), pieces, plan) ||
        !SameScans(cover, plan, picture.progressive)) {
        return CarrierError::None;
    }
    const bool newTables = !coding.ownTables;
    const bool samePlaces = newTables && SameTablePlaces(layout, cover, encoded, pieces, plan);
    Assemble(layout, cover, encoded, pieces, plan, newTables, samePlaces, stripLocation, out);
    twinned = true;
    return CarrierError::None;
}

struct MpfView
{
    std::uint8_t* data;
    std::size_t size;
    bool bigEndian;

    bool Get(std::size_t offset, std::size_t bytes, std::uint32_t& value) const
    {
        if (offset > size || size - offset < bytes) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::size_t at = bigEndian ? offset + i : offset + bytes - 1 - i;
            value = value << 8 | data[at];
        }
        return true;
    }
    void Put(std::size_t offset, std::uint32_t value) const
    {
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = bigEndian ? offset + 3 - i : offset + i;
            data[at] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
};

} // namespace

bool CorrectMpfOffsets(std::uint8_t* segment, std::size_t length, std::int64_t shift, std::uint32_t oldFirst,
                       std::uint32_t newFirst)
{
    constexpr std::size_t kHeader = 8; // marker, length, "MPF\0"
    if (length < kHeader + 8 || std::memcmp(segment + 4, kMpf, 4) != 0) {
        return false;
    }
    MpfView view{segment + kHeader, length - kHeader, false};
    if (view.data[0] == 'M' && view.data[1] == 'M') {
        view.bigEndian = true;
    } else if (view.data[0] != 'I' || view.data[1] != 'I') {
        return false;
    }
    std::uint32_t magic = 0, ifd = 0, entries = 0;
    if (!view.Get(2, 2, magic) || magic != 42 || !view.Get(4, 4, ifd) || !view.Get(ifd, 2, entries)) {
        return false;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
        std::uint32_t tag = 0, count = 0, offset = 0;
        if (!view.Get(entry, 2, tag) || !view.Get(entry + 4, 4, count) || !view.Get(entry + 8, 4, offset)) {
            return false;
        }
        if (tag != 0xB002) {
            continue;
        }
        // The MP entries: 16 bytes each (attributes, size, offset, two dependents).
        if (count % 16 != 0 || count < 16 || offset > view.size || view.size - offset < count) {
            return false;
        }
        for (std::size_t at = offset; at < std::size_t{offset} + count; at += 16) {
            std::uint32_t size = 0, start = 0;
            (void)view.Get(at + 4, 4, size);
            (void)view.Get(at + 8, 4, start);
            if (start == 0) {
                if (size == oldFirst) {
                    view.Put(at + 4, newFirst);
                }
                continue;
            }
            const std::int64_t moved = static_cast<std::int64_t>(start) + shift;
            if (moved > 0 && moved <= static_cast<std::int64_t>(UINT32_MAX)) {
                view.Put(at + 8, static_cast<std::uint32_t>(moved));
            }
        }
        return true;
    }
    return false;
}

CarrierError EncodeJpegTwin(const JpegPicture& picture, const JpegFileLayout& layout, bool stripLocation,
                            std::vector<std::uint8_t>& out, bool& twinned) noexcept
{
    twinned = false;
    try {
        return EncodeTwinBody(picture, layout, stripLocation, out, twinned);
    } catch (const std::bad_alloc&) {
        twinned = false;
        return CarrierError::OutOfMemory;
    }
}

} // namespace quillmere
