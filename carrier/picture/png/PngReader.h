#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/PictureLimits.h"
#include "carrier/picture/png/PngCover.h"
#include "platform/InputFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// Memory the PNG library may spend on the ancillary chunks it keeps while
// reading (text, profiles, ...), all of them together; more is refused with
// PngMetadataTooLarge. Real profiles and text stay far below.
constexpr std::size_t PNG_MAX_METADATA_BYTES = std::size_t{64} << 20;

// IHDR colour types.
enum class PngColorType : std::uint8_t
{
    Gray = 0,
    Rgb = 2,
    Palette = 3,
    GrayAlpha = 4,
    Rgba = 6,
};

// The chunks describing colour and resolution, kept to be written back. Each
// holds the chunk's values as stored; text, time, Exif and everything else
// is not kept.
struct PngMetadata
{
    struct Chromaticities // cHRM, each value x 100000
    {
        std::uint32_t whiteX = 0, whiteY = 0, redX = 0, redY = 0, greenX = 0, greenY = 0, blueX = 0, blueY = 0;
    };
    struct IccProfile // iCCP, the profile uncompressed
    {
        std::string name;
        std::vector<std::uint8_t> profile;
    };
    struct Physical // pHYs
    {
        std::uint32_t pixelsPerUnitX = 0;
        std::uint32_t pixelsPerUnitY = 0;
        std::uint8_t unit = 0; // 1: the metre, 0: unknown (aspect ratio only)
    };

    std::optional<std::uint8_t> srgbIntent; // sRGB rendering intent
    std::optional<std::uint32_t> gamma;     // gAMA, x 100000
    std::optional<Chromaticities> chromaticities;
    std::optional<IccProfile> iccProfile;
    std::optional<Physical> physical;
};

// A PNG picture as a carrier holds it. `pixels` has exactly the layout of a
// BMP carrier's buffer: rows bottom row first, each width x 3 bytes (blue,
// green, red), no padding. 16-bit samples become 8-bit ones by
// round(v x 255 / 65535). `alpha` (width x height bytes, same row order, 255
// opaque) is there when the file has an alpha channel or a tRNS chunk; colour
// values under any alpha are the file's own, never premultiplied.
struct PngImage
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t fileBitDepth = 0; // of the file as loaded: 1, 2, 4, 8 or 16
    PngColorType fileColorType = PngColorType::Rgb;
    bool fileInterlaced = false;
    std::uint32_t pixelSize = 0; // width x height x 3
    std::unique_ptr<std::uint8_t[]> pixels;
    std::unique_ptr<std::uint8_t[]> alpha; // null without transparency
    PngMetadata metadata;
    // A 16-bit file's own samples, which `pixels` holds reduced: the colour
    // samples in the buffer's layout (rows bottom row first, per pixel blue,
    // green, red, or one sample a pixel for grey and grey+alpha files), empty
    // for other depths. Stealth items change these, the writer writes them back.
    std::vector<std::uint16_t> samples16;
    // The alpha samples of a 16-bit file with an alpha channel, one a pixel in the same order; empty otherwise.
    std::vector<std::uint16_t> alpha16;
    // The file's chunks and image data as stored, for a save that gives the
    // same file back; null when the file's layout could not be kept.
    std::shared_ptr<const PngCover> cover;
};

// What the reader accepts. A carrier always uses the defaults; tests lower
// the minimum to decode the corpus's tiny pictures, and the maximums to meet
// them with small files. Maximums above the defaults are taken as the defaults.
struct PngLimits
{
    std::uint32_t minSide = MIN_PICTURE_SIDE;
    std::uint64_t maxPixels = MAX_PICTURE_PIXELS;
    std::size_t maxMetadataBytes = PNG_MAX_METADATA_BYTES;
};

// Decodes a whole PNG file held in memory. Every valid PNG is read (any
// colour type, bit depth 1 to 16, interlaced or not); gamma and the other
// colour chunks are kept, never applied. The picture's size is judged from
// the header and the file's length before anything is allocated. On failure
// `image` is untouched.
[[nodiscard]] CarrierError ReadPng(const std::uint8_t* data, std::size_t size, PngImage& image,
                                   const PngLimits& limits = PngLimits{});

// The same from an opened regular file, read in pieces as the library asks
// for them (the file is never held whole). A failed read is FileRead.
[[nodiscard]] CarrierError ReadPngFile(CInputFile& file, PngImage& image, const PngLimits& limits = PngLimits{});

} // namespace quillmere
