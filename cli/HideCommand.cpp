#include "cli/HideCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/PasswordSource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>

#include <sys/stat.h>

namespace quillmere {

namespace {

constexpr const char* kName = "hide";
constexpr const char* kUsage = "CARRIER.bmp -o OUT.bmp (--message SUBJECT [--text TEXT | --text-file FILE] | "
                               "--file PATH) [--password-file FILE]";

const bool kRegistered =
    CCliApp::Register({kName, kUsage, "hide a message or a file under a password", &RunHideCommand});

constexpr const char* kFileUnreadable = "File NOT exist or CAN'T be opened!";

// Whether the file can be opened for reading as the Add wizard checks it; a
// folder cannot (it opens on this system, but yields nothing to hide).
bool CanOpen(const std::string& path, std::string& reason)
{
    struct stat info
    {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

// The whole text of --text-file ("-": the rest of standard input).
bool ReadText(const std::string& path, CliStreams& io, std::string& text, std::string& reason)
{
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
        if (io.in.bad()) {
            reason = "cannot read standard input";
            return false;
        }
        return true;
    }
    if (!CanOpen(path, reason)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        reason = std::strerror(readErrno);
    }
    return !failed;
}

// The engine's refusals of an add, as the user is told of them.
int AddFailed(CarrierError error, const std::string& what, CliStreams& io)
{
    switch (error) {
    case CarrierError::NotEnoughSpace:
        return CCliApp::Fail(io, CLI_EXIT_NO_SPACE, "Not enough carrier free space!");
    case CarrierError::SourceFileUnreadable:
        return CCliApp::Fail(io, CLI_EXIT_FAILED, std::string(kFileUnreadable) + ' ' + what);
    case CarrierError::TitleEmpty:
    case CarrierError::TitleTooLong:
        return CCliApp::Fail(io, CLI_EXIT_USAGE, "the file name of " + what + " is empty or longer than 255 bytes");
    default:
        return CCliApp::Fail(io, CLI_EXIT_FAILED, std::string("cannot hide ") + what + ": " + CarrierErrorText(error));
    }
}

} // namespace

int RunHideCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(args,
                                {{"-o", true},
                                 {"--message", true},
                                 {"--text", true},
                                 {"--text-file", true},
                                 {"--file", true},
                                 {"--password-file", true}},
                                kName, parsed, io, status)) {
        return status;
    }
    const std::string* out = parsed.Value("-o");
    const std::string* subject = parsed.Value("--message");
    const std::string* text = parsed.Value("--text");
    const std::string* textFile = parsed.Value("--text-file");
    const std::string* file = parsed.Value("--file");
    const std::string* passwordFile = parsed.Value("--password-file");
    if (out == nullptr || out->empty()) {
        return CCliApp::UsageError(io, kName, "no output file given (-o OUT.bmp)");
    }
    if ((subject == nullptr) == (file == nullptr)) {
        return CCliApp::UsageError(io, kName, "give either --message SUBJECT or --file PATH");
    }
    if (text != nullptr && textFile != nullptr) {
        return CCliApp::UsageError(io, kName, "give either --text or --text-file, not both");
    }
    if (file != nullptr && (text != nullptr || textFile != nullptr)) {
        return CCliApp::UsageError(io, kName, "--text and --text-file go with --message only");
    }
    if (textFile != nullptr && *textFile == "-" && passwordFile != nullptr && *passwordFile == "-") {
        return CCliApp::UsageError(io, kName, "standard input cannot hold both the password and the text");
    }
    if (subject != nullptr) {
        if (subject->empty()) {
            return CCliApp::Fail(io, CLI_EXIT_USAGE, "Subject CAN'T be empty!");
        }
        if (subject->size() > MAX_TITLE_BYTES) {
            return CCliApp::UsageError(io, kName, "the subject is longer than 255 bytes");
        }
    }
    std::string reason;
    if (file != nullptr && !CanOpen(*file, reason)) {
        return CCliApp::Fail(io, CLI_EXIT_FAILED, std::string(kFileUnreadable) + ' ' + *file + ": " + reason);
    }

    CCarrier carrier;
    status = CCliCarrier::Load(carrier, parsed.Positional().front(), io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    {
        CPassword password;
        status = CPasswordSource::Obtain(passwordFile, PasswordUse::Hide, kName, io, password);
        if (status != CLI_EXIT_OK) {
            return status;
        }
        CarrierError added = CarrierError::None;
        if (file != nullptr) {
            if (!carrier.AddFile(*file, password.View(), &added)) {
                return AddFailed(added, *file, io);
            }
        } else {
            std::string content = text != nullptr ? *text : std::string();
            if (textFile != nullptr && !ReadText(*textFile, io, content, reason)) {
                return CCliApp::Fail(io, CLI_EXIT_FAILED,
                                     std::string(kFileUnreadable) + ' ' + *textFile + ": " + reason);
            }
            if (!carrier.AddMessage(*subject, content, password.View(), &added)) {
                return AddFailed(added, "the message", io);
            }
        }
    }
    return CCliCarrier::Save(carrier, *out, io);
}

} // namespace quillmere
