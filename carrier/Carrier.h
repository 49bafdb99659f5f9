#pragma once

#include "carrier/BmpReader.h"
#include "carrier/CarrierError.h"
#include "carrier/ContentStream.h"
#include "carrier/FileStamp.h"
#include "carrier/InputFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Buffer offsets of the hidden data (4 buffer bytes carry one hidden byte).
constexpr std::uint32_t CARRIER_DIGEST_OFFSET = 0;
constexpr std::uint32_t CARRIER_COUNT_OFFSET = 64;
constexpr std::uint32_t CARRIER_DATA_START = 80;

// Item flags.
constexpr std::uint32_t ITEM_KIND_MASK = 0x3F;
constexpr std::uint32_t ITEM_TITLE_COMPRESSED = 0x80;
constexpr std::uint32_t ITEM_CONTENT_COMPRESSED = 0x40;
constexpr std::uint32_t ITEM_KIND_MESSAGE = 0;
constexpr std::uint32_t ITEM_KIND_FILE = 1;

constexpr std::size_t MAX_PASSWORD_BYTES = 15;
constexpr std::size_t MAX_TITLE_BYTES = 255;

// One directory entry. Its key may hold the password, so it is wiped when the entry goes.
struct HiddenItem
{
    HiddenItem() = default;
    ~HiddenItem();
    HiddenItem(const HiddenItem&) = default;
    HiddenItem& operator=(const HiddenItem&) = default;

    // Locked: the stored password verifier. Added or unlocked: the password's
    // bytes followed by zero bytes.
    std::array<std::uint8_t, 16> m_key{};
    std::uint32_t m_nOffset = 0; // buffer offset of the item header
    std::string m_strTitle;      // empty while locked
    std::uint32_t m_tTime = 0;   // seconds since 1970-01-01 UTC
    std::uint32_t m_nFlags = 0;  // kind | ITEM_TITLE_COMPRESSED | ITEM_CONTENT_COMPRESSED
    bool m_bUnlocked = false;
};

// The carrier picture, its pixel buffer and its item directory.
class CCarrier
{
public:
    CCarrier();
    virtual ~CCarrier();
    CCarrier(const CCarrier&) = delete;
    CCarrier& operator=(const CCarrier&) = delete;

    // --- Picture ---------------------------------------------------------
    // Loads a BMP file; on failure the carrier stays exactly as it was. Only a
    // regular file is read (a FIFO or device is refused without blocking).
    [[nodiscard]] bool LoadBitmapFile(const std::string& path, CarrierError* error = nullptr);
    // The same from a file the caller opened (and may hold locked) as `path`.
    [[nodiscard]] bool LoadBitmapFile(CInputFile& file, const std::string& path, CarrierError* error = nullptr);
    // Whether saving to `path` would replace a file that changed on disk since
    // this carrier was loaded from it or last saved to it (also when it was
    // replaced by another file of that name). False when nothing is there.
    [[nodiscard]] bool ChangedOnDisk(const std::string& path) const;
    [[nodiscard]] bool IsLoaded() const { return m_bLoaded; }
    [[nodiscard]] bool IsModified() const { return m_bModified; }
    [[nodiscard]] std::int32_t Width() const { return m_hBitmap.width; }
    [[nodiscard]] std::int32_t Height() const { return m_hBitmap.height; }
    [[nodiscard]] std::uint16_t FileBitCount() const { return m_hBitmap.fileBitCount; }
    [[nodiscard]] std::uint32_t BufferSize() const { return m_nBufferSize; }
    [[nodiscard]] std::uint32_t DataEnd() const { return m_nDataEnd; }
    [[nodiscard]] const std::uint8_t* Buffer() const { return m_pBuffer.get(); }
    [[nodiscard]] std::uint8_t* Buffer() { return m_pBuffer.get(); }
    // "%d X %d" of width and height; empty when nothing is loaded.
    [[nodiscard]] std::string GetSizeText() const;

    // --- Bit embedding (cursor is a buffer offset) ------------------------
    // Outside the buffer, writes do nothing and reads give 0; the cursor still advances.
    void WriteByte(std::uint8_t value);
    void WriteInt(std::uint32_t value);
    [[nodiscard]] std::uint8_t ReadByte();
    [[nodiscard]] std::uint32_t ReadInt();
    // Bulk forms: the same bytes as one WriteByte / ReadByte per byte, a word at a time.
    // False (and nothing done) when the run would pass the end of the buffer.
    [[nodiscard]] bool WriteBytes(const std::uint8_t* data, std::size_t count);
    [[nodiscard]] bool ReadBytes(std::uint8_t* out, std::size_t count);
    // Moves the low bit pairs of [destination + distance, +count) down to destination.
    std::uint32_t MoveBits(std::uint32_t destination, std::uint32_t distance, std::uint32_t count);
    std::uint32_t m_nCursor = 0;

