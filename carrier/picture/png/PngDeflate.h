#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/png/PngCover.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

// Filters one row (`bytes` long; `previous` the unfiltered row above, zeros
// for the first) with PNG filter type `type` (0 to 4) into `out`. `bpp` is
// the filter's byte distance: bytes per pixel, at least 1.
void FilterPngRow(int type, const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, std::size_t bpp,
                  std::uint8_t* out);

// The filter type the common encoders' adaptive choice takes for a row: the
// one whose filtered bytes, read as signed, have the least sum of absolute
// values; the lower type on a tie. `scratch` holds 5 x `bytes`; the chosen
// row's filtered bytes are left at scratch + type x bytes.
[[nodiscard]] int ChooseAdaptiveFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
                                       std::size_t bpp, std::uint8_t* scratch);

// How `cover`'s image data was made: the filter rule that reproduces its
// rows' filter types and the zlib setting whose output is its stream (each
// candidate of the level class its zlib header names, the likeliest first).
// When none reproduces it, the first candidate of that class, not exact.
// `rowFilters` receives the cover's filter type for each row (top row first;
// empty for an interlaced cover).
[[nodiscard]] CarrierError FindPngDeflateSetting(const PngCover& cover, PngDeflateSetting& setting,
                                                 std::vector<std::uint8_t>& rowFilters);

// Compresses filtered rows into IDAT chunks of `chunkBytes` (the last one
// shorter), handing each whole chunk, header and CRC included, to `emit`.
class CPngIdatWriter
{
public:
    using Emit = bool (*)(void* context, const std::uint8_t* data, std::size_t size);

    CPngIdatWriter(Emit emit, void* context, std::size_t chunkBytes);
    ~CPngIdatWriter();
    CPngIdatWriter(const CPngIdatWriter&) = delete;
    CPngIdatWriter& operator=(const CPngIdatWriter&) = delete;

    [[nodiscard]] CarrierError Start(const PngDeflateSetting& setting);
    // One row: its filter type byte, then the filtered bytes.
    [[nodiscard]] CarrierError Row(std::uint8_t filter, const std::uint8_t* filtered, std::size_t bytes);
    [[nodiscard]] CarrierError Finish();

private:
    CarrierError Deflate(const std::uint8_t* data, std::size_t size, int flush);
    bool EmitChunk(std::size_t length);

    struct State;
    std::unique_ptr<State> m_state;
    Emit m_emit;
    void* m_context;
    std::size_t m_chunkBytes;
};

// Writes one chunk (length, type, data, CRC) through `emit`.
[[nodiscard]] bool EmitPngChunk(CPngIdatWriter::Emit emit, void* context, const char* type, const std::uint8_t* data,
                                std::size_t size);

// Samples a pixel holds in a PNG of this IHDR colour type.
[[nodiscard]] unsigned PngChannels(std::uint8_t colorType);

} // namespace quillmere
