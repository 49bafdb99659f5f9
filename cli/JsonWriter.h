#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace quillmere {

// Writes one JSON value compactly, inserting the commas itself. Strings are
// taken as UTF-8; each byte that does not form valid UTF-8 is written as
// U+FFFD so the output always parses.
class CJsonWriter
{
public:
    explicit CJsonWriter(std::ostream& out) : m_out(out) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view key);
    void String(std::string_view value);
    void UInt(std::uint64_t value);
    void Int(std::int64_t value);
    void Bool(bool value);

private:
    void BeforeValue();
    void WriteString(std::string_view text);

    std::ostream& m_out;
    std::vector<bool> m_hasMember; // per open container: something written already
    bool m_afterKey = false;
};

} // namespace quillmere
