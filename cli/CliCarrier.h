#pragma once

#include "carrier/Carrier.h"
#include "cli/CliApp.h"
#include "cli/CliArgs.h"
#include "crypto/Password.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillmere {

// The most key-derivation work one run of the tool spends on sealed items:
// 128 derivations at the default costs (about half a minute of one core).
// Each derivation counts at least that much, so no carrier can make a run
// derive more than 128 keys; sealed items beyond stay locked, with a notice.
constexpr unsigned CLI_SEAL_DERIVATIONS = 128;
constexpr std::uint64_t CLI_SEAL_WORK_BUDGET = CLI_SEAL_DERIVATIONS * SEAL_DEFAULT_WORK;

// The steps the carrier commands share, each reporting its own failure on
// standard error and returning the exit status (CLI_EXIT_OK on success).
class CCliCarrier
{
public:
    // Parses a carrier command's words. True when the command goes on with
    // exactly one carrier argument; otherwise `status` is the exit status
    // (usage errors 1, --help answered 0).
    [[nodiscard]] static bool ParseArgs(const std::vector<std::string>& args, std::initializer_list<CliOption> options,
                                        const char* command, CCliArgs& parsed, CliStreams& io, int& status);
    // Loads the carrier argument and unlocks every item the password opens
    // (sealed ones within CLI_SEAL_WORK_BUDGET; what stays locked for other
    // reasons than the password is noted on standard error). With `lock`, the
    // carrier is loaded for writing to the -o option's file: locked until `lock`
    // goes (see LoadForWriting).
    // With `output`, the output is checked against the loaded picture as
    // StealthOutput does before a password is asked.
    [[nodiscard]] static int LoadAndUnlock(CCarrier& carrier, const CCliArgs& parsed, const char* command,
                                           CliStreams& io, CInputFile* lock = nullptr,
                                           const std::string* output = nullptr);
    // Unlocks what the password opens, with the notices of LoadAndUnlock. A
    // damaged stealth payload is exit 6, or only a note when `hiding` replaces it.
    [[nodiscard]] static int Unlock(CCarrier& carrier, const CPassword& password, CliStreams& io, bool hiding = false);
    // LoadAndUnlock, then exit 4 unless the directory has an item `index` unlocked by the password.
    [[nodiscard]] static int LoadItem(CCarrier& carrier, const CCliArgs& parsed, const char* command,
                                      std::uint32_t index, CliStreams& io, CInputFile* lock = nullptr,
                                      const std::string* output = nullptr);
    // The --item option as a directory index; a usage error when missing or not a number.
    [[nodiscard]] static int ItemOption(const CCliArgs& parsed, const char* command, std::uint32_t& index,
                                        CliStreams& io);
    // "Error Open File!" with the path and the reason: exit 2 (7 for want of memory).
    [[nodiscard]] static int Load(CCarrier& carrier, const std::string& path, CliStreams& io);
    // Load with the pixels decoded (a JPEG loads without them), for a command that reads them.
    [[nodiscard]] static int LoadWithPixels(CCarrier& carrier, const std::string& path, CliStreams& io);
    // Load for a command that saves the carrier to `output`: the file is locked
    // (CFileLock) from loading until `lock` is closed, after the save; for
    // writing when `output` is the carrier itself, else shared with other
    // readers (copies of one cover made side by side do not wait for each
    // other). A writer already at work is waited for briefly; then exit 5.
    [[nodiscard]] static int LoadForWriting(CCarrier& carrier, const std::string& path, const std::string& output,
                                            CInputFile& lock, CliStreams& io);
    // Saves the carrier to `path` in the format its name asks for (PNG for
    // ".png" in any case, else BMP). "Error Saving File!" with the path and
    // the reason: exit 5 (7 for want of memory). A transparent picture saved
    // as BMP loses its transparency: said on standard error, not refused.
    [[nodiscard]] static int Save(CCarrier& carrier, const std::string& path, CliStreams& io);
    // The --strip-location option of a command that writes `carrier` (read
    // from `path`) to `out`: a JPEG written as JPEG keeps all of its
    // metadata, its location removed only when asked. Keeping a location
    // is pointed out on standard error, never silent.
    static void LocationOption(CCarrier& carrier, const CCliArgs& parsed, const std::string& path,
                               const std::string& out, CliStreams& io);
    // The same for convert: the picture as it stands, items and all (CCarrier::ConvertBitmapFile).
    [[nodiscard]] static int SaveConverted(CCarrier& carrier, const std::string& path, CliStreams& io);
    // A directory index in decimal digits; false for anything else or one past 32 bits.
    [[nodiscard]] static bool ParseIndex(const std::string& text, std::uint32_t& index);
    // The -o option of a command that writes the carrier: a usage error when it is missing or
    // empty, and for "-" (a carrier is written to a file, never to standard output). A command
    // that changes items writes pixels, never JPEG: a JPEG name is refused before any work.
    [[nodiscard]] static int OutputOption(const CCliArgs& parsed, const char* command, std::string& out, CliStreams& io,
                                          bool changesItems = true);
    // For a command that changes stealth items (whose output name OutputOption
    // let through): a JPEG keeps them in its coefficients and is written as
    // JPEG only, any other picture as PNG or BMP only. A usage error otherwise.
    [[nodiscard]] static int StealthOutput(const CCarrier& carrier, const std::string& out, const char* command,
                                           CliStreams& io);
};

} // namespace quillmere
