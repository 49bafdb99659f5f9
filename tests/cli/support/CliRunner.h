#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmere::test {

struct CliResult
{
    int exitCode = -1; // the exit status, or -1 if the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the built quillmere-cli with `args`, feeding `input` to its standard
// input, with `env` added to (or replacing in) the environment.
[[nodiscard]] CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                               const std::vector<std::pair<std::string, std::string>>& env = {});

} // namespace quillmere::test
