#include "tests/carrier/support/PngFixture.h"

#include <zlib.h>

#include <cstring>

namespace quillmere::test {

namespace {

void PutBe32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

std::uint32_t ReadBe32(const Bytes& bytes, std::size_t offset)
{
    return (static_cast<std::uint32_t>(bytes.at(offset)) << 24) |
           (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 8) | bytes.at(offset + 3);
}

Bytes PngChunk(const std::string& type, const Bytes& data)
{
    Bytes out;
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + 4, static_cast<uInt>(out.size() - 4));
    PutBe32(out, static_cast<std::uint32_t>(crc));
    return out;
}

Bytes PngFile(const std::vector<Bytes>& chunks)
{
    Bytes out(kSignature, kSignature + 8);
    for (const Bytes& chunk : chunks) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
               std::uint8_t interlace)
{
    Bytes out;
    PutBe32(out, width);
    PutBe32(out, height);
    out.push_back(depth);
    out.push_back(colorType);
    out.push_back(0);
    out.push_back(0);
    out.push_back(interlace);
    return out;
}

Bytes ZlibCompress(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

Bytes SimpleRgbPng(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
    Bytes raw;
    raw.reserve((std::size_t{width} * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (std::uint32_t x = 0; x < width * 3; ++x) {
            seed = seed * 1664525U + 1013904223U;
            raw.push_back(static_cast<std::uint8_t>(seed >> 24));
        }
    }
    const std::string text("Comment\0made by a test", 22); // keyword, zero byte, text
    return PngFile({PngChunk("IHDR", IhdrData(width, height)), PngChunk("tEXt", Bytes(text.begin(), text.end())),
                    PngChunk("IDAT", ZlibCompress(raw)), PngChunk("IEND", {})});
}

std::vector<std::pair<std::string, Bytes>> ListPngChunks(const Bytes& png)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) {
        return {};
    }
    std::size_t offset = 8;
    while (offset < png.size()) {
        if (png.size() - offset < 12) {
            return {};
        }
        const std::size_t length = ReadBe32(png, offset);
        if (png.size() - offset - 12 < length) {
            return {};
        }
        const auto* data = png.data() + offset + 8;
        chunks.emplace_back(std::string(png.begin() + static_cast<std::ptrdiff_t>(offset) + 4,
                                        png.begin() + static_cast<std::ptrdiff_t>(offset) + 8),
                            Bytes(data, data + length));
        offset += 12 + length;
    }
    return chunks;
}

std::size_t FindPngChunk(const Bytes& png, const std::string& type)
{
    std::size_t offset = 8;
    while (offset + 12 <= png.size()) {
        if (std::memcmp(png.data() + offset + 4, type.data(), 4) == 0) {
            return offset;
        }
        offset += 12 + static_cast<std::size_t>(ReadBe32(png, offset));
    }
    return 0;
}

} // namespace quillmere::test
