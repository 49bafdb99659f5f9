#pragma once

#include "cli/Password.h"

namespace quillmere {

// Asks for a password on the controlling terminal (/dev/tty) with echo
// switched off. The terminal's settings are put back on every path: after
// the answer, on an error, and when a signal ends or stops the process while
// it waits.
class CTerminalPrompt
{
public:
    CTerminalPrompt() = default;
    ~CTerminalPrompt();
    CTerminalPrompt(const CTerminalPrompt&) = delete;
    CTerminalPrompt& operator=(const CTerminalPrompt&) = delete;

    // False when the process has no terminal to ask on.
    [[nodiscard]] bool Open();
    // Shows `prompt` and reads one line without echo into `password`. False
    // when the terminal cannot be read or its echo cannot be switched off.
    [[nodiscard]] bool Ask(const char* prompt, CPassword& password);

private:
    int m_fd = -1;
};

} // namespace quillmere
