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

// Whether the valid UTF-8 sequence of `length` bytes at text[i] is a control
// character: C0 (line breaks and tabs included), DEL or C1.
[[nodiscard]] bool IsControlSequence(std::string_view text, std::size_t i, std::size_t length);

// A message or file from a carrier on its way to a terminal, piece by piece:
// like PrintableText, but tabs and line breaks stay ("\r\n" becomes "\n") and
// a sequence cut between two pieces is joined again.
class CTerminalText
{
public:
    // The part of what came so far that can be shown.
    [[nodiscard]] std::string Take(std::string_view piece);
    // The rest, once the text has ended.
    [[nodiscard]] std::string Finish();

private:
    std::string m_pending; // an unfinished sequence, or a '\r' that may precede a '\n'
};

} // namespace quillmere
