#include "cli/HideCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/PasswordSource.h"

#include <cstring>
#include <filesystem>

namespace quillmere {

namespace {

constexpr const char* kName = "hide";
constexpr const char* kUsage = "CARRIER.bmp -o OUT.bmp (--message SUBJECT [--text TEXT | --text-file FILE] | "
                               "--file PATH) [--password-file FILE]";

const bool kRegistered =
    CCliApp::Register({kName, kUsage, "hide a message or a file under a password", &RunHideCommand});

constexpr const char* kFileUnreadable = "File NOT exist or CAN'T be opened!";

// Opens --file or --text-file once (for --text-file, "-" is standard input);
// exit 2 when it cannot be.
int OpenInput(const std::string& path, bool standardInput, CInputFile& input, CliStreams& io)
{
    if (standardInput && path == "-") {
        input.AttachStandardInput();
        return CLI_EXIT_OK;
    }
    if (input.OpenStream(path) != CarrierError::None) {
        return CCliApp::Fail(io, CLI_EXIT_FAILED,
                             std::string(kFileUnreadable) + ' ' + path + ": " + std::strerror(input.LastSystemError()));
    }
    return CLI_EXIT_OK;
}

// The engine's refusals of an add, as the user is told of them.
int AddFailed(CarrierError error, const std::string& what, const CInputFile& input, CliStreams& io)
{
    switch (error) {
    case CarrierError::NotEnoughSpace:
        return CCliApp::Fail(io, CLI_EXIT_NO_SPACE, "Not enough carrier free space!");
    case CarrierError::SourceFileUnreadable:
        return CCliApp::Fail(io, CLI_EXIT_FAILED,
                             std::string(kFileUnreadable) + ' ' + what + ": " + std::strerror(input.LastSystemError()));
    case CarrierError::TitleEmpty:
    case CarrierError::TitleTooLong:
        return CCliApp::Fail(io, CLI_EXIT_USAGE, "the file name of " + what + " is empty or longer than 255 bytes");
    case CarrierError::OutOfMemory:
        return CCliApp::Fail(io, CLI_EXIT_MEMORY, "cannot hide " + what + ": " + CarrierErrorText(error));
    default:
        return CCliApp::Fail(io, CLI_EXIT_FAILED, "cannot hide " + what + ": " + CarrierErrorText(error));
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
    status = CCliCarrier::RefuseStandardOutput(*out, kName, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    // The input is opened once, before the carrier: a FIFO's writer is met only once,
    // and a missing input is reported before anything else is asked.
    CInputFile input;
    const std::string* inputPath = file != nullptr ? file : textFile;
    if (inputPath != nullptr) {
        status = OpenInput(*inputPath, inputPath == textFile, input, io);
        if (status != CLI_EXIT_OK) {
            return status;
        }
    }

    CCarrier carrier;
    CInputFile lock; // held until the carrier is saved
    status = CCliCarrier::LoadForWriting(carrier, parsed.Positional().front(), lock, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    {
        CPassword password;
        status = CPasswordSource::Obtain(passwordFile, PasswordUse::Hide, kName, io, password);
        if (status != CLI_EXIT_OK) {
            return status;
        }
        // Read piece by piece and refused as soon as it cannot fit: an endless input ends.
        CarrierError added = CarrierError::None;
        if (file != nullptr) {
            const std::string title = std::filesystem::path(*file).filename().string();
            if (!carrier.AddFile(input, title, password.View(), &added)) {
                return AddFailed(added, *file, input, io);
            }
        } else if (textFile != nullptr) {
            if (!carrier.AddMessage(*subject, input, password.View(), &added)) {
                return AddFailed(added, *textFile, input, io);
            }
        } else if (!carrier.AddMessage(*subject, text != nullptr ? *text : std::string(), password.View(), &added)) {
            return AddFailed(added, "the message", input, io);
        }
    }
    return CCliCarrier::Save(carrier, *out, io);
}

} // namespace quillmere
