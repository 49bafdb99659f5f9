#pragma once
// Room carrier/picture: format sniffing, size limits, the carrier picture, the BMP, PNG and JPEG codecs.

#include <cstdint>

namespace quillmere {

// The size rules of every carrier picture, whatever its file format: each
// side at least MIN_PICTURE_SIDE pixels (smaller pictures hold almost
// nothing), at most MAX_PICTURE_PIXELS pixels in all (16384 x 16384, a
// 768 MiB pixel buffer). Both are judged from a file's header, before the
// buffer is allocated.
constexpr std::uint32_t MIN_PICTURE_SIDE = 16;
constexpr std::uint64_t MAX_PICTURE_PIXELS = std::uint64_t{1} << 28;

} // namespace quillmere
