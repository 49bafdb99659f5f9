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

struct CliRunOptions
{
    std::string workingDir;  // empty: the test's own
    bool newSession = false; // run in a session of its own, without a controlling terminal
};

// Runs the built quillmere-cli with `args`, feeding `input` to its standard
// input, with `env` added to (or replacing in) the environment. The tool's
// password variable is never inherited from the test's environment: only `env`
// sets it.
[[nodiscard]] CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               const CliRunOptions& options = {});

} // namespace quillmere::test
