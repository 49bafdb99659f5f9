#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/jpeg/JpegOrientation.h"
#include "carrier/picture/jpeg/JpegPicture.h"
#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

// Reads a whole JPEG file held in memory as its quantised coefficients,
// without decoding a pixel. Accepted: baseline and progressive Huffman
// coding, 8 bits, greyscale or YCbCr with the chroma at full resolution
// under a luma of 1, 2 or 4 blocks across and 1 or 2 down. The size is
// judged from the header and the file's length before the coefficients are
// allocated; a file that cannot be read whole (damaged entropy data, cut
// short, scans beyond the limit) is refused, and so is one whose coefficients
// a re-save would not give back (CoefficientsWritable). On failure `picture`
// is untouched.
[[nodiscard]] CarrierError ReadJpeg(const std::uint8_t* data, std::size_t size, JpegPicture& picture,
                                    const JpegLimits& limits = JpegLimits{});

// A regular file's bytes, whole, for ReadJpeg: a file over
// JPEG_MAX_FILE_BYTES is TooLarge before anything is allocated.
[[nodiscard]] CarrierError ReadJpegFileBytes(CInputFile& file, std::vector<std::uint8_t>& bytes);

// The pixels of the JPEG `picture` was read from (the same bytes), decoded
// with the library's defaults (accurate integer IDCT, fancy upsampling),
// then turned upright by the picture's Exif orientation (TaggedOrientation;
// as stored without one), in the carrier buffer's layout: rows bottom row
// first, blue, green, red. Their size is JpegPixelOrientation's upright one.
[[nodiscard]] CarrierError DecodeJpegPixels(const std::uint8_t* data, std::size_t size, const JpegPicture& picture,
                                            std::unique_ptr<std::uint8_t[]>& pixels,
                                            const JpegLimits& limits = JpegLimits{});

// The turn DecodeJpegPixels gives `picture`'s pixels, set for its size.
[[nodiscard]] CJpegOrientation JpegPixelOrientation(const JpegPicture& picture);

} // namespace quillmere
