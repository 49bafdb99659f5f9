#pragma once

// The parts of a picture file as its format lays them out (JPEG segments and
// scan data, PNG chunks, BMP headers and rows), each with its length and a
// digest, so that tests can say which parts of two files differ: a save that
// should keep a file as it was except for its samples is judged part by part,
// and a failure names the parts instead of a byte offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::test {

struct FilePart
{
    // "SOI", "APP1 Exif", "DQT", "SOS", "scan data", "EOI"; a PNG chunk's
    // type; "file header", "info header", "masks", "colour table", "gap",
    // "samples", "row padding", "pixel data" (compressed BMP); and
    // "trailing" for whatever follows a JPEG's EOI, a PNG's IEND or a BMP's
    // rows.
    std::string name;
    std::size_t offset = 0;
    std::size_t length = 0;         // bytes covered (for BMP samples and padding: their sum over the rows)
    std::uint64_t digest = 0;       // 64-bit FNV-1a of those bytes
    bool imageData = false;         // scan data, IDAT, BMP samples: what a change of the samples changes
    std::size_t restartMarkers = 0; // in scan data: the RSTn markers it holds
};

struct FileStructure
{
    std::vector<FilePart> parts;
    std::string error; // empty when the whole file was laid out; else why the listing stops where it does
};

// The whole file; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);

[[nodiscard]] std::uint64_t Fnv1a64(const std::uint8_t* data, std::size_t size);

// SOI, every marker segment, the entropy-coded data after each SOS as one
// "scan data" part (restart markers, stuffed zeros and fill bytes inside it),
// EOI, then anything after EOI as "trailing" (a second picture, a cut tail).
[[nodiscard]] FileStructure ListJpegSegments(const std::vector<std::uint8_t>& bytes);

// The signature, then every chunk whole (length, type, data, CRC), then
// anything after IEND as "trailing".
[[nodiscard]] FileStructure ListPngChunks(const std::vector<std::uint8_t>& bytes);

// File header, info header, bit-field masks, colour table, the gap before the
// pixels, the rows (uncompressed: samples and row padding as two parts, each
// over every row), then "trailing".
[[nodiscard]] FileStructure ListBmpParts(const std::vector<std::uint8_t>& bytes);

// The listing for the format the first bytes show (BMP for anything else).
[[nodiscard]] FileStructure ListFileStructure(const std::vector<std::uint8_t>& bytes);

// One line per part: offset, length, name, digest; the error last.
[[nodiscard]] std::string PrintStructure(const FileStructure& structure);

struct CompareRules
{
    // Image-data parts match when they stand in the same place, whatever
    // their length and contents.
    bool imageDataMayDiffer = false;
    // Parts of these names match the same way (e.g. "DHT" when the tables
    // are optimised for the new coefficients).
    std::vector<std::string> mayDiffer;
};

// Empty when `a` and `b` have the same parts in the same order, each of the
// same length and digest except where `rules` lets them differ. Otherwise a
// readable list of what differs: parts only in one file, and parts of the
// same name whose length or digest differs, with their index and sizes.
[[nodiscard]] std::string CompareStructure(const FileStructure& a, const FileStructure& b,
                                           const CompareRules& rules = {});

// The lengths of the parts of that name, in order (the IDAT chunks' sizes).
[[nodiscard]] std::vector<std::size_t> PartLengths(const FileStructure& structure, const std::string& name);

} // namespace quillmere::test
