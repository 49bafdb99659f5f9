#pragma once

#include "tests/carrier/support/BmpFixture.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillmere::test {

// PNG files put together chunk by chunk, so that a test can make any file,
// broken ones included, without the code under test.

// One chunk: length, type, data and the CRC over type and data.
[[nodiscard]] Bytes PngChunk(const std::string& type, const Bytes& data);

// The signature followed by the given chunks.
[[nodiscard]] Bytes PngFile(const std::vector<Bytes>& chunks);

// IHDR data: width, height, depth, colour type, compression 0, filter 0, interlace.
[[nodiscard]] Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8,
                             std::uint8_t colorType = 2, std::uint8_t interlace = 0);

// Filtered scan lines (each with its filter byte) compressed as one zlib stream.
[[nodiscard]] Bytes ZlibCompress(const Bytes& raw);

// A complete non-interlaced 8-bit RGB PNG of deterministic pixels, with a
// text chunk before the image data.
[[nodiscard]] Bytes SimpleRgbPng(std::uint32_t width, std::uint32_t height, std::uint32_t seed = 1);

// The chunks of a PNG as (type, data) pairs, checking nothing but bounds;
// empty when the signature or a length is wrong.
[[nodiscard]] std::vector<std::pair<std::string, Bytes>> ListPngChunks(const Bytes& png);

// Offset of the first chunk of `type` (its length field), or 0 if absent.
[[nodiscard]] std::size_t FindPngChunk(const Bytes& png, const std::string& type);

[[nodiscard]] std::uint32_t ReadBe32(const Bytes& bytes, std::size_t offset);

} // namespace quillmere::test
