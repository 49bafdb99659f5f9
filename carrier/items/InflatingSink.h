#pragma once
// Room carrier/items: item header, sizing, limits, password rules, directory entry, content building, compression.

#include "base/CarrierError.h"
#include "base/ContentStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

// Decompresses a content stored compressed on its way to `sink`, piece by
// piece: the stored bytes go in through Write, the content comes out in pieces
// of at most 64 KiB. The output may not pass `expected` bytes (the declared
// length) and must reach it exactly, so memory stays bounded and a damaged or
// forged item is refused as ItemDamaged as soon as that shows. Whatever
// protection an item has, its compressed content is read back through this.
class CInflatingSink : public CContentSink
{
public:
    CInflatingSink(CContentSink& sink, std::uint64_t expected);
    ~CInflatingSink() override;
    CInflatingSink(const CInflatingSink&) = delete;
    CInflatingSink& operator=(const CInflatingSink&) = delete;

    // OutOfMemory when zlib's state cannot be had.
    [[nodiscard]] CarrierError Open();
    // The next stored bytes. False when the content shows damage (a byte
    // after the stream's end included) or `sink` refused a piece: Error()
    // tells which.
    [[nodiscard]] bool Write(const std::uint8_t* data, std::size_t size) override;
    // After the last stored byte: ItemDamaged unless the stream ended with
    // exactly the expected length.
    [[nodiscard]] CarrierError Finish() const;
    // Why Write returned false: ItemDamaged or WriteFailed.
    [[nodiscard]] CarrierError Error() const { return m_error; }

private:
    struct Stream;

    CContentSink& m_sink;
    std::uint64_t m_nExpected;
    std::uint64_t m_nProduced = 0;
    std::unique_ptr<Stream> m_stream;
    bool m_bEnded = false;
    CarrierError m_error = CarrierError::None;
    std::vector<std::uint8_t> m_output;
};

} // namespace quillmere
