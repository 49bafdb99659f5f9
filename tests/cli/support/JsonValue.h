#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::test {

// A parsed JSON value, small and strict enough to check the tool's output.
struct JsonValue
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text; // a number's own spelling, or the string
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    // Member `key` of an object; a Null value if absent.
    [[nodiscard]] const JsonValue& operator[](const std::string& key) const;
};

// Parses one JSON document (surrounding white space allowed); nullopt if malformed,
// including duplicate keys.
[[nodiscard]] std::optional<JsonValue> ParseJson(const std::string& text);

} // namespace quillmere::test
