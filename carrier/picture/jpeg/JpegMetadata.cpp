#include "carrier/picture/jpeg/JpegMetadata.h"

#include <cstring>
#include <new>

namespace quillmere {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr char kExif[] = "Exif\0\0"; // 6 bytes
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kGpsPointerTag = 0x8825;
constexpr std::size_t kExifHeader = sizeof kExif - 1;

bool HasPrefix(const std::vector<std::uint8_t>& data, const char* prefix, std::size_t length)
{
    return data.size() >= length && std::memcmp(data.data(), prefix, length) == 0;
}

// The TIFF structure inside an Exif block, in its own byte order.
struct TiffView
{
    const std::uint8_t* data;
    std::size_t size;
    bool bigEndian;

    bool U16(std::size_t offset, std::uint16_t& value) const
    {
        if (offset > size || size - offset < 2) {
            return false;
        }
        const std::uint8_t* p = data + offset;
        value = bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
        return true;
    }
    bool U32(std::size_t offset, std::uint32_t& value) const
    {
        std::uint16_t a = 0, b = 0;
        if (!U16(offset, a) || !U16(offset + 2, b)) {
            return false;
        }
        value = bigEndian ? (std::uint32_t{a} << 16 | b) : (std::uint32_t{b} << 16 | a);
        return true;
    }
};

// The TIFF structure of an Exif block, or false when it has none.
bool ViewExif(const std::vector<std::uint8_t>& app1, TiffView& view)
{
    if (!HasPrefix(app1, kExif, kExifHeader) || app1.size() < kExifHeader + 8) {
        return false;
    }
    const std::uint8_t* tiff = app1.data() + kExifHeader;
    view = TiffView{tiff, app1.size() - kExifHeader, false};
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        view.bigEndian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return false;
    }
    std::uint16_t magic = 0;
    return view.U16(2, magic) && magic == 42;
}

// IFD0's offset and entry count, every entry and the next-IFD link inside
// the block.
bool FirstDirectory(const TiffView& view, std::uint32_t& ifd, std::uint16_t& entries)
{
    if (!view.U32(4, ifd) || !view.U16(ifd, entries)) {
        return false;
    }
    return view.size - ifd - 2 >= std::size_t{entries} * 12 + 4; // the entries and the next-IFD link
}

