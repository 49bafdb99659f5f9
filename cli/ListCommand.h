#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli list CARRIER [--json]: the items the password unlocks,
// with directory index, title, date, kind and content length.
int RunListCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
