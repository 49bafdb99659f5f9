#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "platform/InputFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quillmere {

// One chunk of a PNG file as it was stored: a save that keeps it writes these
// bytes again, so text, times and profiles come back exactly.
struct PngChunk
{
    std::array<char, 4> type{};
    std::vector<std::uint8_t> data;
    std::uint32_t crc = 0;
};

// How a PNG writer compressed a picture's rows, as far as a save can copy it.
struct PngDeflateSetting
{
    int level = 6;
    int windowBits = 15;
    int memLevel = 8;
    int strategy = 1; // zlib's Z_FILTERED
    // The per-row filter rule: adaptive as common encoders choose it, one
    // filter type for every row, or the cover's own type for each row.
    enum class Filters : std::uint8_t
    {
        Adaptive,
        Fixed,
        AsCover,
    } filters = Filters::Adaptive;
    std::uint8_t fixedFilter = 0;
    bool exact = false; // reproduces the cover's image data byte for byte
};

// What a PNG file looked like beside its pixels, kept from loading so that a
// save can give the picture back as the same file: its chunks in their order
// around the image data, how that data was cut into IDAT chunks and the
// compressed stream itself (an unchanged picture is written back from it).
struct PngCover
{
    PngChunk header;              // IHDR
    std::vector<PngChunk> before; // between IHDR and the first IDAT (PLTE among them)
    std::vector<PngChunk> after;  // between the last IDAT and IEND
    std::vector<std::uint32_t> idatSizes;
    std::vector<std::uint8_t> stream; // the IDAT chunks' data, joined
    // A digest of the decoded samples as loaded (PngSampleDigest): a save of
    // the same samples writes the cover's file again.
    std::uint64_t sampleDigest = 0;

    // Found at the first save that compresses anew, then kept.
    mutable std::mutex settingLock;
    mutable bool settingKnown = false;
    mutable PngDeflateSetting setting;
    mutable std::vector<std::uint8_t> rowFilters; // the cover's filter type per row, top row first

    [[nodiscard]] std::uint32_t Width() const;
    [[nodiscard]] std::uint32_t Height() const;
    [[nodiscard]] std::uint8_t BitDepth() const;
    [[nodiscard]] std::uint8_t ColorType() const;
    [[nodiscard]] bool Interlaced() const;
};

// The chunk layout of a whole PNG file (already decoded and checked by the
// reader) into `cover`; every chunk but IDAT together may take at most
// `maxKeptBytes`. False when the file is not laid out as expected or the
// chunks are too large to keep: the picture is then saved as a new file.
[[nodiscard]] bool ReadPngCover(const std::uint8_t* data, std::size_t size, std::size_t maxKeptBytes, PngCover& cover);
[[nodiscard]] bool ReadPngCoverFile(CInputFile& file, std::size_t maxKeptBytes, PngCover& cover);

// The digest a save compares against PngCover::sampleDigest: the carrier
// buffer, the alpha plane and the 16-bit samples (each may be empty).
[[nodiscard]] std::uint64_t PngSampleDigest(const std::uint8_t* pixels, std::size_t pixelBytes,
                                            const std::uint8_t* alpha, std::size_t alphaBytes,
                                            const std::vector<std::uint16_t>& samples16,
                                            const std::vector<std::uint16_t>& alpha16);

} // namespace quillmere