// The entry index of `tag` in the directory at `ifd`, or -1.
long FindTag(const TiffView& view, std::uint32_t ifd, std::uint16_t entries, std::uint16_t wanted)
{
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint16_t tag = 0;
        if (view.U16(std::size_t{ifd} + 2 + std::size_t{i} * 12, tag) && tag == wanted) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::size_t TypeSize(std::uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    PutU16(out, static_cast<std::uint16_t>(value >> 16));
    PutU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

} // namespace

std::optional<std::uint16_t> ExifOrientation(const std::vector<std::uint8_t>& app1)
{
    constexpr std::size_t kHeader = sizeof kExif - 1;
    if (!HasPrefix(app1, kExif, kHeader) || app1.size() < kHeader + 8) {
        return std::nullopt;
    }
    const std::uint8_t* tiff = app1.data() + kHeader;
    TiffView view{tiff, app1.size() - kHeader, false};
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        view.bigEndian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return std::nullopt;
    }
    std::uint16_t magic = 0;
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    if (!view.U16(2, magic) || magic != 42 || !view.U32(4, ifd) || !view.U16(ifd, entries)) {
        return std::nullopt;
    }
    // A directory declaring more entries than the block holds is cut short
    // or forged: none of it is trusted. ifd + 2 fits, as U16 read there.
    if ((view.size - ifd - 2) / 12 < entries) {
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
        std::uint16_t tag = 0, type = 0, value = 0;
        std::uint32_t count = 0;
        if (!view.U16(entry, tag) || !view.U16(entry + 2, type) || !view.U32(entry + 4, count) ||
            !view.U16(entry + 8, value)) {
            return std::nullopt;
        }
        if (tag == kOrientationTag) {
            if (type != kTypeShort || count != 1 || value < 1 || value > 8) {
                return std::nullopt;
            }
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> TaggedOrientation(const JpegPicture& picture)
{
    for (const JpegMarker& marker : picture.markers) {
        if (marker.code == kApp1) {
            if (const std::optional<std::uint16_t> orientation = ExifOrientation(marker.data)) {
                return orientation;
            }
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> MinimalExifBlock(std::uint16_t orientation)
{
    std::vector<std::uint8_t> out;
    static const std::uint8_t kHead[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
    for (const std::uint8_t byte : kHead) {
        out.push_back(byte);
    }
    PutU32(out, 8); // IFD0 right after the TIFF header
    PutU16(out, 1); // one entry
    PutU16(out, kOrientationTag);
    PutU16(out, kTypeShort);
    PutU32(out, 1);
    PutU16(out, orientation);
    PutU16(out, 0); // the value field's unused half
    PutU32(out, 0); // no further IFD
    return out;
}

bool ExifRecordsLocation(const std::vector<std::uint8_t>& app1)
{
    TiffView view{};
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    return ViewExif(app1, view) && FirstDirectory(view, ifd, entries) &&
           FindTag(view, ifd, entries, kGpsPointerTag) >= 0;
}

bool JpegRecordsLocation(const JpegPicture& picture)
{
    for (const JpegMarker& marker : picture.markers) {
        if (marker.code == kApp1 && ExifRecordsLocation(marker.data)) {
            return true;
        }
    }
    return false;
}

bool StripExifLocation(std::vector<std::uint8_t>& app1)
{
    TiffView view{};
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    if (!ViewExif(app1, view) || !FirstDirectory(view, ifd, entries)) {
        return false;
    }
    const long index = FindTag(view, ifd, entries, kGpsPointerTag);
    if (index < 0) {
        return false;
    }
    const std::size_t entry = std::size_t{ifd} + 2 + static_cast<std::size_t>(index) * 12;
    std::uint32_t gps = 0;
    std::uint16_t gpsEntries = 0;
    if (!view.U32(entry + 8, gps) || !view.U16(gps, gpsEntries) || (view.size - gps - 2) / 12 < gpsEntries) {
        return false;
    }
    std::uint8_t* tiff = app1.data() + kExifHeader;
    // The values the GPS entries point to, then the directory itself.
    for (std::uint32_t i = 0; i < gpsEntries; ++i) {
        const std::size_t at = std::size_t{gps} + 2 + std::size_t{i} * 12;
        std::uint16_t type = 0;
        std::uint32_t count = 0, offset = 0;
        (void)view.U16(at + 2, type);
        (void)view.U32(at + 4, count);
        (void)view.U32(at + 8, offset);
        const std::size_t unit = TypeSize(type);
        if (unit == 0 || count > view.size / unit) {
            continue;
        }
        const std::size_t bytes = unit * count;
        if (bytes > 4 && offset <= view.size && view.size - offset >= bytes) {
            std::memset(tiff + offset, 0, bytes);
        }
    }
    const std::size_t gpsBytes = 2 + std::size_t{gpsEntries} * 12;
    std::memset(tiff + gps, 0, gpsBytes + (view.size - gps - gpsBytes >= 4 ? 4 : 0));
    // IFD0 loses the pointer: what followed it, the link included, moves up.
    const std::size_t end = std::size_t{ifd} + 2 + std::size_t{entries} * 12 + 4;
    std::memmove(tiff + entry, tiff + entry + 12, end - entry - 12);
    std::memset(tiff + end - 12, 0, 12);
    const auto count = static_cast<std::uint16_t>(entries - 1);
    tiff[ifd] = static_cast<std::uint8_t>(view.bigEndian ? count >> 8 : count & 0xFF);
    tiff[ifd + 1] = static_cast<std::uint8_t>(view.bigEndian ? count & 0xFF : count >> 8);
    return true;
}

} // namespace quillmere
