#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli info CARRIER [--json]: the picture's format, size and depth, the
// capacity of its item area and how much of it the items found use.
int RunInfoCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
