#pragma once

#include "carrier/ItemHeader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

// How hiding stores an item's title and content. The hide path and the fit
// queries both decide through these, so a query never disagrees with an add.

// Sets the title's flag and lengths in `header`. The title's stored bytes
// (compressed when that saves enough, else plain) go to `titleStored`, zero
// padded to a whole cipher block.
void PlanTitle(std::string_view title, ItemHeader& header, std::vector<std::uint8_t>& titleStored);

// Sets the content's flag and lengths in `header` for `length` bytes at
// `content`. When compression saves enough, the compressed bytes go to
// `compressed` (zero padded to a whole cipher block); otherwise it is emptied
// and the content is stored plain.
void PlanContent(const std::uint8_t* content, std::size_t length, ItemHeader& header,
                 std::vector<std::uint8_t>& compressed);

// The fewest bytes a zlib stream that inflates to `length` bytes can have
// (MaxInflatedLength turned round): a lower bound for any compression trial.
[[nodiscard]] constexpr std::uint64_t LeastCompressedLength(std::uint64_t length)
{
    return length > 1024 ? (length - 1024 + 1031) / 1032 : 0;
}

} // namespace quillmere
