#include "tests/carrier/support/BmpFixture.h"

#include <cstdlib>

namespace quillmere::test {

namespace {

// Larger gaps before a header end or pixel offset are left out of the file.
constexpr std::size_t kMaxGap = 1 << 16;

void Append16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void Set32(Bytes& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::size_t StoredRowBytes(std::int32_t width, std::uint16_t bitCount)
{
    const std::size_t bits = static_cast<std::size_t>(std::llabs(width)) * bitCount;
    return (bits + 31) / 32 * 4;
}

Bytes BuildBmp(const BmpParams& params)
{
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    Append32(out, 0); // file size, patched below
    Append32(out, 0);
    Append32(out, 0); // pixel offset, patched below

    const std::size_t infoStart = out.size();
    Append32(out, params.headerSize);
    if (params.headerSize == 12) {
        Append16(out, static_cast<std::uint32_t>(params.width));
        Append16(out, static_cast<std::uint32_t>(params.height));
        Append16(out, params.planes);
        Append16(out, params.bitCount);
    } else {
        Append32(out, static_cast<std::uint32_t>(params.width));
        Append32(out, static_cast<std::uint32_t>(params.height));
        Append16(out, params.planes);
        Append16(out, params.bitCount);
        Append32(out, params.compression);
        const std::size_t rows = static_cast<std::size_t>(std::llabs(params.height));
        Append32(out, static_cast<std::uint32_t>(StoredRowBytes(params.width, params.bitCount) * rows));
        Append32(out, static_cast<std::uint32_t>(params.xPelsPerMeter));
        Append32(out, static_cast<std::uint32_t>(params.yPelsPerMeter));
        Append32(out, params.colorsUsed);
        Append32(out, params.colorsImportant);
        const bool masksFollow = params.headerSize == 40 && params.compression == 3;
        if (params.headerSize >= 52 || masksFollow) {
            Append32(out, params.redMask);
            Append32(out, params.greenMask);
            Append32(out, params.blueMask);
        }
    }
    // Pad to the declared header size. An absurd size (smaller than the
    // fields written, or far past them) is only written into the field.
    const std::size_t headerEnd = infoStart + params.headerSize;
    if (out.size() < headerEnd && headerEnd - out.size() <= kMaxGap) {
        out.resize(headerEnd, 0);
    }

    for (std::uint32_t colour : params.palette) {
        out.push_back(static_cast<std::uint8_t>(colour));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(static_cast<std::uint8_t>(colour >> 16));
        if (params.headerSize != 12) {
            out.push_back(0);
        }
    }

    const std::uint32_t offset = params.pixelOffset.value_or(static_cast<std::uint32_t>(out.size()));
    if (out.size() < offset && offset - out.size() <= kMaxGap) {
        out.resize(offset, 0);
    }
    Set32(out, 10, offset);
    if (params.pixelData.empty()) {
        const std::size_t rows = static_cast<std::size_t>(std::llabs(params.height));
        out.resize(out.size() + StoredRowBytes(params.width, params.bitCount) * rows, 0);
    } else {
        out.insert(out.end(), params.pixelData.begin(), params.pixelData.end());
    }
    Set32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

Bytes PatternPixels(std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t state = seed * 2654435761U + 12345U;
    for (auto& byte : pixels) {
        state = state * 1664525U + 1013904223U;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return pixels;
}

Bytes BuildBmp24(std::int32_t width, std::int32_t height, const Bytes& pixels)
{
    BmpParams params;
    params.width = width;
    params.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t stored = StoredRowBytes(width, 24);
    params.pixelData.assign(stored * static_cast<std::size_t>(height), 0);
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        for (std::size_t i = 0; i < rowBytes; ++i) {
            params.pixelData[row * stored + i] = pixels[row * rowBytes + i];
        }
    }
    return BuildBmp(params);
}

std::uint32_t ReadLe32(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | (static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8) |
           (static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24);
}

std::uint16_t ReadLe16(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

} // namespace quillmere::test
