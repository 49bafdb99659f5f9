#include "tests/common/FileStructure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quillmere::test {
namespace {

std::uint32_t Big32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t Little32(const std::uint8_t* p)
{
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

std::uint16_t Little16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

FilePart Part(const std::vector<std::uint8_t>& bytes, std::string name, std::size_t offset, std::size_t length,
              bool imageData = false)
{
    FilePart part;
    part.name = std::move(name);
    part.offset = offset;
    part.length = length;
    part.digest = Fnv1a64(bytes.data() + offset, length);
    part.imageData = imageData;
    return part;
}

void AddTrailing(const std::vector<std::uint8_t>& bytes, std::size_t from, FileStructure& structure)
{
    if (from < bytes.size()) {
        structure.parts.push_back(Part(bytes, "trailing", from, bytes.size() - from));
    }
}

std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// An APPn segment is told apart by the text its data starts with.
std::string AppIdentifier(const std::uint8_t* data, std::size_t size)
{
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    if (size >= sizeof kXmp && std::memcmp(data, kXmp, sizeof kXmp) == 0) {
        return "XMP";
    }
    std::string text;
    for (std::size_t i = 0; i < size && i < 32 && data[i] >= 0x20 && data[i] < 0x7F; ++i) {
        text += static_cast<char>(data[i]);
    }
    return text;
}

std::string MarkerName(std::uint8_t marker, const std::uint8_t* data, std::size_t size)
{
    if (marker >= 0xE0 && marker <= 0xEF) {
        const std::string id = AppIdentifier(data, size);
        return "APP" + std::to_string(marker - 0xE0) + (id.empty() ? "" : " " + id);
    }
    if (marker >= 0xD0 && marker <= 0xD7) {
        return "RST" + std::to_string(marker - 0xD0);
    }
    switch (marker) {
    case 0xC4:
        return "DHT";
    case 0xC8:
        return "JPG";
    case 0xCC:
        return "DAC";
    case 0xD8:
        return "SOI";
    case 0xD9:
        return "EOI";
    case 0xDA:
        return "SOS";
    case 0xDB:
        return "DQT";
    case 0xDC:
        return "DNL";
    case 0xDD:
        return "DRI";
    case 0xFE:
        return "COM";
    default:
        break;
    }
    if (marker >= 0xC0 && marker <= 0xCF) {
        return "SOF" + std::to_string(marker - 0xC0);
    }
    return "FF" + Hex2(marker);
}

// The end of the entropy-coded data that starts at `pos`: the first 0xFF
// (after any fill bytes 0xFF) followed by neither a stuffed zero nor RSTn.
// Counts the restart markers on the way; `size` when no marker ends it.
std::size_t ScanDataEnd(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::size_t& restarts)
{
    while (pos < bytes.size()) {
        if (bytes[pos] != 0xFF) {
            ++pos;
            continue;
        }
        std::size_t next = pos + 1;
        while (next < bytes.size() && bytes[next] == 0xFF) {
            ++next;
        }
        if (next >= bytes.size()) {
            return bytes.size();
        }
        if (bytes[next] == 0x00) {
            pos = next + 1;
        } else if (bytes[next] >= 0xD0 && bytes[next] <= 0xD7) {
            ++restarts;
            pos = next + 1;
        } else {
            return pos;
        }
    }
    return pos;
}

} // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 0x100000001b3ull;
    }
    return hash;
}

