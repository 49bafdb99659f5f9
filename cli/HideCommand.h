#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli hide CARRIER -o OUT (--message SUBJECT [--text TEXT |
// --text-file FILE] | --file PATH): hides a message or a file under a
// password and saves the carrier as OUT (which may be CARRIER itself).
int RunHideCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
