#pragma once

#include "base/CarrierError.h"

#include <QString>

namespace quillmere {

// Why a picture did not open (or a save failed), in the user's language: the
// same reason the command-line tool gives, shown beneath "Error Open File!"
// (or "Error Saving File!").
[[nodiscard]] QString OpenErrorDetail(CarrierError error);

// The English text OpenErrorDetail translates for `error`; empty for an error
// opening a picture cannot give.
[[nodiscard]] const char* OpenErrorSource(CarrierError error);

} // namespace quillmere