FileStructure ListJpegSegments(const std::vector<std::uint8_t>& bytes)
{
    FileStructure structure;
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        structure.error = "no SOI at the start";
        return structure;
    }
    structure.parts.push_back(Part(bytes, "SOI", 0, 2));
    std::size_t pos = 2;
    while (true) {
        if (pos >= bytes.size()) {
            structure.error = "the file ends before EOI";
            return structure;
        }
        if (bytes[pos] != 0xFF) {
            structure.error = "no marker at offset " + std::to_string(pos);
            return structure;
        }
        // Fill bytes may stand before a marker; they belong to it.
        std::size_t at = pos + 1;
        while (at < bytes.size() && bytes[at] == 0xFF) {
            ++at;
        }
        if (at >= bytes.size()) {
            structure.error = "the file ends inside a marker";
            return structure;
        }
        const std::uint8_t marker = bytes[at];
        if (marker == 0xD9) {
            structure.parts.push_back(Part(bytes, "EOI", pos, at + 1 - pos));
            AddTrailing(bytes, at + 1, structure);
            return structure;
        }
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) {
            structure.parts.push_back(Part(bytes, MarkerName(marker, nullptr, 0), pos, at + 1 - pos));
            pos = at + 1;
            continue;
        }
        if (at + 3 > bytes.size()) {
            structure.error = "the length of the " + MarkerName(marker, nullptr, 0) + " segment at offset " +
                              std::to_string(pos) + " is cut short";
            return structure;
        }
        const std::size_t length = std::size_t{bytes[at + 1]} << 8 | bytes[at + 2];
        const std::size_t end = at + 1 + length;
        if (length < 2 || end > bytes.size()) {
            structure.error = "the " + MarkerName(marker, nullptr, 0) + " segment at offset " + std::to_string(pos) +
                              " declares " + std::to_string(length) + " bytes, past the end of the file";
            return structure;
        }
        structure.parts.push_back(Part(bytes, MarkerName(marker, bytes.data() + at + 3, length - 2), pos, end - pos));
        pos = end;
        if (marker == 0xDA) {
            std::size_t restarts = 0;
            const std::size_t dataEnd = ScanDataEnd(bytes, pos, restarts);
            FilePart data = Part(bytes, "scan data", pos, dataEnd - pos, true);
            data.restartMarkers = restarts;
            structure.parts.push_back(data);
            pos = dataEnd;
        }
    }
}

FileStructure ListPngChunks(const std::vector<std::uint8_t>& bytes)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    FileStructure structure;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        structure.error = "no PNG signature";
        return structure;
    }
    structure.parts.push_back(Part(bytes, "signature", 0, 8));
    std::size_t pos = 8;
    while (true) {
        if (pos == bytes.size()) {
            structure.error = "the file ends before IEND";
            return structure;
        }
        if (bytes.size() - pos < 12) {
            structure.error = "a chunk at offset " + std::to_string(pos) + " is cut short";
            return structure;
        }
        const std::uint32_t length = Big32(bytes.data() + pos);
        const std::string type(reinterpret_cast<const char*>(bytes.data() + pos + 4), 4);
        if (length > 0x7FFFFFFFu || length > bytes.size() - pos - 12) {
            structure.error = "the " + type + " chunk at offset " + std::to_string(pos) + " declares " +
                              std::to_string(length) + " bytes, past the end of the file";
            return structure;
        }
        const std::size_t whole = 12 + std::size_t{length};
        structure.parts.push_back(Part(bytes, type, pos, whole, type == "IDAT"));
        pos += whole;
        if (type == "IEND") {
            AddTrailing(bytes, pos, structure);
            return structure;
        }
    }
}

