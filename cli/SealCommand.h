#pragma once

#include "cli/CliApp.h"

namespace quillmere {

// quillmere-cli seal CARRIER --item N -o OUT: replaces an unlocked
// classic item by a sealed one (same title, date, content, and password unless
// --new-password-file gives another) and saves the carrier as OUT.
int RunSealCommand(const std::vector<std::string>& args, CliStreams& io);

} // namespace quillmere
