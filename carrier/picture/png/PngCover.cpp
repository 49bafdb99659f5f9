// The chunk walk behind PngCover. The reader has already checked every CRC
// and the chunk order; this walk only records what it finds and gives up on
// anything it does not expect, which leaves the picture to be saved anew.
#include "carrier/picture/png/PngCover.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace quillmere {

namespace {

constexpr std::size_t kSignatureBytes = 8;

std::uint32_t BigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool IsType(const PngChunk& chunk, const char* type)
{
    return std::memcmp(chunk.type.data(), type, 4) == 0;
}

// Walks the chunks through `read(offset, out, length)`, which fails past the end.
template <typename ReadFn> bool WalkChunks(std::uint64_t size, std::size_t maxKeptBytes, ReadFn read, PngCover& cover)
{
    std::uint64_t offset = kSignatureBytes;
    std::size_t kept = 0;
    enum class Stage
    {
        Header,
        Before,
        Data,
        After,
    } stage = Stage::Header;
    for (;;) {
        std::uint8_t head[8];
        if (size - offset < 12 || !read(offset, head, 8)) {
            return false;
        }
        const std::uint32_t length = BigEndian32(head);
        if (length > 0x7FFFFFFFU || size - offset - 12 < length) {
            return false;
        }
        PngChunk chunk;
        std::memcpy(chunk.type.data(), head + 4, 4);
        const bool idat = IsType(chunk, "IDAT");
        const bool iend = IsType(chunk, "IEND");
        std::uint8_t crc[4];
        if (!read(offset + 8 + length, crc, 4)) {
            return false;
        }
        chunk.crc = BigEndian32(crc);
        if (idat) {
            if (stage == Stage::After || stage == Stage::Header) {
                return false; // split image data: not a layout a save can copy
            }
            stage = Stage::Data;
            const std::size_t at = cover.stream.size();
            try {
                cover.stream.resize(at + length);
                cover.idatSizes.push_back(length);
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (length > 0 && !read(offset + 8, cover.stream.data() + at, length)) {
                return false;
            }
        } else if (!iend) {
            if (length > maxKeptBytes - kept) {
                return false;
            }
            kept += length;
            try {
                chunk.data.resize(length);
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (length > 0 && !read(offset + 8, chunk.data.data(), length)) {
                return false;
            }
            if (stage == Stage::Header) {
                if (!IsType(chunk, "IHDR") || length != 13) {
                    return false;
                }
                cover.header = std::move(chunk);
                stage = Stage::Before;
            } else {
                if (stage == Stage::Data) {
                    stage = Stage::After;
                }
                try {
                    (stage == Stage::Before ? cover.before : cover.after).push_back(std::move(chunk));
                } catch (const std::bad_alloc&) {
                    return false;
                }
            }
        }
        offset += std::uint64_t{12} + length;
        if (iend) {
            return stage == Stage::Data || stage == Stage::After;
        }
    }
}

} // namespace

std::uint32_t PngCover::Width() const
{
    return header.data.size() == 13 ? BigEndian32(header.data.data()) : 0;
}

std::uint32_t PngCover::Height() const
{
    return header.data.size() == 13 ? BigEndian32(header.data.data() + 4) : 0;
}

std::uint8_t PngCover::BitDepth() const
{
    return header.data.size() == 13 ? header.data[8] : 0;
}

std::uint8_t PngCover::ColorType() const
{
    return header.data.size() == 13 ? header.data[9] : 0;
}

bool PngCover::Interlaced() const
{
    return header.data.size() == 13 && header.data[12] != 0;
}

bool ReadPngCover(const std::uint8_t* data, std::size_t size, std::size_t maxKeptBytes, PngCover& cover)
{
    if (data == nullptr || size < kSignatureBytes) {
        return false;
    }
    return WalkChunks(
        size, maxKeptBytes,
        [&](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
            if (offset > size || size - offset < length) {
                return false;
            }
            std::memcpy(out, data + offset, length);
            return true;
        },
        cover);
}

bool ReadPngCoverFile(CInputFile& file, std::size_t maxKeptBytes, PngCover& cover)
{
    const std::uint64_t size = file.Size();
    if (size < kSignatureBytes) {
        return false;
    }
    return WalkChunks(
        size, maxKeptBytes,
        [&](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
            return file.ReadAt(offset, out, length) == CarrierError::None;
        },
        cover);
}

std::uint64_t PngSampleDigest(const std::uint8_t* pixels, std::size_t pixelBytes, const std::uint8_t* alpha,
                              std::size_t alphaBytes, const std::vector<std::uint16_t>& samples16,
                              const std::vector<std::uint16_t>& alpha16)
{
    // Two independent checks over everything: a changed sample that one
    // misses the other finds, short of a deliberate collision, which a save
    // of one's own picture has no reason to make.
    uLong crc = crc32_z(0, nullptr, 0);
    uLong adler = adler32_z(0, nullptr, 0);
    const auto feed = [&](const void* bytes, std::size_t length) {
        if (bytes != nullptr && length > 0) {
            crc = crc32_z(crc, static_cast<const Bytef*>(bytes), length);
            adler = adler32_z(adler, static_cast<const Bytef*>(bytes), length);
        }
        // The lengths too, so that bytes cannot move between the parts.
        const std::uint64_t n = length;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(&n), sizeof n);
    };
    feed(pixels, pixelBytes);
    feed(alpha, alphaBytes);
    feed(samples16.data(), samples16.size() * 2);
    feed(alpha16.data(), alpha16.size() * 2);
    return (std::uint64_t{crc} << 32) | (adler & 0xFFFFFFFFU);
}

} // namespace quillmere