FileStructure ListBmpParts(const std::vector<std::uint8_t>& bytes)
{
    FileStructure structure;
    if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M') {
        structure.error = "no BMP file header";
        return structure;
    }
    structure.parts.push_back(Part(bytes, "file header", 0, 14));
    const std::uint32_t pixelOffset = Little32(bytes.data() + 10);
    const std::uint32_t infoSize = Little32(bytes.data() + 14);
    if (infoSize < 12 || infoSize > bytes.size() - 14) {
        structure.error = "the info header declares " + std::to_string(infoSize) + " bytes";
        return structure;
    }
    structure.parts.push_back(Part(bytes, "info header", 14, infoSize));
    const std::uint8_t* info = bytes.data() + 14;
    const bool core = infoSize == 12;
    const std::int64_t width = core ? Little16(info + 4) : static_cast<std::int32_t>(Little32(info + 4));
    const std::int64_t height = core ? Little16(info + 6) : static_cast<std::int32_t>(Little32(info + 8));
    const std::uint16_t bitCount = Little16(info + (core ? 10 : 14));
    const std::uint32_t compression = core || infoSize < 20 ? 0 : Little32(info + 16);
    const std::uint32_t colorsUsed = infoSize < 36 ? 0 : Little32(info + 32);

    std::size_t pos = 14 + std::size_t{infoSize};
    // Masks follow a 40-byte header only; longer headers hold them inside.
    if (infoSize == 40 && (compression == 3 || compression == 6)) {
        const std::size_t masks = compression == 3 ? 12 : 16;
        if (masks > bytes.size() - pos) {
            structure.error = "the masks are cut short";
            return structure;
        }
        structure.parts.push_back(Part(bytes, "masks", pos, masks));
        pos += masks;
    }
    const std::size_t entry = core ? 3 : 4;
    std::size_t colours = colorsUsed != 0 ? colorsUsed : (bitCount <= 8 ? std::size_t{1} << bitCount : 0);
    if (colours != 0) {
        if (colours > (bytes.size() - pos) / entry) {
            structure.error = "the colour table is cut short";
            return structure;
        }
        structure.parts.push_back(Part(bytes, "colour table", pos, colours * entry));
        pos += colours * entry;
    }
    if (pixelOffset < pos || pixelOffset > bytes.size()) {
        structure.error = "the pixels start at " + std::to_string(pixelOffset) + ", outside the file's free bytes";
        return structure;
    }
    if (pixelOffset > pos) {
        structure.parts.push_back(Part(bytes, "gap", pos, pixelOffset - pos));
    }
    pos = pixelOffset;

    const std::size_t available = bytes.size() - pos;
    if (compression != 0 && compression != 3 && compression != 6) {
        const std::uint32_t imageSize = infoSize >= 24 ? Little32(info + 20) : 0;
        const std::size_t length = imageSize != 0 && imageSize <= available ? imageSize : available;
        structure.parts.push_back(Part(bytes, "pixel data", pos, length, true));
        AddTrailing(bytes, pos + length, structure);
        return structure;
    }
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width < 0 ? 0 : width) * bitCount;
    const std::uint64_t sampleBytes = (rowBits + 7) / 8;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    if (rows != 0 && stride > available / rows) {
        structure.error = "the rows are cut short: " + std::to_string(rows) + " rows of " + std::to_string(stride) +
                          " bytes, " + std::to_string(available) + " bytes left";
        return structure;
    }
    // Samples and padding each hashed over every row, so that a change of
    // the padding alone is told apart from one of the pixels.
    std::uint64_t samples = 0xcbf29ce484222325ull;
    std::uint64_t padding = 0xcbf29ce484222325ull;
    for (std::uint64_t row = 0; row < rows; ++row) {
        const std::uint8_t* p = bytes.data() + pos + row * stride;
        for (std::uint64_t i = 0; i < stride; ++i) {
            std::uint64_t& hash = i < sampleBytes ? samples : padding;
            hash = (hash ^ p[i]) * 0x100000001b3ull;
        }
    }
    FilePart samplepart;
    samplepart.name = "samples";
    samplepart.offset = pos;
    samplepart.length = static_cast<std::size_t>(rows * sampleBytes);
    samplepart.digest = samples;
    samplepart.imageData = true;
    structure.parts.push_back(samplepart);
    if (stride > sampleBytes) {
        FilePart paddingPart;
        paddingPart.name = "row padding";
        paddingPart.offset = pos + static_cast<std::size_t>(sampleBytes);
        paddingPart.length = static_cast<std::size_t>(rows * (stride - sampleBytes));
        paddingPart.digest = padding;
        structure.parts.push_back(paddingPart);
    }
    AddTrailing(bytes, pos + static_cast<std::size_t>(rows * stride), structure);
    return structure;
}

FileStructure ListFileStructure(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        return ListJpegSegments(bytes);
    }
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') {
        return ListPngChunks(bytes);
    }
    return ListBmpParts(bytes);
}

