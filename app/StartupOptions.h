#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillmere {

// The desktop program's own command-line options, answered before the
// application object exists so that they need no display: --help and
// --version print to `out`, set `status` and return true; anything else
// (Qt's options included) is left to the application.
[[nodiscard]] bool HandleStartupOptions(int argc, const char* const* argv, std::ostream& out, int& status);

// The picture to open at start from the arguments left after Qt took its own
// (the program's name first): empty when none is named. False, with the
// reason in `error`, when they are more than one picture or an unknown option.
[[nodiscard]] bool StartupPicture(const std::vector<std::string>& arguments, std::string& picture, std::string& error);

} // namespace quillmere
