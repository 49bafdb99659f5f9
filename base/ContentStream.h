#pragma once
// Room base: what every room of the engine speaks: error codes and content streams.

#include "base/CarrierError.h"

#include <cstddef>
#include <cstdint>

namespace quillmere {

// Where the content of an item being hidden comes from, piece by piece, so
// that no input has to be held whole before it is known to fit.
class CContentSource
{
public:
    virtual ~CContentSource() = default;
    // Up to `capacity` bytes into `out`; `got` 0 marks the end. Any error ends the reading.
    [[nodiscard]] virtual CarrierError Read(std::uint8_t* out, std::size_t capacity, std::size_t& got) = 0;
    // The whole length when it is known before reading (a regular file, bytes in memory); -1 otherwise.
    [[nodiscard]] virtual std::int64_t KnownLength() const { return -1; }
};

// Where the content of an item read back goes, piece by piece, so that
// extracting needs bounded memory whatever length the item declares.
class CContentSink
{
public:
    virtual ~CContentSink() = default;
    // False when the bytes cannot be taken (the reading then stops as WriteFailed).
    [[nodiscard]] virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
};

} // namespace quillmere
