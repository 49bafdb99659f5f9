#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "carrier/picture/PictureLimits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quillmere {

// Memory the JPEG reader may spend on the markers it keeps (APPn and COM:
// Exif, profiles, comments), all of them together; more is refused with
// JpegMetadataTooLarge. Real metadata stays far below.
constexpr std::size_t JPEG_MAX_METADATA_BYTES = std::size_t{16} << 20;
// Scans a progressive file may have. Encoders write about ten; a file with
// thousands makes the decoder walk every coefficient thousands of times.
constexpr std::uint32_t JPEG_MAX_SCANS = 500;
// Scans within that limit may still make the decoder go over every block
// hundreds of times, each pass nearly free in bytes. What encoders write goes
// over the picture's blocks about five times; past this many, the file is
// refused before its coefficients are decoded (JpegScanWorkTooLarge). A small
// picture may take more passes: its work stays trivial.
constexpr std::uint64_t JPEG_MAX_SCAN_PASSES = 32;
constexpr std::uint64_t JPEG_MIN_SCAN_WORK_BLOCKS = std::uint64_t{1} << 20;
// APPn and COM markers a file may have: each costs a record and a call
// however small it is. Real files have a few, and a large profile or XMP
// block a few hundred chunks.
constexpr std::size_t JPEG_MAX_MARKERS = 1024;
// The largest JPEG file read, judged before it is read into memory: far more
// than the largest picture's coefficients need at the best quality.
constexpr std::uint64_t JPEG_MAX_FILE_BYTES = std::uint64_t{1} << 30;

enum class JpegColor : std::uint8_t
{
    Gray,
    YCbCr,
};

// Where a read picture's coefficients live: the library's own arrays, kept
// as the read left them rather than copied (JpegLib.cpp).
struct JpegStorage;
struct JpegFileLayout;
struct JpegStorageRelease
{
    void operator()(JpegStorage* storage) const noexcept;
};

// One colour component's quantised DCT coefficients: widthInBlocks x
// heightInBlocks blocks of 8 x 8, each block's 64 values in natural
// (row-major) order, as the file's quantisation left them. A row of blocks
// starts at rows[row] (a row may hold a few blocks more, past the edge).
struct JpegComponent
{
    std::uint8_t id = 0;
    std::uint8_t hSampling = 1;
    std::uint8_t vSampling = 1;
    std::uint8_t quantTable = 0; // index into JpegPicture::quantTables
    std::uint32_t widthInBlocks = 0;
    std::uint32_t heightInBlocks = 0;
    std::vector<std::int16_t*> rows;

    [[nodiscard]] std::int16_t* Block(std::uint32_t row, std::uint32_t column)
    {
        return rows[row] + std::size_t{column} * 64;
    }
    [[nodiscard]] const std::int16_t* Block(std::uint32_t row, std::uint32_t column) const
    {
        return rows[row] + std::size_t{column} * 64;
    }
    // The same size and every coefficient the same.
    [[nodiscard]] bool SameCoefficients(const JpegComponent& other) const
    {
        if (widthInBlocks != other.widthInBlocks || heightInBlocks != other.heightInBlocks ||
            rows.size() != heightInBlocks || other.rows.size() != heightInBlocks) {
            return false;
        }
        const std::size_t rowBytes = std::size_t{widthInBlocks} * 64 * sizeof(std::int16_t);
        for (std::uint32_t row = 0; row < heightInBlocks; ++row) {
            if (std::memcmp(rows[row], other.rows[row], rowBytes) != 0) {
                return false;
            }
        }
        return true;
    }
};

// One scan of a progressive file, as it was coded: written back in the same
// order so that a re-saved file loads the same way.
struct JpegScan
{
    std::uint8_t componentCount = 0;
    std::array<std::uint8_t, 4> components{}; // indices into JpegPicture::components
    std::uint8_t ss = 0, se = 63, ah = 0, al = 0;
};

// An APPn or COM marker's payload as stored (after its length field).
struct JpegMarker
{
    std::uint8_t code = 0; // 0xE0 to 0xEF, or 0xFE
    std::vector<std::uint8_t> data;
};

// A JPEG picture as its coefficients: everything writing it back needs to
// give a file of the same coefficients, quantisation and sampling.
struct JpegPicture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    JpegColor color = JpegColor::YCbCr;
    bool progressive = false;
    std::uint16_t restartInterval = 0; // in MCUs; 0 for none
    // Quantisation tables in natural order; a component names one by index.
    std::array<std::array<std::uint16_t, 64>, 4> quantTables{};
    std::array<bool, 4> quantTablePresent{};
    std::vector<JpegComponent> components;
    std::vector<JpegScan> scans; // as read; only progressive files' are written back
    // JFIF density, when the file had a JFIF header.
    bool jfif = false;
    std::uint8_t densityUnit = 0;
    std::uint16_t xDensity = 1;
    std::uint16_t yDensity = 1;
    std::vector<JpegMarker> markers; // APPn (but the JFIF header) and COM, in file order
    // The file read, but its coded data: what a save writes the new data
    // into (JpegFileLayout.h). Null for a picture not read from a file.
    std::shared_ptr<const JpegFileLayout> file;
    std::unique_ptr<JpegStorage, JpegStorageRelease> storage; // what the components' rows point into
};

// What the reader accepts. A carrier always uses the defaults; tests lower
// the limits to meet them with small files. Maximums above the defaults are
// taken as the defaults.
struct JpegLimits
{
    std::uint32_t minSide = MIN_PICTURE_SIDE;
    std::uint64_t maxPixels = MAX_PICTURE_PIXELS;
    std::uint32_t maxScans = JPEG_MAX_SCANS;
    std::size_t maxMetadataBytes = JPEG_MAX_METADATA_BYTES;
};

} // namespace quillmere
