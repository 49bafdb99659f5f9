#include "carrier/picture/bmp/BmpCover.h"

#include "carrier/picture/bmp/BmpWriter.h"

#include <cstring>
#include <memory>
#include <new>

namespace quillmere {

namespace {

bool Rebuilt(const BmpCoverFile& cover)
{
    return cover.bitCount == 24 || cover.bitCount == 32;
}

// What a stored row has beside its colours: padding, or a fourth byte a pixel.
std::uint64_t ExtraPerRow(const BmpCoverFile& cover, std::uint64_t width)
{
    return cover.bitCount == 32 ? width : cover.rowBytes - width * 3;
}

// A rebuilt cover still fits the picture it was read with.
bool FitsImage(const BmpImage& image, const BmpCoverFile& cover)
{
    if (image.width <= 0 || image.height <= 0) {
        return false;
    }
    const auto width = static_cast<std::uint64_t>(image.width);
    const auto height = static_cast<std::uint64_t>(image.height);
    const std::uint64_t used = cover.bitCount == 32 ? width * 4 : width * 3;
    return cover.rowBytes >= used && cover.rowBytes - used < 4 &&
           cover.extra.size() == ExtraPerRow(cover, width) * height;
}

// Rows gathered per write.
constexpr std::size_t kStagingBytes = std::size_t{1} << 20;

bool WriteAll(std::FILE* file, const std::uint8_t* data, std::size_t count)
{
    return count == 0 || std::fwrite(data, 1, count, file) == count;
}

bool WriteRebuilt(std::FILE* file, const BmpImage& image, const std::uint8_t* pixels, CarrierError* error)
{
    const BmpCoverFile& cover = image.cover;
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    const auto rowBytes = static_cast<std::size_t>(cover.rowBytes);
    const auto extraPerRow = static_cast<std::size_t>(ExtraPerRow(cover, width));
    std::size_t chunkRows = kStagingBytes / rowBytes;
    chunkRows = chunkRows == 0 ? 1 : (chunkRows > height ? height : chunkRows);
    std::unique_ptr<std::uint8_t[]> staging(new (std::nothrow) std::uint8_t[rowBytes * chunkRows]);
    if (!staging) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    if (!WriteAll(file, cover.head.data(), cover.head.size())) {
        return Fail(error, CarrierError::WriteFailed);
    }
    for (std::size_t row = 0; row < height; row += chunkRows) {
        const std::size_t rows = height - row < chunkRows ? height - row : chunkRows;
        for (std::size_t i = 0; i < rows; ++i) {
            const std::uint8_t* from = pixels + (row + i) * width * 3;
            const std::uint8_t* extra = cover.extra.data() + (row + i) * extraPerRow;
            std::uint8_t* to = staging.get() + i * rowBytes;
            if (cover.bitCount == 32) {
                for (std::size_t x = 0; x < width; ++x) {
                    std::memcpy(to + x * 4, from + x * 3, 3);
                    to[x * 4 + 3] = extra[x];
                }
            } else {
                std::memcpy(to, from, width * 3);
                if (extraPerRow != 0) {
                    std::memcpy(to + width * 3, extra, extraPerRow);
                }
            }
        }
        if (!WriteAll(file, staging.get(), rowBytes * rows)) {
            return Fail(error, CarrierError::WriteFailed);
        }
    }
    const bool written = WriteAll(file, cover.tail.data(), cover.tail.size()) && std::fflush(file) == 0;
    return written ? Succeed(error) : Fail(error, CarrierError::WriteFailed);
}

} // namespace

CarrierError PlanBmpCover(const BmpLayout& layout, std::uint64_t fileSize, BmpCoverFile& cover, bool& kept)
{
    cover = BmpCoverFile{};
    kept = false;
    const std::uint64_t rowsEnd =
        layout.pixelOffset + layout.sourceRowBytes * static_cast<std::uint64_t>(layout.height);
    if (layout.pixelOffset > BMP_MAX_KEPT_BYTES || rowsEnd > fileSize || fileSize - rowsEnd > BMP_MAX_KEPT_BYTES) {
        return CarrierError::None;
    }
    cover.bitCount = layout.bitCount;
    cover.rowBytes = layout.sourceRowBytes;
    if (Rebuilt(cover)) {
        const std::uint64_t extra =
            ExtraPerRow(cover, static_cast<std::uint64_t>(layout.width)) * static_cast<std::uint64_t>(layout.height);
        try {
            cover.head.resize(static_cast<std::size_t>(layout.pixelOffset));
            cover.tail.resize(static_cast<std::size_t>(fileSize - rowsEnd));
            cover.extra.reserve(static_cast<std::size_t>(extra));
        } catch (const std::bad_alloc&) {
            cover = BmpCoverFile{};
            return CarrierError::OutOfMemory;
        }
    } else {
        try {
            cover.whole.resize(static_cast<std::size_t>(fileSize));
        } catch (const std::bad_alloc&) {
            cover = BmpCoverFile{};
            return CarrierError::OutOfMemory;
        }
    }
    kept = true;
    return CarrierError::None;
}

void KeepBmpRowExtras(const BmpLayout& layout, const std::uint8_t* rows, std::uint32_t rowCount, BmpCoverFile& cover)
{
    if (!Rebuilt(cover)) {
        return;
    }
    const auto width = static_cast<std::size_t>(layout.width);
    const auto rowBytes = static_cast<std::size_t>(cover.rowBytes);
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        const std::uint8_t* row = rows + std::size_t{r} * rowBytes;
        if (cover.bitCount == 32) {
            for (std::size_t x = 0; x < width; ++x) {
                cover.extra.push_back(row[x * 4 + 3]); // within the reserved room
            }
        } else {
            cover.extra.insert(cover.extra.end(), row + width * 3, row + rowBytes);
        }
    }
}

bool BmpKeepsCover(const BmpImage& image, const std::uint8_t* pixels)
{
    const BmpCoverFile& cover = image.cover;
    if (Rebuilt(cover)) {
        return FitsImage(image, cover);
    }
    if (cover.whole.empty() || pixels == nullptr) {
        return false;
    }
    BmpImage again;
    if (ReadBmp(cover.whole.data(), cover.whole.size(), again, false) != CarrierError::None ||
        again.width != image.width || again.height != image.height || again.pixelSize != image.pixelSize) {
        return false;
    }
    return std::memcmp(again.pixels.get(), pixels, image.pixelSize) == 0;
}

std::uint64_t BmpFileSize(const BmpImage& image)
{
    const BmpCoverFile& cover = image.cover;
    if (Rebuilt(cover) && FitsImage(image, cover)) {
        return cover.head.size() + cover.rowBytes * static_cast<std::uint64_t>(image.height) + cover.tail.size();
    }
    if (!cover.whole.empty()) {
        return 0;
    }
    return Bmp24FileSize(image.width, image.height);
}

bool WriteBmp(std::FILE* file, const BmpImage& image, const std::uint8_t* pixels, CarrierError* error)
{
    if (file == nullptr || pixels == nullptr) {
        return Fail(error, CarrierError::WriteFailed);
    }
    if (!BmpKeepsCover(image, pixels)) {
        return WriteBmp24(file, image, pixels, error);
    }
    if (Rebuilt(image.cover)) {
        return WriteRebuilt(file, image, pixels, error);
    }
    const bool written = WriteAll(file, image.cover.whole.data(), image.cover.whole.size()) && std::fflush(file) == 0;
    return written ? Succeed(error) : Fail(error, CarrierError::WriteFailed);
}

} // namespace quillmere
