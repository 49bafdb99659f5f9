#include "cli/PasswordSource.h"

#include "base/CarrierError.h"
#include "carrier/items/PasswordRules.h"
#include "platform/InputFile.h"
#include "platform/TerminalPrompt.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>

namespace quillmere {

namespace {

// The first line, without its ending ("\n" or "\r\n"); the rest is left
// unread. Reading stops as soon as the line is too long for a password, so an
// endless input (a device, a huge file without a line break) costs a few bytes.
template <typename NextByte> void ReadFirstLine(NextByte next, CPassword& password)
{
    bool carriageReturn = false;
    for (int c = next(); c != EOF && c != '\n'; c = next()) {
        if (carriageReturn) {
            password.Append('\r');
        }
        carriageReturn = c == '\r';
        if (!carriageReturn) {
            password.Append(static_cast<char>(c));
        }
        if (password.TooLong()) {
            return;
        }
    }
}

// False (reported) when the file cannot be opened or read: exit status 2, as for other inputs.
bool ReadPasswordFile(const std::string& path, CliStreams& io, CPassword& password)
{
    if (path == "-") {
        ReadFirstLine([&io] { return io.in.get(); }, password);
        if (io.in.bad()) {
            password.Clear();
            CCliApp::Fail(io, CLI_EXIT_FAILED, "cannot read the password from standard input");
            return false;
        }
        io.in.clear(); // an end of input after the line is no error for what follows
        return true;
    }
    // Opened once (a FIFO works) and read a byte at a time: nothing beyond the line is taken.
    CInputFile file;
    bool failed = file.OpenStream(path) != CarrierError::None;
    if (!failed) {
        ReadFirstLine(
            [&file, &failed] {
                std::uint8_t byte = 0;
                std::size_t got = 0;
                if (file.Read(&byte, 1, got) != CarrierError::None) {
                    failed = true;
                    return EOF;
                }
                return got == 0 ? EOF : static_cast<int>(byte);
            },
            password);
    }
    if (!failed) {
        return true;
    }
    password.Clear();
    CCliApp::Fail(io, CLI_EXIT_FAILED,
                  "cannot read the password file " + path + ": " + std::strerror(file.LastSystemError()));
    return false;
}

int AskOnTerminal(PasswordUse use, const char* command, CliStreams& io, CPassword& password)
{
    if (io.terminal == nullptr || !io.terminal->Open()) {
        if (use == PasswordUse::NewSealed) {
            return CCliApp::UsageError(io, command,
                                       "no new password given: use --new-password-file FILE (there is no terminal "
                                       "to ask on)");
        }
        return CCliApp::UsageError(io, command,
                                   "no password given: use --password-file FILE or set " +
                                       std::string(CPasswordSource::ENVIRONMENT_VARIABLE) +
                                       " (there is no terminal to ask on)");
    }
    CTerminalPrompt& prompt = *io.terminal;
    if (!prompt.Ask(use == PasswordUse::NewSealed ? "New password: " : "Password: ", password)) {
        return CCliApp::Fail(io, CLI_EXIT_USAGE, "cannot read the password from the terminal");
    }
    if (use != PasswordUse::Unlock) {
        CPassword confirm;
        if (!prompt.Ask("Confirm: ", confirm)) {
            password.Clear();
            return CCliApp::Fail(io, CLI_EXIT_USAGE, "cannot read the password from the terminal");
        }
        // The same order of checks as the Add wizard: emptiness before the comparison.
        if (password.Empty() || confirm.Empty()) {
            password.Clear();
            return CCliApp::Fail(io, CLI_EXIT_USAGE, "Password CAN'T be empty!");
        }
        if (!password.Equals(confirm)) {
            password.Clear();
            return CCliApp::Fail(io, CLI_EXIT_USAGE, "Password and Confirm are NOT identical!");
        }
    }
    return CLI_EXIT_OK;
}

} // namespace

int CPasswordSource::Obtain(const std::string* passwordFile, PasswordUse use, const char* command, CliStreams& io,
                            CPassword& password)
{
    password.Clear();
    if (passwordFile != nullptr) {
        if (!ReadPasswordFile(*passwordFile, io, password)) {
            return CLI_EXIT_FAILED;
        }
    } else if (const char* value = use != PasswordUse::NewSealed ? io.passwordVariable : nullptr) {
        for (const char* c = value; *c != '\0'; ++c) {
            password.Append(*c);
        }
    } else {
        const int status = AskOnTerminal(use, command, io, password);
        if (status != CLI_EXIT_OK) {
            return status;
        }
    }

    // Past 255 bytes the buffer holds only the beginning: that is said before anything else.
    const CarrierError refused =
        password.TooLong() ? CarrierError::PasswordTooLong
        : use == PasswordUse::Unlock
            ? UnlockPasswordError(password.View())
            : NewItemPasswordError(password.View(),
                                   use == PasswordUse::Hide ? ItemProtection::Classic : ItemProtection::Sealed);
    int status = CLI_EXIT_OK;
    switch (refused) {
    case CarrierError::None:
        break;
    case CarrierError::PasswordTooLong:
        status = password.TooLong() ? CCliApp::UsageError(io, command, "the password is longer than 255 bytes")
                                    : CCliApp::UsageError(io, command,
                                                          "the password is longer than 15 bytes (a sealed item, "
                                                          "--seal, takes up to 255)");
        break;
    case CarrierError::PasswordHasZeroByte:
        status = CCliApp::Fail(io, CLI_EXIT_USAGE, "the password contains a zero byte");
        break;
    case CarrierError::PasswordEmpty:
        status = CCliApp::Fail(io, CLI_EXIT_USAGE, "Password CAN'T be empty!");
        break;
    default:
        status = CCliApp::Fail(io, CLI_EXIT_USAGE, CarrierErrorText(refused));
        break;
    }
    if (status != CLI_EXIT_OK) {
        password.Clear();
    }
    return status;
}

} // namespace quillmere
