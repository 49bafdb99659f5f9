#pragma once

#include "tests/carrier/support/BmpFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::test {

// A PNG as libpng decodes it, for checking the reader against a decoder that
// shares no code with it: every picture expanded to 16-bit RGBA (palette,
// grey and low depths expanded by libpng, tRNS turned into alpha, 8-bit
// samples widened v x 257), rows top row first, no gamma applied.
struct OraclePicture
{
    bool ok = false;
    std::string error; // libpng's message when !ok
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;  // of the file
    int colorType = 0; // of the file
    bool interlaced = false;
    bool hasAlpha = false;           // an alpha channel or tRNS
    std::vector<std::uint16_t> rgba; // width x height x 4
};

[[nodiscard]] OraclePicture DecodeWithLibpng(const Bytes& png);

} // namespace quillmere::test
