// BMP reading: the file's own headers decide acceptance; every picture comes
// out as unpadded bottom-up 24-bit rows.
//
// Choices where the format leaves room:
// - The 12-byte core header is accepted: 16-bit unsigned width and height,
//   3-byte colour entries, no compression field (always uncompressed).
// - Info header sizes 40, 52, 56, 108 and 124 are read; the OS/2 2.x header
//   (other sizes from 16 to 64) and every other size above 12 give
//   HeaderUnsupported, sizes below 12 BadHeader. Bit-field masks sit at file
//   offset 54 in all cases: just after a 40-byte header, inside larger ones.
// - Depths the acceptance test lets through but we cannot convert (2, 64, 0,
//   ...) are refused with BitCountUnsupported rather than loaded black.
// - The colour table starts at 14 + header size and has colours-used entries
//   (2, 16 or 256 when zero); all of them must lie inside the file, but only
//   the first 2^bits are read. An index at or past the table gives black.
// - planes != 1 is BadHeader. The file-size and image-size fields are not
//   trusted: the rows must fit between the pixel-data offset and the end of
//   the file, else Truncated. width x height x 3 above 32 bits is TooLarge.
//   Both are decided from the headers before anything is allocated; an
//   allocation that fails gives OutOfMemory.
#include "carrier/BmpReader.h"

#include "carrier/BmpConvert.h"
#include "carrier/BmpHeader.h"

#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace quillmere {

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool SeekTo(std::FILE* file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool FileSize(std::FILE* file, std::uint64_t& size)
{
#ifdef _WIN32
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0) {
        return false;
    }
#else
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        return false;
    }
#endif
    if (info.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool ReadExactly(std::FILE* file, std::uint8_t* out, std::size_t count)
{
    return std::fread(out, 1, count, file) == count;
}

void Commit(const BmpLayout& layout, std::unique_ptr<std::uint8_t[]> pixels, BmpImage& image)
{
    image.width = layout.width;
    image.height = layout.height;
    image.fileBitCount = layout.bitCount;
    image.xPelsPerMeter = layout.xPelsPerMeter;
    image.yPelsPerMeter = layout.yPelsPerMeter;
    image.clrImportant = layout.bitCount == 24 ? layout.clrImportant : 0;
    image.pixelSize = layout.pixelSize;
    image.pixels = std::move(pixels);
}

// Rows staged per read when the file's rows cannot go straight into the result.
constexpr std::size_t kStagingBytes = std::size_t{1} << 20;

CarrierError ReadRows(std::FILE* file, const BmpLayout& layout, const BmpPalette& palette, std::uint8_t* pixels)
{
    if (!SeekTo(file, layout.pixelOffset)) {
        return CarrierError::FileRead;
    }
    const auto height = static_cast<std::uint32_t>(layout.height);
    const auto rowBytes = static_cast<std::size_t>(layout.sourceRowBytes);
    if (layout.bitCount == 24 && rowBytes == static_cast<std::size_t>(layout.width) * 3) {
        return ReadExactly(file, pixels, layout.pixelSize) ? CarrierError::None : CarrierError::FileRead;
    }
    std::uint32_t chunkRows = static_cast<std::uint32_t>(kStagingBytes / rowBytes);
    if (chunkRows == 0) {
        chunkRows = 1;
    }
    if (chunkRows > height) {
        chunkRows = height;
    }
    std::unique_ptr<std::uint8_t[]> staging(new (std::nothrow) std::uint8_t[rowBytes * chunkRows]);
    if (!staging) {
        return CarrierError::OutOfMemory;
    }
    for (std::uint32_t row = 0; row < height; row += chunkRows) {
        const std::uint32_t rows = height - row < chunkRows ? height - row : chunkRows;
        if (!ReadExactly(file, staging.get(), rowBytes * rows)) {
            return CarrierError::FileRead;
        }
        ConvertBmpRows(layout, palette, staging.get(), row, rows, pixels);
    }
    return CarrierError::None;
}

} // namespace

CarrierError ReadBmp(const std::uint8_t* data, std::size_t size, BmpImage& image)
{
    if (data == nullptr) {
        return CarrierError::NotBmp;
    }
    BmpLayout layout;
    const CarrierError parsed = ParseBmpLayout(data, size, size, layout);
    if (parsed != CarrierError::None) {
        return parsed;
    }
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[layout.pixelSize]);
    if (!pixels) {
        return CarrierError::OutOfMemory;
    }
    BmpPalette palette;
    ReadBmpPalette(data, layout, palette);
    ConvertBmpRows(layout, palette, data + layout.pixelOffset, 0, static_cast<std::uint32_t>(layout.height),
                   pixels.get());
    Commit(layout, std::move(pixels), image);
    return CarrierError::None;
}

CarrierError ReadBmpFile(const std::string& path, BmpImage& image)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return CarrierError::FileOpen;
    }
    std::uint64_t fileSize = 0;
    if (!FileSize(file.get(), fileSize)) {
        return CarrierError::FileRead;
    }
    // Only the headers and colour table first: a huge or bogus file is judged
    // before its rows are read.
    std::uint8_t head[kBmpMaxHeadBytes];
    const std::size_t headSize = fileSize < kBmpMaxHeadBytes ? static_cast<std::size_t>(fileSize) : kBmpMaxHeadBytes;
    if (!ReadExactly(file.get(), head, headSize)) {
        return CarrierError::FileRead;
    }
    BmpLayout layout;
    const CarrierError parsed = ParseBmpLayout(head, headSize, fileSize, layout);
    if (parsed != CarrierError::None) {
        return parsed;
    }
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[layout.pixelSize]);
    if (!pixels) {
        return CarrierError::OutOfMemory;
    }
    BmpPalette palette;
    ReadBmpPalette(head, layout, palette);
    const CarrierError read = ReadRows(file.get(), layout, palette, pixels.get());
    if (read != CarrierError::None) {
        return read;
    }
    Commit(layout, std::move(pixels), image);
    return CarrierError::None;
}

} // namespace quillmere
