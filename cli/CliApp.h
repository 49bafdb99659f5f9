#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quillmere {

// Exit statuses of quillmere-cli.
constexpr int CLI_EXIT_OK = 0;
constexpr int CLI_EXIT_USAGE = 1;    // bad command line
constexpr int CLI_EXIT_FAILED = 2;   // the carrier (or the file to hide) cannot be opened or is refused
constexpr int CLI_EXIT_NO_SPACE = 3; // not enough free space in the carrier
constexpr int CLI_EXIT_NO_ITEM = 4;  // no item of that index is unlocked by the password
constexpr int CLI_EXIT_WRITE = 5;    // an output cannot be written
constexpr int CLI_EXIT_DAMAGED = 6;  // the item's content cannot be deciphered or decompressed
constexpr int CLI_EXIT_MEMORY = 7;   // not enough memory

// The streams a command works with (the process's own in main, others in tests).
struct CliStreams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Standard output is a terminal: text from a carrier is shown with its
    // control characters replaced (a pipe or file gets the bytes unchanged).
    bool outIsTerminal = false;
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
    // "quillmere-cli: <message>" on standard error, one line with its control
    // characters replaced (it may hold names from a carrier); returns `status`.
    static int Fail(CliStreams& io, int status, const std::string& message);
    // The command's usage line and its help text on standard output (its --help); returns CLI_EXIT_OK.
    static int PrintCommandUsage(CliStreams& io, const std::string& command);
    // Whether `word` asks for help (-h, --help).
    [[nodiscard]] static bool IsHelp(const std::string& word);
};

} // namespace quillmere
