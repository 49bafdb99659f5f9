#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli remove CARRIER --item N -o OUT: removes an unlocked
// item and saves the carrier as OUT (which may be CARRIER itself).
int RunRemoveCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
