#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "base/CarrierError.h"
#include "carrier/picture/jpeg/JpegPicture.h"

#include <cstdint>
#include <vector>

namespace quillmere {

// Encodes `picture`'s coefficients as they are (nothing is decoded or
// quantised again). A picture read from a file is written into that file
// (EncodeJpegTwin): every marker segment and whatever followed the image
// kept in place, the coded data in the file's own way; an unchanged picture
// from the usual encoders comes back byte for byte. One the encoder cannot
// follow that way, or not read from a file, gets the library's file: its
// quantisation, sampling, restart interval and scans (JpegScansKept), tables
// optimised, and every APPn and COM marker read. `stripLocation` removes the
// GPS directory from its Exif (StripExifLocation) and nothing else.
[[nodiscard]] CarrierError EncodeJpeg(const JpegPicture& picture, std::vector<std::uint8_t>& out,
                                      bool stripLocation = false);

// Whether EncodeJpeg keeps `picture`'s own scans. A decoder takes some that
// the encoder refuses (a point transform past 10 bits, for one); such a
// picture is written with the library's standard progression instead: the
// same coefficients, but other frequencies carried down to their last bit.
[[nodiscard]] bool JpegScansKept(const JpegPicture& picture);

} // namespace quillmere
