#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli convert CARRIER -o OUT: writes the carrier unchanged, items
// and all, in the format OUT's name asks for (PNG or BMP). No password.
int RunConvertCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
