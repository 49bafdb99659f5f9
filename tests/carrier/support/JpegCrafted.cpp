#include "tests/carrier/support/JpegCrafted.h"

#include "carrier/picture/jpeg/JpegLib.h"
#include "carrier/picture/jpeg/JpegReader.h"

#include <gtest/gtest.h>

namespace quillmere::test {

namespace {

constexpr std::uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

} // namespace

Bytes WithScans(const Bytes& file, const std::vector<JpegScan>& scans)
{
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(file.data(), file.size(), picture), CarrierError::None);
    picture.progressive = true;
    picture.scans = scans;
    Bytes out;
    EXPECT_EQ(JpegLibWriteCoefficients(picture, {}, out), CarrierError::None);
    return out;
}

std::vector<JpegSegment> Segments(const Bytes& file)
{
    std::vector<JpegSegment> out;
    std::size_t at = 2;
    while (at + 2 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xD9 || at + 4 > file.size()) {
            out.push_back({at, marker, at + 2});
            break;
        }
        std::size_t end = at + 2 + (std::size_t{file[at + 2]} << 8 | file[at + 3]);
        if (marker == 0xDA) {
            while (end + 1 < file.size() &&
                   !(file[end] == 0xFF && file[end + 1] != 0x00 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7))) {
                ++end;
            }
        }
        out.push_back({at, marker, end});
        at = end;
    }
    return out;
}

std::vector<JpegSegment> ScanSegments(const Bytes& file)
{
    std::vector<JpegSegment> scans;
    for (const JpegSegment& segment : Segments(file)) {
        if (segment.marker == 0xDA) {
            scans.push_back(segment);
        }
    }
    return scans;
}

Bytes WithoutScansOf(const Bytes& file, std::uint8_t id)
{
    Bytes out(file.begin(), file.begin() + 2);
    for (const JpegSegment& segment : Segments(file)) {
        const bool only = segment.marker == 0xDA && file[segment.offset + 4] == 1 && file[segment.offset + 5] == id;
        if (!only) {
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(segment.offset),
                       file.begin() + static_cast<std::ptrdiff_t>(segment.end));
        }
    }
    return out;
}

Bytes InsertBeforeScan(const Bytes& file, std::size_t scan, const Bytes& segment)
{
    const std::vector<JpegSegment> scans = ScanSegments(file);
    EXPECT_LT(scan, scans.size());
    Bytes out = file;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(scans.at(scan).offset), segment.begin(), segment.end());
    return out;
}

Bytes WithApproximation(const Bytes& file, std::size_t scan, std::uint8_t ahAl)
{
    const JpegSegment sos = ScanSegments(file).at(scan);
    const std::size_t length = std::size_t{file[sos.offset + 2]} << 8 | file[sos.offset + 3];
    Bytes out = file;
    out[sos.offset + 2 + length - 1] = ahAl;
    return out;
}

Bytes DqtSegment(std::uint8_t slot, const std::array<std::uint16_t, 64>& natural)
{
    Bytes out = {0xFF, 0xDB, 0x00, 67, slot};
    for (const std::uint8_t at : kZigzag) {
        out.push_back(static_cast<std::uint8_t>(natural[at]));
    }
    return out;
}

JpegScan Scan(std::initializer_list<std::uint8_t> components, std::uint8_t ss, std::uint8_t se, std::uint8_t ah,
              std::uint8_t al)
{
    JpegScan scan;
    for (const std::uint8_t c : components) {
        scan.components[scan.componentCount++] = c;
    }
    scan.ss = ss;
    scan.se = se;
    scan.ah = ah;
    scan.al = al;
    return scan;
}

} // namespace quillmere::test
