#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include "carrier/picture/jpeg/JpegPicture.h"

namespace quillmere {

// The quality (1 to 100) on the common scale whose scaled standard
// luminance table comes closest to the first component's table; 0 when that
// table is missing. An estimate: encoders with tables of their own land on
// the nearest quality, not on a setting they had.
[[nodiscard]] int EstimateJpegQuality(const JpegPicture& picture);

} // namespace quillmere