std::string PrintStructure(const FileStructure& structure)
{
    std::string out;
    for (const FilePart& part : structure.parts) {
        char line[160];
        std::snprintf(line, sizeof line, "%8zu %8zu  %-20s %016llx", part.offset, part.length, part.name.c_str(),
                      static_cast<unsigned long long>(part.digest));
        out += line;
        if (part.restartMarkers != 0) {
            out += "  " + std::to_string(part.restartMarkers) + " restart markers";
        }
        out += "\n";
    }
    if (!structure.error.empty()) {
        out += "error: " + structure.error + "\n";
    }
    return out;
}

std::string CompareStructure(const FileStructure& a, const FileStructure& b, const CompareRules& rules)
{
    const auto& pa = a.parts;
    const auto& pb = b.parts;
    const auto matches = [&rules](const FilePart& x, const FilePart& y) {
        if (x.name != y.name) {
            return false;
        }
        if ((rules.imageDataMayDiffer && x.imageData && y.imageData) ||
            std::find(rules.mayDiffer.begin(), rules.mayDiffer.end(), x.name) != rules.mayDiffer.end()) {
            return true;
        }
        return x.length == y.length && x.digest == y.digest;
    };
    // Longest common subsequence of matching parts: what is left over on
    // either side is what differs, reported where it stands.
    std::vector<std::vector<std::size_t>> lcs(pa.size() + 1, std::vector<std::size_t>(pb.size() + 1, 0));
    for (std::size_t i = pa.size(); i-- > 0;) {
        for (std::size_t j = pb.size(); j-- > 0;) {
            lcs[i][j] = matches(pa[i], pb[j]) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    std::string out;
    std::vector<std::size_t> onlyA;
    std::vector<std::size_t> onlyB;
    const auto flush = [&]() {
        // A part of the same name on both sides differs; the rest stand alone.
        std::size_t j = 0;
        for (const std::size_t i : onlyA) {
            std::size_t k = j;
            while (k < onlyB.size() && pb[onlyB[k]].name != pa[i].name) {
                ++k;
            }
            if (k == onlyB.size()) {
                out += "  first #" + std::to_string(i) + " " + pa[i].name + ": only in the first (" +
                       std::to_string(pa[i].length) + " bytes)\n";
                continue;
            }
            for (; j < k; ++j) {
                out += "  second #" + std::to_string(onlyB[j]) + " " + pb[onlyB[j]].name + ": only in the second (" +
                       std::to_string(pb[onlyB[j]].length) + " bytes)\n";
            }
            out += "  #" + std::to_string(i) + "/#" + std::to_string(onlyB[j]) + " " + pa[i].name + ": " +
                   std::to_string(pa[i].length) + " / " + std::to_string(pb[onlyB[j]].length) + " bytes, " +
                   (pa[i].length == pb[onlyB[j]].length ? "contents differ" : "sizes differ") + "\n";
            ++j;
        }
        for (; j < onlyB.size(); ++j) {
            out += "  second #" + std::to_string(onlyB[j]) + " " + pb[onlyB[j]].name + ": only in the second (" +
                   std::to_string(pb[onlyB[j]].length) + " bytes)\n";
        }
        onlyA.clear();
        onlyB.clear();
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pa.size() || j < pb.size()) {
        if (i < pa.size() && j < pb.size() && matches(pa[i], pb[j]) && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
            flush();
            ++i;
            ++j;
        } else if (j == pb.size() || (i < pa.size() && lcs[i + 1][j] >= lcs[i][j + 1])) {
            onlyA.push_back(i++);
        } else {
            onlyB.push_back(j++);
        }
    }
    flush();
    if (a.error != b.error) {
        out += "  errors: \"" + a.error + "\" / \"" + b.error + "\"\n";
    }
    return out;
}

std::vector<std::size_t> PartLengths(const FileStructure& structure, const std::string& name)
{
    std::vector<std::size_t> lengths;
    for (const FilePart& part : structure.parts) {
        if (part.name == name) {
            lengths.push_back(part.length);
        }
    }
    return lengths;
}

} // namespace quillmere::test
