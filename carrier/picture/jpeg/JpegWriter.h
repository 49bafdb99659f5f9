#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/jpeg/JpegPicture.h"

#include <cstdint>
#include <vector>

namespace quillmere {

// Encodes `picture`'s coefficients as they are (nothing is decoded or
// quantised again): its quantisation tables, sampling, restart interval and,
// for a progressive picture, its scans; Huffman tables optimised. The
// markers follow MarkersToWrite (JpegMetadata.h): the ICC profile and the
// orientation, or every marker read when `keepAllMetadata`.
[[nodiscard]] CarrierError EncodeJpeg(const JpegPicture& picture, bool keepAllMetadata, std::vector<std::uint8_t>& out);

// Whether EncodeJpeg keeps `picture`'s own scans. A decoder takes some that
// the encoder refuses (a point transform past 10 bits, for one); such a
// picture is written with the library's standard progression instead: the
// same coefficients, but other frequencies carried down to their last bit.
[[nodiscard]] bool JpegScansKept(const JpegPicture& picture);

} // namespace quillmere