    // --- Directory ---------------------------------------------------------
    [[nodiscard]] std::uint32_t ItemCount() const { return m_nItemCount; }
    [[nodiscard]] const HiddenItem& Item(std::uint32_t index) const { return *m_ppItems[index]; }
    // Buffer bytes the item occupies (next offset, or m_nDataEnd, minus its own).
    [[nodiscard]] std::uint32_t ItemSize(std::uint32_t index) const;
    // True if the digest in the first 64 buffer bytes matches MD5 of bytes 64..size-1.
    [[nodiscard]] static bool VerifyDigest(const std::uint8_t* buffer, std::uint32_t size);
    // Whether the digest matched when the picture was loaded (false when nothing is loaded).
    [[nodiscard]] bool DigestValid() const { return m_bDigestValid; }

    // --- Items ---------------------------------------------------------------
    [[nodiscard]] bool AddMessage(std::string_view subject, std::string_view content, std::string_view password,
                                  CarrierError* error = nullptr);
    [[nodiscard]] bool AddFile(const std::string& path, std::string_view password, CarrierError* error = nullptr);
    // The same from content read piece by piece: the title is the message's
    // subject or the file's name. Input that cannot fit the free space however
    // well it compresses is refused as NotEnoughSpace as soon as that is
    // certain, so an endless input ends; memory stays within about half the
    // free buffer bytes plus zlib's state. See ContentBuilder.h.
    [[nodiscard]] bool AddMessage(std::string_view subject, CContentSource& content, std::string_view password,
                                  CarrierError* error = nullptr);
    [[nodiscard]] bool AddFile(CContentSource& content, std::string_view title, std::string_view password,
                               CarrierError* error = nullptr);
    // Whether AddMessage would find room for this message now: the same sizing, nothing written.
    [[nodiscard]] bool MessageFits(std::string_view subject, std::string_view content) const;
    // Whether AddFile would find room for the file now. The file's size settles it where it can; the file is
    // read and compressed as AddFile would only when compression decides. False with `error` set when the
    // file cannot be read.
    [[nodiscard]] bool FileFits(const std::string& path, CarrierError* error = nullptr) const;
    // Unlocks every locked item hidden under the password; returns how many.
    std::uint32_t UnlockItems(std::string_view password);
    // Reads an unlocked item's content (decompressed) into `content`.
    [[nodiscard]] bool ReadItemContent(std::uint32_t index, std::vector<std::uint8_t>& content,
                                       CarrierError* error = nullptr);
    // Streams it into `sink` in pieces of at most 64 KiB: memory stays bounded
    // whatever the item declares. A damaged item stops as ItemDamaged as soon
    // as that shows (its output passing the declared length at the latest),
    // after some of its bytes may have gone to the sink; a refusing sink stops
    // it as WriteFailed.
    [[nodiscard]] bool ReadItemContent(std::uint32_t index, CContentSink& sink, CarrierError* error = nullptr);
    [[nodiscard]] bool RemoveItem(std::uint32_t index);
    // True when the 16 bytes of a equal those of b, position by position.
    [[nodiscard]] static bool MatchVerifier(const std::array<std::uint8_t, 16>& a,
                                            const std::array<std::uint8_t, 16>& b);

    // --- Saving --------------------------------------------------------------
    // Writes count and digest into the buffer and the picture to `path`
    // (atomically where the system allows, see CAtomicFile). A target the
    // user may not write is refused as TargetWriteProtected.
    [[nodiscard]] bool SaveBitmapFile(const std::string& path, CarrierError* error = nullptr);

private:
    struct KnownFile
    {
        std::string m_strPath; // canonical
        FileStamp m_stamp;
    };

    void ScanItems();
    // Remembers the version of the file at `path` that matches the carrier.
    void RememberFile(const std::string& path, const FileStamp& stamp);
    void ClearDirectory();
    // Shared by AddMessage and AddFile.
    [[nodiscard]] bool AddItem(std::uint32_t kind, std::string_view title, CContentSource& content,
                               std::string_view password, CarrierError* error);

    std::uint32_t m_nBufferSize = 0;
    std::uint32_t m_nDataEnd = CARRIER_DATA_START;
    std::vector<std::unique_ptr<HiddenItem>> m_ppItems;
    std::uint32_t m_nItemCount = 0;
    BmpImage m_hBitmap; // the picture's description; its pixels live in m_pBuffer
    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    bool m_bModified = false;
    bool m_bLoaded = false;
    bool m_bDigestValid = false;
    std::vector<KnownFile> m_knownFiles;
};

} // namespace quillmere
