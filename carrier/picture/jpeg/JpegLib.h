#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/jpeg/JpegFileLayout.h"
#include "carrier/picture/jpeg/JpegPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// The only calls into libjpeg. The library reports errors by longjmp, so
// these functions keep every object the library can jump over trivially
// destructible, catch the jump where they called setjmp, and return the
// reason. Every warning the library gives about the coded data (bad Huffman
// codes, data cut short, scans out of order) fails the read: a picture whose
// coefficients are not all there is never loaded.

// Reads the header, judges it against `limits` (before the coefficients are
// allocated), then every scan; fills `picture` (only on success).
[[nodiscard]] CarrierError JpegLibReadCoefficients(const std::uint8_t* data, std::size_t size, const JpegLimits& limits,
                                                   JpegPicture& picture);

// Decodes the pixels with the library's default decompression (accurate
// integer IDCT, fancy upsampling) into `pixels`: width x height x 3 bytes,
// rows bottom row first, each pixel blue, green, red; greyscale as three
// equal values; turned upright by the Exif `orientation` (CJpegOrientation:
// sides swapped for 5 to 8). The file must have the size given (as read
// before).
[[nodiscard]] CarrierError JpegLibDecodePixels(const std::uint8_t* data, std::size_t size, const JpegLimits& limits,
                                               std::uint32_t width, std::uint32_t height, std::uint16_t orientation,
                                               std::uint8_t* pixels);

// How a write codes the coefficients. By default with Huffman tables
// optimised for them, each component on the library's usual tables.
struct JpegEntropyCoding
{
    // The table slots each component's DC and AC coefficients are coded with.
    bool ownSelectors = false;
    std::array<std::uint8_t, 4> dcSlot{};
    std::array<std::uint8_t, 4> acSlot{};
    // The tables given (in the slots named) rather than optimised ones; the
    // write fails when they lack a code the coefficients need. Sequential
    // pictures only: the library optimises every progressive one.
    bool ownTables = false;
    std::array<JpegHuffmanTable, 4> dc;
    std::array<JpegHuffmanTable, 4> ac;
    std::array<bool, 4> dcPresent{};
    std::array<bool, 4> acPresent{};
    // Restart markers every this many rows of MCUs, counted in each scan's own
    // MCUs (so the interval may change from scan to scan) rather than the
    // picture's interval; 0 for the picture's.
    std::uint16_t restartRows = 0;
};

// Encodes `picture`'s coefficients as `coding` says, then the markers given,
// into `out`. A picture of several scans (progressive, or sequential coded
// a component at a time) is written with its own scans (a DC scan added for
// a component that had none) where the encoder takes them, else with the
// library's own.
[[nodiscard]] CarrierError JpegLibWriteCoefficients(const JpegPicture& picture, const std::vector<JpegMarker>& markers,
                                                    std::vector<std::uint8_t>& out, const JpegEntropyCoding& coding);
// The same with the library's optimised tables and the picture's restart interval.
[[nodiscard]] CarrierError JpegLibWriteCoefficients(const JpegPicture& picture, const std::vector<JpegMarker>& markers,
                                                    std::vector<std::uint8_t>& out);

// Whether JpegLibWriteCoefficients writes `picture` with its own scans, so
// that the same coefficients stay carried down to the same bits (what a
// stealth payload's positions depend on). Always for a sequential picture.
[[nodiscard]] bool JpegLibScansWritable(const JpegPicture& picture);

} // namespace quillmere
