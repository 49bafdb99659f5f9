#pragma once

#include "crypto/SealCosts.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace quillmere {

class CTerminalPrompt;

// Exit statuses of quillmere-cli.
constexpr int CLI_EXIT_OK = 0;
constexpr int CLI_EXIT_USAGE = 1;    // bad command line
constexpr int CLI_EXIT_FAILED = 2;   // the carrier (or the file to hide) cannot be opened or is refused
constexpr int CLI_EXIT_NO_SPACE = 3; // not enough free space in the carrier
constexpr int CLI_EXIT_NO_ITEM = 4;  // no item of that index is unlocked by the password
constexpr int CLI_EXIT_WRITE = 5;    // an output cannot be written
constexpr int CLI_EXIT_DAMAGED = 6;  // the item's content cannot be deciphered or decompressed
constexpr int CLI_EXIT_MEMORY = 7;   // not enough memory

// What a command works with besides its arguments and the files they name:
// the process's own streams, environment and terminal in main, others in
// tests that run the tool in their own process.
struct CliStreams
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Standard output is a terminal: text from a carrier is shown with its
    // control characters replaced (a pipe or file gets the bytes unchanged).
    bool outIsTerminal = false;
    // The value of $QUILLMERE_PASSWORD; null when it is not set.
    const char* passwordVariable = nullptr;
    // Where a password is asked for when no other source gives one; null: there is no terminal.
    CTerminalPrompt* terminal = nullptr;
    // The key-derivation costs of new sealed items: the default, lowered only
    // by tests that run the tool in their own process.
    SealCosts sealCosts = SEAL_DEFAULT_COSTS;
};

// One command: its name, its arguments, what the overview and its --help say
// of it, and the function that runs it with the words after its name.
struct CliCommand
{
    const char* name;
    const char* usage;   // arguments after the name, e.g. "CARRIER [--json]"
    const char* summary; // one line for the overview
    const char* about;   // what COMMAND --help says the command does
    const char* options; // its options, one a line: "  --name VALUE   what it does" (--password-file and --help follow)
    bool password;       // whether it takes a password
    int (*run)(const std::vector<std::string>& args, CliStreams& io);
};

// Every command of the tool, by name (cli/CliCommands.cpp).
[[nodiscard]] const std::vector<CliCommand>& CliCommands();

// The command line: finds the command and runs it.
class CCliApp
{
public:
    // Runs the words after the program's name to their exit status. Nothing
    // is thrown: a failure that escapes a command (memory) is reported on
    // standard error, and output that could not be written fails the run.
    [[nodiscard]] static int Run(const std::vector<std::string>& args, CliStreams& io);

    static void PrintUsage(std::ostream& out);
    // "quillmere-cli: <message>" and the command's usage on standard error; returns CLI_EXIT_USAGE.
    static int UsageError(CliStreams& io, const std::string& command, const std::string& message);
    // "quillmere-cli: <message>" on standard error, one line with its control
    // characters replaced (it may hold names from a carrier); returns `status`.
    static int Fail(CliStreams& io, int status, const std::string& message);
    // "quillmere-cli: warning: <message>" on standard error, replaced as Fail's; the command goes on.
    static void Warn(CliStreams& io, const std::string& message);
    // The command's usage line and its help text on standard output (its --help); returns CLI_EXIT_OK.
    static int PrintCommandUsage(CliStreams& io, const std::string& command);
    // Whether `word` asks for help (-h, --help).
    [[nodiscard]] static bool IsHelp(const std::string& word);

private:
    [[nodiscard]] static int RunCommand(const std::vector<std::string>& args, CliStreams& io);
};

} // namespace quillmere
