#pragma once

#include <iosfwd>

namespace quillmere {

// The desktop program's own command-line options, answered before the
// application object exists so that they need no display: --help and
// --version print to `out`, set `status` and return true; anything else
// (Qt's options included) is left to the application.
[[nodiscard]] bool HandleStartupOptions(int argc, const char* const* argv, std::ostream& out, int& status);

} // namespace quillmere
