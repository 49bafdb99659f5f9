#pragma once

#include "carrier/Carrier.h"
#include "cli/CliApp.h"
#include "cli/Password.h"

#include <cstdint>
#include <string>

namespace quillmere {

// The steps the carrier commands share, each reporting its own failure on
// standard error and returning the exit status (CLI_EXIT_OK on success).
class CCliCarrier
{
public:
    // "Error Open File!" with the path and the reason: exit 2.
    [[nodiscard]] static int Load(CCarrier& carrier, const std::string& path, CliStreams& io);
    // "Error Saving File!" with the path and the reason: exit 5.
    [[nodiscard]] static int Save(CCarrier& carrier, const std::string& path, CliStreams& io);
    // Exit 4 unless the directory has an item `index` unlocked by the password.
    [[nodiscard]] static int RequireUnlocked(const CCarrier& carrier, std::uint32_t index, CliStreams& io);
    // A directory index in decimal digits; false for anything else or one past 32 bits.
    [[nodiscard]] static bool ParseIndex(const std::string& text, std::uint32_t& index);
    // The item's content length before compression, from its stored header.
    [[nodiscard]] static std::uint32_t ContentLength(CCarrier& carrier, std::uint32_t index);
};

} // namespace quillmere
