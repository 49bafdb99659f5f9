#pragma once

#include "carrier/ItemHeader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

// How hiding stores an item's title. The hide path and the fit queries both
// decide through it (and the content through CContentBuilder), so a query
// never disagrees with an add.

// Sets the title's flag and lengths in `header`. The title's stored bytes
// (compressed when that saves enough, else plain) go to `titleStored`, zero
// padded to a whole cipher block.
void PlanTitle(std::string_view title, ItemHeader& header, std::vector<std::uint8_t>& titleStored);

} // namespace quillmere
