#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// Length of the valid UTF-8 sequence that starts at text[i], or 0 (a byte that
// is not part of valid UTF-8, an overlong form, a surrogate, or past U+10FFFF).
[[nodiscard]] std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// U+FFFD as UTF-8: what stands for each byte that is not valid UTF-8.
constexpr std::string_view UTF8_REPLACEMENT = "\xEF\xBF\xBD";

// The text for showing on a terminal: valid UTF-8 kept, every other byte and
// every control character (which could steer the terminal) replaced by U+FFFD.
[[nodiscard]] std::string PrintableText(std::string_view text);

} // namespace quillmere
