#pragma once

// Small helpers shared by the item tests: carriers made from generated
// pictures, and direct access to hidden bytes that does not go through the
// carrier's own embedding code.

#include "carrier/Carrier.h"
#include "tests/carrier/support/BmpFixture.h"
#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillmere::test {

inline std::uint8_t HiddenByteAt(const std::uint8_t* buffer, std::size_t offset)
{
    return static_cast<std::uint8_t>((buffer[offset] & 3) | (buffer[offset + 1] & 3) << 2 |
                                     (buffer[offset + 2] & 3) << 4 | (buffer[offset + 3] & 3) << 6);
}

inline void SetHiddenByte(std::uint8_t* buffer, std::size_t offset, std::uint8_t value)
{
    for (std::size_t k = 0; k < 4; ++k) {
        buffer[offset + k] = static_cast<std::uint8_t>((buffer[offset + k] & 0xFC) | ((value >> (2 * k)) & 3));
    }
}

inline std::uint32_t HiddenIntAt(const std::uint8_t* buffer, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(HiddenByteAt(buffer, offset + 4 * i)) << (8 * i);
    }
    return value;
}

inline void SetHiddenInt(std::uint8_t* buffer, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        SetHiddenByte(buffer, offset + 4 * i, static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// `count` hidden bytes starting at buffer offset `offset`.
inline Bytes HiddenBytesAt(const std::uint8_t* buffer, std::size_t offset, std::size_t count)
{
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = HiddenByteAt(buffer, offset + 4 * i);
    }
    return out;
}

inline Bytes RandomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

inline std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline Bytes AsBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// zlib's one-call compression at level 9: the stream a stored part must equal.
inline Bytes Zlib9(const Bytes& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes out(length);
    EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    out.resize(length);
    return out;
}

// Writes a width x height 24-bit picture into `dir` and loads it.
inline void LoadFreshCarrier(CCarrier& carrier, const TempDir& dir, std::int32_t width, std::int32_t height,
                             std::uint32_t seed = 7)
{
    const std::string path = dir.Write("fresh-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp",
                                       BuildBmp24(width, height, PatternPixels(width, height, seed)));
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
}

// Saves the carrier to `name` in `dir` and loads that file again: every item locked.
inline void SaveAndReload(CCarrier& carrier, const TempDir& dir, const std::string& name = "saved.bmp")
{
    const std::string path = dir.File(name);
    CarrierError error = CarrierError::None;
    ASSERT_TRUE(carrier.SaveBitmapFile(path, &error)) << CarrierErrorText(error);
    ASSERT_TRUE(carrier.LoadBitmapFile(path, &error)) << CarrierErrorText(error);
}

// Copy of the buffer, to compare before and after an operation.
// Empty while a JPEG's pixels are not decoded.
inline Bytes BufferCopy(const CCarrier& carrier)
{
    if (carrier.Buffer() == nullptr) {
        return {};
    }
    return Bytes(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
}

// True when no buffer byte's upper six bits differ from `before`.
inline bool UpperBitsEqual(const Bytes& before, const CCarrier& carrier)
{
    if (before.size() != carrier.BufferSize()) {
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if ((before[i] & 0xFC) != (carrier.Buffer()[i] & 0xFC)) {
            return false;
        }
    }
    return true;
}

inline Bytes ReadContent(CCarrier& carrier, std::uint32_t index)
{
    Bytes content;
    CarrierError error = CarrierError::None;
    EXPECT_TRUE(carrier.ReadItemContent(index, content, &error)) << CarrierErrorText(error);
    return content;
}

} // namespace quillmere::test
