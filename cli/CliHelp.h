#pragma once

#include <string>

namespace quillmere {

// The text that `quillmere-cli COMMAND --help` prints after the usage line:
// what the command does and each of its options, one option a line in the
// form "  --name VALUE   what it does" (the shell completion's check reads
// that form). Empty for an unknown command.
[[nodiscard]] std::string CommandHelp(const std::string& command);

} // namespace quillmere
