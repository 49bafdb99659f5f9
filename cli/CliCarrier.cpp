#include "cli/CliCarrier.h"

#include "cli/PasswordSource.h"
#include "cli/Utf8Text.h"
#include "platform/FileLock.h"

#include <ostream>
#include <string>

namespace quillmere {

bool CCliCarrier::ParseArgs(const std::vector<std::string>& args, std::initializer_list<CliOption> options,
                            const char* command, CCliArgs& parsed, CliStreams& io, int& status)
{
    std::string error;
    if (!parsed.Parse(args, options, error)) {
        status = CCliApp::UsageError(io, command, error);
        return false;
    }
    if (parsed.HelpAsked()) {
        status = CCliApp::PrintCommandUsage(io, command);
        return false;
    }
    if (parsed.Positional().size() != 1) {
        status = CCliApp::UsageError(io, command,
                                     parsed.Positional().empty() ? "no carrier file given" : "too many arguments");
        return false;
    }
    status = CLI_EXIT_OK;
    return true;
}

int CCliCarrier::LoadAndUnlock(CCarrier& carrier, const CCliArgs& parsed, const char* command, CliStreams& io,
                               CInputFile* lock, const std::string* output)
{
    const std::string& path = parsed.Positional().front();
    const std::string* written = parsed.Value("-o");
    int status = lock != nullptr ? LoadForWriting(carrier, path, written != nullptr ? *written : path, *lock, io)
                                 : Load(carrier, path, io);
    if (status == CLI_EXIT_OK && output != nullptr) {
        status = StealthOutput(carrier, *output, command, io);
    }
    if (status != CLI_EXIT_OK) {
        return status;
    }
    CPassword password;
    status = CPasswordSource::Obtain(parsed.Value("--password-file"), PasswordUse::Unlock, command, io, password);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    return Unlock(carrier, password, io);
}

namespace {

// "note: 1 sealed item left locked: why" (or "3 sealed items").
void Note(CliStreams& io, std::uint32_t count, const char* why)
{
    if (count > 0) {
        io.err << "quillmere-cli: note: " << count << (count == 1 ? " sealed item" : " sealed items")
               << " left locked: " << why << '\n';
    }
}

} // namespace

int CCliCarrier::Unlock(CCarrier& carrier, const CPassword& password, CliStreams& io, bool hiding)
{
    static_cast<void>(carrier.SetStealthCosts(io.sealCosts)); // out of range keeps the format's
    UnlockOptions options;
    options.m_nWorkBudget = CLI_SEAL_WORK_BUDGET;
    UnlockReport report;
    CarrierError error = CarrierError::None;
    if (!carrier.UnlockItems(password.View(), options, report, &error)) {
        const int failed = error == CarrierError::OutOfMemory ? CLI_EXIT_MEMORY : CLI_EXIT_FAILED;
        return CCliApp::Fail(io, failed, std::string("cannot unlock the items: ") + CarrierErrorText(error));
    }
    // Not failures: the items stay locked, as under another password, but the user learns why.
    static const std::string kBudget =
        "not tried, one run derives the keys of at most " + std::to_string(CLI_SEAL_DERIVATIONS) + " sealed items";
    Note(io, report.m_nNotTried, kBudget.c_str());
    Note(io, report.m_nTooCostly, "their key derivation asks for more than this version allows (1 GiB)");
    Note(io, report.m_nUnsupported, "sealed by a newer version");
    Note(io, report.m_nDamaged, "damaged");
    Note(io, report.m_nOutOfMemory, "not enough memory");
    if (report.m_nStealthDamaged > 0) {
        if (!hiding) {
            return CCliApp::Fail(io, CLI_EXIT_DAMAGED, "the stealth items under this password are damaged");
        }
        io.err << "quillmere-cli: note: the damaged stealth items under this password are replaced\n";
    }
    return CLI_EXIT_OK;
}

int CCliCarrier::ItemOption(const CCliArgs& parsed, const char* command, std::uint32_t& index, CliStreams& io)
{
    const std::string* text = parsed.Value("--item");
    if (text == nullptr) {
        return CCliApp::UsageError(io, command, "no item given (--item N)");
    }
    if (!ParseIndex(*text, index)) {
        return CCliApp::UsageError(io, command, "the item must be a directory index, not '" + *text + "'");
    }
    return CLI_EXIT_OK;
}

namespace {

int LoadFailed(CarrierError error, const std::string& path, CliStreams& io)
{
    const int status = error == CarrierError::OutOfMemory ? CLI_EXIT_MEMORY : CLI_EXIT_FAILED;
    return CCliApp::Fail(io, status, "Error Open File! " + path + ": " + CarrierErrorText(error));
}

} // namespace

int CCliCarrier::Load(CCarrier& carrier, const std::string& path, CliStreams& io)
{
    CarrierError error = CarrierError::None;
    if (!carrier.LoadBitmapFile(path, &error)) {
        return LoadFailed(error, path, io);
    }
    return CLI_EXIT_OK;
}

int CCliCarrier::LoadWithPixels(CCarrier& carrier, const std::string& path, CliStreams& io)
{
    const int status = Load(carrier, path, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    const CarrierError decoded = carrier.EnsurePixels();
    return decoded == CarrierError::None ? CLI_EXIT_OK : LoadFailed(decoded, path, io);
}

int CCliCarrier::LoadForWriting(CCarrier& carrier, const std::string& path, const std::string& output, CInputFile& lock,
                                CliStreams& io)
{
    // Only a save over the carrier itself can lose another writer's change.
    const bool inPlace = FileStamp::OfPath(output).SameFile(FileStamp::OfPath(path));
    CarrierError error = CFileLock::OpenLocked(lock, path, CFileLock::DEFAULT_WAIT_MS,
                                               inPlace ? CFileLock::Mode::Exclusive : CFileLock::Mode::Shared);
    if (error == CarrierError::FileLocked) {
        return CCliApp::Fail(io, CLI_EXIT_WRITE, path + ": " + CarrierErrorText(error));
    }
    if (error != CarrierError::None || !carrier.LoadBitmapFile(lock, path, &error)) {
        return LoadFailed(error, path, io);
    }
    return CLI_EXIT_OK;
}

namespace {

// `hadAlpha`: whether the picture was transparent before the save, which as BMP drops it.
int Saved(bool saved, CarrierError error, bool hadAlpha, const std::string& path, CarrierFormat format, CliStreams& io)
{
    if (!saved) {
        const int status = error == CarrierError::OutOfMemory ? CLI_EXIT_MEMORY : CLI_EXIT_WRITE;
        return CCliApp::Fail(io, status, "Error Saving File! " + path + ": " + CarrierErrorText(error));
    }
    if (format == CarrierFormat::Bmp && hadAlpha) {
        CCliApp::Warn(io, path + ": a BMP file cannot hold transparency; the picture was saved without it");
    }
    return CLI_EXIT_OK;
}

} // namespace

int CCliCarrier::Save(CCarrier& carrier, const std::string& path, CliStreams& io)
{
    CarrierError error = CarrierError::None;
    const CarrierFormat format = CarrierFormatForPath(path);
    const bool hadAlpha = carrier.HasAlpha();
    const bool saved = carrier.SaveBitmapFile(path, format, &error);
    return Saved(saved, error, hadAlpha, path, format, io);
}

void CCliCarrier::LocationOption(CCarrier& carrier, const CCliArgs& parsed, const std::string& path,
                                 const std::string& out, CliStreams& io)
{
    const bool strip = parsed.Has("--strip-location");
    carrier.StripLocation(strip);
    if (!strip && CarrierFormatForPath(out) == CarrierFormat::Jpeg && carrier.RecordsLocation()) {
        io.err << "quillmere-cli: note: " << PrintableText(path)
               << " records where it was taken (GPS); --strip-location removes it, which an observer may notice\n";
    }
}

int CCliCarrier::SaveConverted(CCarrier& carrier, const std::string& path, CliStreams& io)
{
    CarrierError error = CarrierError::None;
    const CarrierFormat format = CarrierFormatForPath(path);
    const bool hadAlpha = carrier.HasAlpha();
    const bool saved = carrier.ConvertBitmapFile(path, format, &error);
    return Saved(saved, error, hadAlpha, path, format, io);
}

int CCliCarrier::OutputOption(const CCliArgs& parsed, const char* command, std::string& out, CliStreams& io,
                              bool changesItems)
{
    const std::string* value = parsed.Value("-o");
    if (value == nullptr || value->empty()) {
        return CCliApp::UsageError(io, command, "no output file given (-o OUT)");
    }
    out = *value;
    if (out == "-") {
        return CCliApp::UsageError(io, command,
                                   "a carrier cannot be written to standard output (for a file named '-', give ./-)");
    }
    if (changesItems && CarrierFormatForPath(out) == CarrierFormat::Jpeg) {
        return CCliApp::UsageError(io, command, CarrierErrorText(CarrierError::JpegNeedsExactPixels));
    }
    return CLI_EXIT_OK;
}

int CCliCarrier::StealthOutput(const CCarrier& carrier, const std::string& out, const char* command, CliStreams& io)
{
    const bool jpegOut = CarrierFormatForPath(out) == CarrierFormat::Jpeg;
    if (jpegOut && carrier.Jpeg() == nullptr) {
        return CCliApp::UsageError(io, command, CarrierErrorText(CarrierError::JpegNeedsExactPixels));
    }
    if (!jpegOut && carrier.Jpeg() != nullptr) {
        return CCliApp::UsageError(io, command, CarrierErrorText(CarrierError::JpegStealthNeedsJpeg));
    }
    return CLI_EXIT_OK;
}

int CCliCarrier::LoadItem(CCarrier& carrier, const CCliArgs& parsed, const char* command, std::uint32_t index,
                          CliStreams& io, CInputFile* lock, const std::string* output)
{
    const int status = LoadAndUnlock(carrier, parsed, command, io, lock, output);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    if (index >= carrier.ItemCount() || !carrier.Item(index).m_bUnlocked) {
        return CCliApp::Fail(io, CLI_EXIT_NO_ITEM, "no item " + std::to_string(index) + " unlocked by this password");
    }
    return CLI_EXIT_OK;
}

bool CCliCarrier::ParseIndex(const std::string& text, std::uint32_t& index)
{
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) {
        return false;
    }
    index = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace quillmere
