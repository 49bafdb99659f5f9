#include "cli/RemoveCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"

#include <string>

namespace quillmere {

namespace {

constexpr const char* kName = "remove";

} // namespace

int RunRemoveCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(
            args, {{"--item", true}, {"-o", true}, {"--strip-location", false}, {"--password-file", true}}, kName,
            parsed, io, status)) {
        return status;
    }
    std::uint32_t index = 0;
    status = CCliCarrier::ItemOption(parsed, kName, index, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    std::string out;
    // A JPEG holds stealth items only, and keeps them only as JPEG: the loaded picture decides.
    status = CCliCarrier::OutputOption(parsed, kName, out, io, false);
    if (status != CLI_EXIT_OK) {
        return status;
    }

    CCarrier carrier;
    CInputFile lock; // held until the carrier is saved
    status = CCliCarrier::LoadItem(carrier, parsed, kName, index, io, &lock, &out);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    // A stealth item's removal hides the rest of its payload again, which can
    // fail; then nothing is saved.
    CarrierError error = CarrierError::None;
    if (!carrier.RemoveItem(index, &error)) {
        const int failed = error == CarrierError::NotEnoughSpace || error == CarrierError::PictureTooFlat
                               ? CLI_EXIT_NO_SPACE
                               : CLI_EXIT_MEMORY;
        return CCliApp::Fail(io, failed,
                             "cannot remove item " + std::to_string(index) + ": " + CarrierErrorText(error));
    }
    CCliCarrier::LocationOption(carrier, parsed, parsed.Positional().front(), out, io);
    return CCliCarrier::Save(carrier, out, io);
}

} // namespace quillmere
