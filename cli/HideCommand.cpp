#include "cli/HideCommand.h"

#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"
#include "cli/PasswordSource.h"
#include "cli/StreamSource.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quillmere {

namespace {

constexpr const char* kName = "hide";

constexpr const char* kFileUnreadable = "File NOT exist or CAN'T be opened!";

// The content to hide: --file, or --text-file ("-": standard input), opened
// once, before the carrier: a FIFO's writer is met only once, and a missing
// input is reported before anything else is asked.
class CHideInput
{
public:
    explicit CHideInput(std::istream& standardInput) : m_standardInput(standardInput) {}

    // Exit 2 when the file cannot be opened.
    [[nodiscard]] int Open(const std::string& path, bool standardInputAllowed, CliStreams& io)
    {
        if (standardInputAllowed && path == "-") {
            m_source = &m_standardInput;
            return CLI_EXIT_OK;
        }
        if (m_file.OpenStream(path) != CarrierError::None) {
            return CCliApp::Fail(io, CLI_EXIT_FAILED, std::string(kFileUnreadable) + ' ' + path + ": " + Reason());
        }
        m_source = &m_file;
        return CLI_EXIT_OK;
    }
    [[nodiscard]] CContentSource& Source() { return *m_source; }
    // Why it could not be read.
    [[nodiscard]] std::string Reason() const
    {
        return m_source == &m_standardInput ? "standard input cannot be read" : std::strerror(m_file.LastSystemError());
    }

private:
    CInputFile m_file;
    CStreamSource m_standardInput;
    CContentSource* m_source = nullptr;
};

// The engine's refusals of an add, as the user is told of them.
int AddFailed(CarrierError error, const std::string& what, const CHideInput& input, CliStreams& io)
{
    switch (error) {
    case CarrierError::NotEnoughSpace:
        return CCliApp::Fail(io, CLI_EXIT_NO_SPACE, "Not enough carrier free space!");
    case CarrierError::PictureTooFlat:
        return CCliApp::Fail(io, CLI_EXIT_NO_SPACE,
                             std::string("cannot hide ") + what + ": " + CarrierErrorText(error));
    case CarrierError::StealthMix:
    case CarrierError::StealthUnlocked:
    case CarrierError::StealthPasswordDiffers:
        return CCliApp::Fail(io, CLI_EXIT_USAGE, std::string("cannot hide ") + what + ": " + CarrierErrorText(error));
    case CarrierError::SourceFileUnreadable:
        return CCliApp::Fail(io, CLI_EXIT_FAILED, std::string(kFileUnreadable) + ' ' + what + ": " + input.Reason());
    case CarrierError::TitleEmpty:
    case CarrierError::TitleTooLong:
        return CCliApp::Fail(io, CLI_EXIT_USAGE, "the file name of " + what + " is empty or longer than 255 bytes");
    case CarrierError::OutOfMemory:
        return CCliApp::Fail(io, CLI_EXIT_MEMORY, "cannot hide " + what + ": " + CarrierErrorText(error));
    default:
        return CCliApp::Fail(io, CLI_EXIT_FAILED, "cannot hide " + what + ": " + CarrierErrorText(error));
    }
}

// Bits per colour byte: a plain decimal number in (0, STEALTH_MAX_LIMIT].
bool ParsePayloadLimit(const std::string& text, double& limit)
{
    if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(value > 0.0) || value > STEALTH_MAX_LIMIT) {
        return false;
    }
    limit = value;
    return true;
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
                                 {"--seal", false},
                                 {"--stealth", false},
                                 {"--payload-limit", true},
                                 {"--strip-location", false},
                                 {"--password-file", true}},
                                kName, parsed, io, status)) {
        return status;
    }
    const std::string* subject = parsed.Value("--message");
    const std::string* text = parsed.Value("--text");
    const std::string* textFile = parsed.Value("--text-file");
    const std::string* file = parsed.Value("--file");
    const std::string* passwordFile = parsed.Value("--password-file");
    const std::string* payloadLimit = parsed.Value("--payload-limit");
    if (parsed.Has("--seal") && parsed.Has("--stealth")) {
        return CCliApp::UsageError(io, kName, "--seal and --stealth do not go together");
    }
    if (payloadLimit != nullptr && !parsed.Has("--stealth")) {
        return CCliApp::UsageError(io, kName, "--payload-limit goes with --stealth only");
    }
    const ItemProtection protection = parsed.Has("--stealth") ? ItemProtection::Stealth
                                      : parsed.Has("--seal")  ? ItemProtection::Sealed
                                                              : ItemProtection::Classic;
    double limit = STEALTH_DEFAULT_LIMIT;
    if (payloadLimit != nullptr && !ParsePayloadLimit(*payloadLimit, limit)) {
        return CCliApp::UsageError(
            io, kName,
            "the payload limit must be a number of bits per colour byte (per non-zero AC coefficient in a JPEG) "
            "above 0 and at most 1, not '" +
                *payloadLimit + "'");
    }
    std::string out;
    // Stealth items may go into a JPEG's coefficients: the loaded picture decides.
    status = CCliCarrier::OutputOption(parsed, kName, out, io, protection != ItemProtection::Stealth);
    if (status != CLI_EXIT_OK) {
        return status;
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
    CHideInput input(io.in);
    const std::string* inputPath = file != nullptr ? file : textFile;
    if (inputPath != nullptr) {
        status = input.Open(*inputPath, inputPath == textFile, io);
        if (status != CLI_EXIT_OK) {
            return status;
        }
    }

    CCarrier carrier;
    CInputFile lock; // held until the carrier is saved
    status = CCliCarrier::LoadForWriting(carrier, parsed.Positional().front(), out, lock, io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    static_cast<void>(carrier.SetSealCosts(io.sealCosts)); // out of range keeps the default
    static_cast<void>(carrier.SetStealthCosts(io.sealCosts));
    if (protection == ItemProtection::Stealth) {
        status = CCliCarrier::StealthOutput(carrier, out, kName, io);
        if (status != CLI_EXIT_OK) {
            return status;
        }
        // The payload skips fully transparent pixels, which a BMP would not tell apart:
        // refused before a password is asked, as the engine would refuse the save.
        if (CarrierFormatForPath(out) == CarrierFormat::Bmp && carrier.HasTransparentPixel()) {
            return CCliApp::UsageError(io, kName, CarrierErrorText(CarrierError::StealthNeedsPng));
        }
        // Nor could a BMP keep a 16-bit picture's samples, where the payload goes.
        if (CarrierFormatForPath(out) == CarrierFormat::Bmp && !carrier.Samples16().empty()) {
            return CCliApp::UsageError(io, kName, CarrierErrorText(CarrierError::StealthNeedsSixteenBits));
        }
        // A palette picture, or a JPEG whose scans a save cannot keep: refused before a password is asked.
        if (const CarrierError picture = carrier.PictureStealthRefusal(); picture != CarrierError::None) {
            return CCliApp::UsageError(io, kName, CarrierErrorText(picture));
        }
    }
    // A JPEG's limit counts bits per non-zero AC coefficient, its own measure with its own default.
    const bool jpeg = carrier.Jpeg() != nullptr;
    const double defaultLimit = jpeg ? STEALTH_JPEG_DEFAULT_LIMIT : STEALTH_DEFAULT_LIMIT;
    if (payloadLimit == nullptr) {
        limit = defaultLimit;
    }
    static_cast<void>(jpeg ? carrier.SetStealthJpegPayloadLimit(limit) : carrier.SetStealthPayloadLimit(limit));
    if (limit > defaultLimit) {
        io.err << "quillmere-cli: warning: a payload limit above " << defaultLimit
               << (jpeg ? " bits per non-zero AC coefficient" : " bits per colour byte")
               << " makes the stealth items easier to detect\n";
    }
    {
        CPassword password;
        status = CPasswordSource::Obtain(
            passwordFile, protection == ItemProtection::Classic ? PasswordUse::Hide : PasswordUse::HideSealed, kName,
            io, password);
        if (status != CLI_EXIT_OK) {
            return status;
        }
        // A stealth item joins the payload its password opens; any other payload is replaced.
        // A classic or sealed item would destroy the payload its password opens: unlocked, the
        // engine refuses the mix (one key derivation, only where no other items are there).
        if (protection == ItemProtection::Stealth || carrier.ItemCount() == 0) {
            status = CCliCarrier::Unlock(carrier, password, io, protection == ItemProtection::Stealth);
            if (status != CLI_EXIT_OK) {
                return status;
            }
        }
        // Read piece by piece and refused as soon as it cannot fit: an endless input ends.
        CarrierError added = CarrierError::None;
        if (file != nullptr) {
            const std::string title = std::filesystem::path(*file).filename().string();
            if (!carrier.AddFile(input.Source(), title, password.View(), protection, &added)) {
                return AddFailed(added, *file, input, io);
            }
        } else if (textFile != nullptr) {
            if (!carrier.AddMessage(*subject, input.Source(), password.View(), protection, &added)) {
                return AddFailed(added, *textFile, input, io);
            }
        } else if (!carrier.AddMessage(*subject, text != nullptr ? *text : std::string(), password.View(), protection,
                                       &added)) {
            return AddFailed(added, "the message", input, io);
        }
    }
    CCliCarrier::LocationOption(carrier, parsed, parsed.Positional().front(), out, io);
    return CCliCarrier::Save(carrier, out, io);
}

} // namespace quillmere
