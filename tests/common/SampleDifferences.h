#pragma once

// How many samples two pictures differ in, as the engine reads them: JPEG
// coefficients, or the pixel buffer and alpha plane of PNG and BMP. What a
// structural comparison calls "scan data differs" or "IDAT differs", counted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::test {

// Coefficients of two JPEG files that differ, over every block of every
// component. nullopt (with the reason in `why`) when either file cannot be
// read or their components do not have the same sizes.
[[nodiscard]] std::optional<std::size_t> CountDifferentCoefficients(const std::vector<std::uint8_t>& a,
                                                                    const std::vector<std::uint8_t>& b,
                                                                    std::string* why = nullptr);

// Bytes of the pixel buffer (three per pixel) and of the alpha plane that
// differ between two pictures read as carriers. nullopt (with the reason)
// when either cannot be read, or the sizes or the presence of alpha differ.
[[nodiscard]] std::optional<std::size_t> CountDifferentSamples(const std::vector<std::uint8_t>& a,
                                                               const std::vector<std::uint8_t>& b,
                                                               std::string* why = nullptr);

} // namespace quillmere::test
