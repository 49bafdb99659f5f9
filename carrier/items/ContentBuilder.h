#pragma once
// Room carrier/items: item header, sizing, limits, password rules, directory entry, content building, compression.

#include "base/CarrierError.h"
#include "base/ContentStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillmere {

// The content of an item being hidden, gathered piece by piece. It is kept
// plain while it could still be stored plain, and deflated on the way (level
// 9: the same stream as one compress2 call), so that an input that cannot fit
// however well it compresses is refused as soon as that is certain, and an
// endless one ends.
//
// The bounds, for F free buffer bytes (four carry one hidden byte): every item
// takes 104 header bytes and at least one 64-byte cipher block for its title,
// so its content has at most P = 16 x floor((F - 168) / 64) hidden bytes when
// stored plain, and P' = 16 x floor((F - 184) / 64) when stored compressed
// (the stored-length field takes 16 more). A zlib stream of C bytes inflates
// to at most 1032 x C + 1024 bytes (deflate codes at best 258 bytes in two
// bits; see MaxInflatedLength), so more than 1032 x (P + 1) + 1023 content
// bytes, or more than the format's 2^32 - 1, can never fit.
//
// Reading stops with NotEnoughSpace as soon as the content has passed P and
// its compressed form has passed P', or its length passes the last bound,
// whichever comes first. Memory: at most about P + P' bytes (half the free
// buffer bytes) plus zlib's 256 KiB of state, whatever the input's length.
class CContentBuilder
{
public:
    explicit CContentBuilder(std::uint64_t freeBufferBytes);
    ~CContentBuilder();
    CContentBuilder(const CContentBuilder&) = delete;
    CContentBuilder& operator=(const CContentBuilder&) = delete;

    // Reads the source to its end and decides the stored form. NotEnoughSpace,
    // OutOfMemory, or the source's own error.
    [[nodiscard]] CarrierError ReadAll(CContentSource& source);
    // The same for content already in memory.
    [[nodiscard]] CarrierError ReadAll(const std::uint8_t* data, std::size_t size);

    // After a successful ReadAll: the content's length m, whether it is stored
    // compressed, and the stored bytes (length C) followed by zero bytes up to
    // a whole number of cipher blocks (room the cipher works in).
    [[nodiscard]] std::uint64_t Length() const { return m_nLength; }
    [[nodiscard]] bool Compressed() const { return m_bCompressed; }
    [[nodiscard]] std::uint64_t StoredLength() const { return m_nStoredLength; }
    [[nodiscard]] std::vector<std::uint8_t>& Stored() { return m_bCompressed ? m_compressed : m_plain; }

    // The longest content that could fit F free buffer bytes however well it
    // compresses; -1 when not even an empty one fits.
    [[nodiscard]] static std::int64_t MaxFittingLength(std::uint64_t freeBufferBytes);

private:
    struct Deflater;

    [[nodiscard]] CarrierError Append(const std::uint8_t* data, std::size_t size);
    [[nodiscard]] CarrierError Deflate(const std::uint8_t* data, std::size_t size, bool finish);
    [[nodiscard]] CarrierError Finish();
    void DropCompressed();

    std::uint64_t m_nPlainRoom;      // P
    std::uint64_t m_nCompressedRoom; // P'
    std::int64_t m_nMaxLength;       // beyond it nothing can fit
    std::uint64_t m_nLength = 0;
    bool m_bPlainKept = true;
    std::vector<std::uint8_t> m_plain;
    std::vector<std::uint8_t> m_compressed;
    std::size_t m_nCompressedBytes = 0; // produced so far
    std::unique_ptr<Deflater> m_deflater;
    bool m_bCompressed = false;
    std::uint64_t m_nStoredLength = 0;
};

} // namespace quillmere
