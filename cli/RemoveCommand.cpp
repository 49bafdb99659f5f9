#include "cli/RemoveCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/PasswordSource.h"

namespace quillmere {

namespace {

constexpr const char* kName = "remove";
constexpr const char* kUsage = "CARRIER.bmp --item N -o OUT.bmp [--password-file FILE]";

const bool kRegistered =
    CCliApp::Register({kName, kUsage, "remove an unlocked item and save the carrier", &RunRemoveCommand});

} // namespace

int RunRemoveCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    std::string error;
    if (!parsed.Parse(args, {{"--item", true}, {"-o", true}, {"--password-file", true}}, error)) {
        return CCliApp::UsageError(io, kName, error);
    }
    if (parsed.HelpAsked()) {
        return CCliApp::PrintCommandUsage(io, kName);
    }
    if (parsed.Positional().size() != 1) {
        return CCliApp::UsageError(io, kName,
                                   parsed.Positional().empty() ? "no carrier file given" : "too many arguments");
    }
    const std::string* itemText = parsed.Value("--item");
    const std::string* out = parsed.Value("-o");
    std::uint32_t index = 0;
    if (itemText == nullptr) {
        return CCliApp::UsageError(io, kName, "no item given (--item N)");
    }
    if (!CCliCarrier::ParseIndex(*itemText, index)) {
        return CCliApp::UsageError(io, kName, "the item must be a directory index, not '" + *itemText + "'");
    }
    if (out == nullptr || out->empty()) {
        return CCliApp::UsageError(io, kName, "no output file given (-o OUT.bmp)");
    }

    CCarrier carrier;
    int status = CCliCarrier::Load(carrier, parsed.Positional().front(), io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    {
        CPassword password;
        status = CPasswordSource::Obtain(parsed.Value("--password-file"), PasswordUse::Unlock, kName, io, password);
        if (status != CLI_EXIT_OK) {
            return status;
        }
        static_cast<void>(carrier.UnlockItems(password.View()));
    }
    status = CCliCarrier::RequireUnlocked(carrier, index, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    if (!carrier.RemoveItem(index)) {
        return CCliApp::Fail(io, CLI_EXIT_FAILED, "cannot remove item " + std::to_string(index));
    }
    return CCliCarrier::Save(carrier, *out, io);
}

} // namespace quillmere
