#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include <cstdint>

namespace quillmere {

// The one rule for 16-bit samples (colour and alpha alike): the nearest 8-bit
// value, round(v x 255 / 65535). No value lies halfway, so there are no ties;
// v x 257 comes back as v, 0 stays 0 and 65535 stays 255.
constexpr std::uint8_t ReducePngSample16(std::uint32_t v)
{
    return static_cast<std::uint8_t>((v * 255U + 32767U) / 65535U);
}

// Which pixels of a row one decoded PNG row holds: `count` pixels starting at
// `first`, `step` apart. A whole row is {0, 1, width}; an interlaced pass
// holds every 8th, 4th or 2nd pixel.
struct PngRowSpan
{
    std::uint32_t first = 0;
    std::uint32_t step = 1;
    std::uint32_t count = 0;
};

// The span of Adam7 pass `pass` (0 to 6) in a row `width` pixels wide.
[[nodiscard]] PngRowSpan Adam7RowSpan(int pass, std::uint32_t width);

// Decoded rows (pixel x at x times the pixel's bytes, as the PNG library
// deinterlaces them) into a row of the carrier buffer (`bgr`, width x 3) and,
// where the picture has one, of the alpha plane (`alpha`, width bytes). Only
// the pixels of `span` are written.
void PngRgb8ToBgr(const std::uint8_t* rgb, PngRowSpan span, std::uint8_t* bgr);
void PngRgba8ToBgr(const std::uint8_t* rgba, PngRowSpan span, std::uint8_t* bgr, std::uint8_t* alpha);
// Host-endian 16-bit RGBA; `alpha` may be null when the picture has none.
void PngRgba16ToBgr(const std::uint16_t* rgba, PngRowSpan span, std::uint8_t* bgr, std::uint8_t* alpha);

// A carrier row back into a PNG row of `width` pixels: RGB, or RGBA with the
// alpha plane's row.
void BgrToPngRgb8(const std::uint8_t* bgr, std::uint32_t width, std::uint8_t* rgb);
void BgrToPngRgba8(const std::uint8_t* bgr, const std::uint8_t* alpha, std::uint32_t width, std::uint8_t* rgba);

} // namespace quillmere
