#include "cli/Utf8Text.h"

namespace quillmere {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > text.size() - i) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool IsControlSequence(std::string_view text, std::size_t i, std::size_t length)
{
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080..U+009F) steer terminals just as C0 ones do.
    return c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
}

namespace {

// Appends the sequence of `length` bytes at text[i] (0: a byte that is not
// valid UTF-8) as a terminal may show it; returns the index after it.
std::size_t AppendShown(std::string_view text, std::size_t i, std::size_t length, std::string& out)
{
    if (length == 0 || IsControlSequence(text, i, length)) {
        out += UTF8_REPLACEMENT;
        return i + (length == 0 ? 1 : length);
    }
    out.append(text, i, length);
    return i + length;
}

} // namespace

std::string PrintableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        i = AppendShown(text, i, Utf8SequenceLength(text, i), out);
    }
    return out;
}

namespace {

// Bytes a sequence starting with `lead` has when valid; 0 for a byte that starts none.
std::size_t ExpectedLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Whether text[i..] is the start of a sequence that the next piece may complete.
bool MayContinue(std::string_view text, std::size_t i)
{
    const std::size_t expected = ExpectedLength(static_cast<unsigned char>(text[i]));
    if (expected <= text.size() - i) {
        return false;
    }
    for (std::size_t k = i + 1; k < text.size(); ++k) {
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string CTerminalText::Take(std::string_view piece)
{
    std::string text = std::move(m_pending);
    m_pending.clear();
    text.append(piece);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r' && i + 1 == text.size()) {
            m_pending = "\r";
            break;
        }
        if (c == '\r' && text[i + 1] == '\n') {
            ++i; // the line break that follows is kept
            continue;
        }
        if (c == '\n' || c == '\t') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0 && MayContinue(text, i)) {
            m_pending = text.substr(i);
            break;
        }
        i = AppendShown(text, i, length, out);
    }
    return out;
}

std::string CTerminalText::Finish()
{
    std::string rest = PrintableText(m_pending);
    m_pending.clear();
    return rest;
}

} // namespace quillmere
