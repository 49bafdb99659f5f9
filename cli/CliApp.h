#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillmere {

// Exit statuses of quillmere-cli.
constexpr int CLI_EXIT_OK = 0;
constexpr int CLI_EXIT_USAGE = 1;  // bad command line
constexpr int CLI_EXIT_FAILED = 2; // the command could not be carried out

// The streams a command works with (the process's own in main, others in tests).
struct CliStreams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// One subcommand. `args` holds the words after the command name.
struct CliCommand
{
    const char* name;
    const char* usage;   // arguments after the name, e.g. "CARRIER.bmp [--json]"
    const char* summary; // one line for the overview
    int (*run)(const std::vector<std::string>& args, CliStreams& io);
};

// The command dispatcher. Each command lives in its own file and registers
// itself at start-up:
//     const bool kRegistered = CCliApp::Register({"info", "CARRIER.bmp [--json]", "...", &RunInfo});
class CCliApp
{
public:
    static bool Register(const CliCommand& command);
    [[nodiscard]] static int Run(const std::vector<std::string>& args, CliStreams& io);

    static void PrintUsage(std::ostream& out);
    // "quillmere-cli: <message>" and the command's usage on standard error; returns CLI_EXIT_USAGE.
    static int UsageError(CliStreams& io, const std::string& command, const std::string& message);
    // Whether `word` asks for help (-h, --help).
    [[nodiscard]] static bool IsHelp(const std::string& word);
};

} // namespace quillmere
