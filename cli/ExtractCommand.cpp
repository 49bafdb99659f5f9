#include "cli/ExtractCommand.h"

#include "carrier/AtomicFile.h"
#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/Utf8Text.h"

#include <ostream>

#include <sys/stat.h>

namespace quillmere {

namespace {

constexpr const char* kName = "extract";
constexpr const char* kUsage = "CARRIER.bmp --item N [-o PATH] [--force] [--password-file FILE]";

const bool kRegistered =
    CCliApp::Register({kName, kUsage, "write an unlocked item's message or file out", &RunExtractCommand});

// The stored title's last path component, or empty when that is no safe name
// for a file in the current folder. Titles come from the carrier, which anyone
// may have written: both kinds of separator count.
std::string SafeFileName(const std::string& title)
{
    const std::size_t separator = title.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? title : title.substr(separator + 1);
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    return name;
}

// Writes the content to `path` ("-": standard output) so that either the
// whole content or nothing arrives, and an existing file is replaced only
// when asked to.
int WriteContent(const std::vector<std::uint8_t>& content, const std::string& path, bool force, CliStreams& io)
{
    if (path == "-") {
        io.out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return CLI_EXIT_OK;
    }
    struct stat info
    {};
    if (!force && lstat(path.c_str(), &info) == 0) {
        return CCliApp::Fail(io, CLI_EXIT_WRITE, path + " exists already (use --force to replace it)");
    }
    CAtomicFile file;
    CarrierError error = file.Open(path);
    if (error == CarrierError::None) {
        if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file.Stream()) != content.size()) {
            file.Discard();
            error = CarrierError::WriteFailed;
        } else {
            error = file.Commit(force);
        }
    }
    if (error == CarrierError::TargetExists) {
        return CCliApp::Fail(io, CLI_EXIT_WRITE, path + " exists already (use --force to replace it)");
    }
    if (error != CarrierError::None) {
        return CCliApp::Fail(io, CLI_EXIT_WRITE, "CAN'T save the file! " + path + ": " + CarrierErrorText(error));
    }
    return CLI_EXIT_OK;
}

} // namespace

int RunExtractCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(args, {{"--item", true}, {"-o", true}, {"--force", false}, {"--password-file", true}},
                                kName, parsed, io, status)) {
        return status;
    }
    std::uint32_t index = 0;
    status = CCliCarrier::ItemOption(parsed, kName, index, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    const std::string* out = parsed.Value("-o");
    if (out != nullptr && out->empty()) {
        return CCliApp::UsageError(io, kName, "the output path is empty");
    }

    CCarrier carrier;
    status = CCliCarrier::LoadAndUnlock(carrier, parsed, kName, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    status = CCliCarrier::RequireUnlocked(carrier, index, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }

    std::vector<std::uint8_t> content;
    CarrierError readError = CarrierError::None;
    if (!carrier.ReadItemContent(index, content, &readError)) {
        const int code = readError == CarrierError::ItemDamaged ? CLI_EXIT_DAMAGED : CLI_EXIT_FAILED;
        return CCliApp::Fail(io, code,
                             "cannot read item " + std::to_string(index) + ": " + CarrierErrorText(readError));
    }
    const HiddenItem& item = carrier.Item(index);
    std::string path = out != nullptr ? *out : std::string("-");
    if (out == nullptr && (item.m_nFlags & ITEM_KIND_MASK) != ITEM_KIND_MESSAGE) {
        const std::string name = SafeFileName(item.m_strTitle);
        if (name.empty()) {
            return CCliApp::Fail(io, CLI_EXIT_WRITE,
                                 "the stored name '" + PrintableText(item.m_strTitle) +
                                     "' is not a file name for this folder; give one with -o PATH");
        }
        path = "./" + name;
    }
    return WriteContent(content, path, parsed.Has("--force"), io);
}

} // namespace quillmere
