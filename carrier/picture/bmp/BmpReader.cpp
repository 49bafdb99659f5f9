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
//   the file, else Truncated. More than MAX_PICTURE_PIXELS is TooLarge. Both
//   are decided from the headers before anything is allocated, so loading
//   needs the 24-bit buffer plus a staging area of at most 1 MiB; an
//   allocation that fails gives OutOfMemory.
// - Only regular files are read (through CInputFile): a FIFO or device as a
//   picture is refused without blocking.
#include "carrier/picture/bmp/BmpReader.h"

#include "carrier/picture/bmp/BmpConvert.h"
#include "carrier/picture/bmp/BmpCover.h"
#include "carrier/picture/bmp/BmpHeader.h"

#include <cstring>
#include <new>

namespace quillmere {

namespace {

void Commit(const BmpLayout& layout, std::unique_ptr<std::uint8_t[]> pixels, BmpCoverFile& cover, BmpImage& image)
{
    image.width = layout.width;
    image.height = layout.height;
    image.fileBitCount = layout.bitCount;
    image.xPelsPerMeter = layout.xPelsPerMeter;
    image.yPelsPerMeter = layout.yPelsPerMeter;
    image.clrImportant = layout.bitCount == 24 ? layout.clrImportant : 0;
    image.pixelSize = layout.pixelSize;
    image.pixels = std::move(pixels);
    image.cover = std::move(cover);
}

// Rows staged per read when the file's rows cannot go straight into the result.
constexpr std::size_t kStagingBytes = std::size_t{1} << 20;

CarrierError ReadRows(CInputFile& file, const BmpLayout& layout, const BmpPalette& palette, std::uint8_t* pixels,
                      BmpCoverFile& cover)
{
    const auto height = static_cast<std::uint32_t>(layout.height);
    const auto rowBytes = static_cast<std::size_t>(layout.sourceRowBytes);
    if (layout.bitCount == 24 && rowBytes == static_cast<std::size_t>(layout.width) * 3) {
        return file.ReadAt(layout.pixelOffset, pixels, layout.pixelSize);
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
    std::uint64_t offset = layout.pixelOffset;
    for (std::uint32_t row = 0; row < height; row += chunkRows) {
        const std::uint32_t rows = height - row < chunkRows ? height - row : chunkRows;
        const CarrierError read = file.ReadAt(offset, staging.get(), rowBytes * rows);
        if (read != CarrierError::None) {
            return read;
        }
        offset += static_cast<std::uint64_t>(rowBytes) * rows;
        ConvertBmpRows(layout, palette, staging.get(), row, rows, pixels);
        KeepBmpRowExtras(layout, staging.get(), rows, cover);
    }
    return CarrierError::None;
}

// Both readers: the headers first, then the buffer, then the rows from
// wherever they are (`readRows(layout, palette, pixels, cover)`), and what a
// save as BMP keeps of the file (`readBytes(offset, out, count)`).
template <typename ReadRowsFn, typename ReadBytesFn>
CarrierError Decode(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize, BmpImage& image,
                    bool keepCover, ReadRowsFn readRows, ReadBytesFn readBytes)
{
    BmpLayout layout;
    const CarrierError parsed = ParseBmpLayout(head, headSize, fileSize, layout);
    if (parsed != CarrierError::None) {
        return parsed;
    }
    BmpCoverFile cover;
    bool kept = false;
    if (keepCover) {
        const CarrierError planned = PlanBmpCover(layout, fileSize, cover, kept);
        if (planned != CarrierError::None) {
            return planned;
        }
    }
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[layout.pixelSize]);
    if (!pixels) {
        return CarrierError::OutOfMemory;
    }
    BmpPalette palette;
    ReadBmpPalette(head, layout, palette);
    CarrierError read = readRows(layout, palette, pixels.get(), cover);
    if (read == CarrierError::None && kept) {
        const std::uint64_t rowsEnd =
            layout.pixelOffset + layout.sourceRowBytes * static_cast<std::uint64_t>(layout.height);
        read = readBytes(0, cover.head.data(), cover.head.size());
        if (read == CarrierError::None) {
            read = readBytes(rowsEnd, cover.tail.data(), cover.tail.size());
        }
        if (read == CarrierError::None) {
            read = readBytes(0, cover.whole.data(), cover.whole.size());
        }
    }
    if (read != CarrierError::None) {
        return read;
    }
    Commit(layout, std::move(pixels), cover, image);
    return CarrierError::None;
}

} // namespace

CarrierError ReadBmp(const std::uint8_t* data, std::size_t size, BmpImage& image, bool keepCover)
{
    if (data == nullptr) {
        return CarrierError::NotBmp;
    }
    return Decode(
        data, size, size, image, keepCover,
        [data](const BmpLayout& layout, const BmpPalette& palette, std::uint8_t* pixels, BmpCoverFile& cover) {
            const auto rows = static_cast<std::uint32_t>(layout.height);
            ConvertBmpRows(layout, palette, data + layout.pixelOffset, 0, rows, pixels);
            KeepBmpRowExtras(layout, data + layout.pixelOffset, rows, cover);
            return CarrierError::None;
        },
        [data](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
            if (count > 0) {
                std::memcpy(out, data + offset, count);
            }
            return CarrierError::None;
        });
}

CarrierError ReadBmpFile(CInputFile& file, BmpImage& image)
{
    if (!file.IsOpen() || !file.IsRegular()) {
        return CarrierError::NotRegularFile;
    }
    const std::uint64_t fileSize = file.Size();
    // Only the headers and colour table first: a huge or bogus file is judged
    // before its rows are read.
    std::uint8_t head[kBmpMaxHeadBytes];
    const std::size_t headSize = fileSize < kBmpMaxHeadBytes ? static_cast<std::size_t>(fileSize) : kBmpMaxHeadBytes;
    const CarrierError headRead = file.ReadAt(0, head, headSize);
    if (headRead != CarrierError::None) {
        return headRead;
    }
    return Decode(
        head, headSize, fileSize, image, true,
        [&file](const BmpLayout& layout, const BmpPalette& palette, std::uint8_t* pixels, BmpCoverFile& cover) {
            return ReadRows(file, layout, palette, pixels, cover);
        },
        [&file](std::uint64_t offset, std::uint8_t* out, std::size_t count) {
            return count > 0 ? file.ReadAt(offset, out, count) : CarrierError::None;
        });
}

CarrierError ReadBmpFile(const std::string& path, BmpImage& image)
{
    CInputFile file;
    const CarrierError opened = file.OpenRegular(path);
    if (opened != CarrierError::None) {
        return opened;
    }
    return ReadBmpFile(file, image);
}

} // namespace quillmere
