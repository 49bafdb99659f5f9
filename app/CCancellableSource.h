#pragma once

#include "base/ContentStream.h"

#include <atomic>

namespace quillmere {

// Content read through another source until the user cancels: the engine then
// stops as Cancelled and, like any failed add, changes nothing. Once the whole
// content is read `cancelAllowed` is cleared: a Cancel would come too late.
class CCancellableSource : public CContentSource
{
public:
    CCancellableSource(CContentSource& source, const std::atomic<bool>& cancelled, std::atomic<bool>& cancelAllowed)
        : m_source(source), m_cancelled(cancelled), m_cancelAllowed(cancelAllowed)
    {}

    [[nodiscard]] CarrierError Read(std::uint8_t* out, std::size_t capacity, std::size_t& got) override
    {
        got = 0;
        if (m_cancelled)
            return CarrierError::Cancelled;
        const CarrierError error = m_source.Read(out, capacity, got);
        if (error == CarrierError::None && got == 0)
            m_cancelAllowed = false;
        return error;
    }
    [[nodiscard]] std::int64_t KnownLength() const override { return m_source.KnownLength(); }

private:
    CContentSource& m_source;
    const std::atomic<bool>& m_cancelled;
    std::atomic<bool>& m_cancelAllowed;
};

} // namespace quillmere
