#include "cli/JsonWriter.h"

#include "cli/Utf8Text.h"

#include <ostream>

namespace quillmere {

namespace {

void WriteEscape(std::ostream& out, unsigned value)
{
    static const char kDigits[] = "0123456789abcdef";
    out << "\\u00" << kDigits[value >> 4 & 15] << kDigits[value & 15];
}

} // namespace

void CJsonWriter::BeforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasMember.empty()) {
        if (m_hasMember.back()) {
            m_out << ',';
        }
        m_hasMember.back() = true;
    }
}

void CJsonWriter::BeginObject()
{
    BeforeValue();
    m_out << '{';
    m_hasMember.push_back(false);
}

void CJsonWriter::EndObject()
{
    m_hasMember.pop_back();
    m_out << '}';
}

void CJsonWriter::BeginArray()
{
    BeforeValue();
    m_out << '[';
    m_hasMember.push_back(false);
}

void CJsonWriter::EndArray()
{
    m_hasMember.pop_back();
    m_out << ']';
}

void CJsonWriter::Key(std::string_view key)
{
    BeforeValue();
    WriteString(key);
    m_out << ':';
    m_afterKey = true;
}

void CJsonWriter::String(std::string_view value)
{
    BeforeValue();
    WriteString(value);
}

void CJsonWriter::UInt(std::uint64_t value)
{
    BeforeValue();
    m_out << value;
}

void CJsonWriter::Int(std::int64_t value)
{
    BeforeValue();
    m_out << value;
}

void CJsonWriter::Bool(bool value)
{
    BeforeValue();
    m_out << (value ? "true" : "false");
}

void CJsonWriter::WriteString(std::string_view text)
{
    m_out << '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            m_out << '\\' << static_cast<char>(c);
        } else if (c == '\n') {
            m_out << "\\n";
        } else if (c == '\t') {
            m_out << "\\t";
        } else if (c == '\r') {
            m_out << "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            WriteEscape(m_out, c);
        } else if (c >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text, i);
            if (length == 0) {
                m_out << UTF8_REPLACEMENT;
            } else {
                m_out.write(text.data() + i, static_cast<std::streamsize>(length));
                i += length;
                continue;
            }
        } else {
            m_out << static_cast<char>(c);
        }
        ++i;
    }
    m_out << '"';
}

} // namespace quillmere
