#pragma once

#include "base/ContentStream.h"

#include <istream>

namespace quillmere {

// Content read from a stream piece by piece: the command's standard input,
// which the command-line tool takes from its caller (CliStreams).
class CStreamSource : public CContentSource
{
public:
    explicit CStreamSource(std::istream& in) : m_in(in) {}

    // SourceFileUnreadable when the stream fails; `got` 0 at its end.
    [[nodiscard]] CarrierError Read(std::uint8_t* out, std::size_t capacity, std::size_t& got) override
    {
        m_in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(capacity));
        got = static_cast<std::size_t>(m_in.gcount());
        return m_in.bad() ? CarrierError::SourceFileUnreadable : CarrierError::None;
    }

private:
    std::istream& m_in;
};

} // namespace quillmere
