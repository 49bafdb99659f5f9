#include "cli/ConvertCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"

namespace quillmere {

namespace {

constexpr const char* kName = "convert";

} // namespace

int RunConvertCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(args, {{"-o", true}, {"--strip-location", false}, {"--keep-metadata", false}}, kName,
                                parsed, io, status)) {
        return status;
    }
    std::string out;
    status = CCliCarrier::OutputOption(parsed, kName, out, io, false);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    CCarrier carrier;
    CInputFile lock; // held until the picture is written: OUT may be CARRIER itself
    status = CCliCarrier::LoadForWriting(carrier, parsed.Positional().front(), out, lock, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    // --keep-metadata is what every save does now; old scripts still pass it.
    CCliCarrier::LocationOption(carrier, parsed, parsed.Positional().front(), out, io);
    return CCliCarrier::SaveConverted(carrier, out, io);
}

} // namespace quillmere
