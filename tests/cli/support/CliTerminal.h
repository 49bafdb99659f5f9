#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmere::test {

struct CliTerminalResult
{
    int exitCode = -1;      // the exit status, or -1 if the program did not exit normally
    int termSignal = 0;     // the signal that ended it, if one did
    std::string out;        // standard output (a pipe)
    std::string err;        // standard error (a pipe)
    std::string screen;     // what the program wrote to (and the terminal echoed on) its terminal
    bool echoAfter = false; // whether the terminal echoes again after the program ended
    bool timedOut = false;
};

// Runs the built quillmere-cli in a session whose controlling terminal is a
// fresh pseudo-terminal with echo on; standard input is empty. Each time the
// program shows a prompt (text ending in ": ") on the terminal the next of
// `answers` is typed, followed by Enter. With `signal` non-zero, that signal is
// sent instead of the first answer. With `outputOnTerminal`, standard output
// is the terminal as well (what it shows is in `screen`, not `out`).
[[nodiscard]] CliTerminalResult RunCliOnTerminal(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& answers, int signal = 0,
                                                 const std::vector<std::pair<std::string, std::string>>& env = {},
                                                 bool outputOnTerminal = false);

} // namespace quillmere::test
