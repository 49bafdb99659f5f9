#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli extract CARRIER --item N [-o PATH] [--force]: writes an
// unlocked item's content out: a message's text to standard output, a file
// under its stored name in the current folder, either to PATH with -o.
int RunExtractCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
