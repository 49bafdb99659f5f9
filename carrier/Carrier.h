#pragma once
// Room carrier: the carrier object and its operations over the rooms below, and the table of protections.

#include "base/CarrierError.h"
#include "base/ContentStream.h"
#include "carrier/hidden/HiddenLayout.h"
#include "carrier/items/HiddenItem.h"
#include "carrier/items/ItemHeader.h"
#include "carrier/items/ItemLimits.h"
#include "carrier/picture/CarrierPicture.h"
#include "carrier/protection/Protection.h"
#include "carrier/protection/UnlockOptions.h"
#include "carrier/protection/stealth/StealthCoefficients.h"
#include "carrier/protection/stealth/StealthPicture.h"
#include "crypto/SealCosts.h"
#include "platform/FileStamp.h"
#include "platform/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The carrier: its picture, the pixel buffer that holds the hidden data, and
// the directory of the items hidden in it. Everything a caller does with a
// carrier goes through these operations; which bytes an item occupies, how
// it is protected and how the picture is stored stay behind them. Operations
// that can fail return false with the reason in `*error` (CarrierError.h) and
// then change nothing.
class CCarrier
{
public:
    CCarrier();
    virtual ~CCarrier();
    CCarrier(const CCarrier&) = delete;
    CCarrier& operator=(const CCarrier&) = delete;
    // A carrier loaded elsewhere (on another thread, say) can take the place of this one.
    CCarrier(CCarrier&&) noexcept;
    CCarrier& operator=(CCarrier&&) noexcept;

    // --- Picture ---------------------------------------------------------
    // Loads a picture file; on failure the carrier stays exactly as it was.
    // Only a regular file is read (a FIFO or device is refused without blocking).
    [[nodiscard]] bool LoadBitmapFile(const std::string& path, CarrierError* error = nullptr);
    // The same from a file the caller opened (and may hold locked) as `path`.
    [[nodiscard]] bool LoadBitmapFile(CInputFile& file, const std::string& path, CarrierError* error = nullptr);
    // The same from a whole picture file held in memory (no file is remembered for ChangedOnDisk).
    [[nodiscard]] bool LoadBitmapMemory(const std::uint8_t* data, std::size_t size, CarrierError* error = nullptr);
    // Whether saving to `path` would replace a file that changed on disk since
    // this carrier was loaded from it or last saved to it (also when it was
    // replaced by another file of that name). False when nothing is there.
    [[nodiscard]] bool ChangedOnDisk(const std::string& path) const;
    [[nodiscard]] bool IsLoaded() const { return m_bLoaded; }
    [[nodiscard]] bool IsModified() const { return m_bModified; }
    [[nodiscard]] std::int32_t Width() const { return m_hBitmap.image.width; }
    [[nodiscard]] std::int32_t Height() const { return m_hBitmap.image.height; }
    // Bits per pixel of the file as loaded or last saved.
    [[nodiscard]] std::uint16_t FileBitCount() const { return m_hBitmap.image.fileBitCount; }
    // The format of the file as loaded or last saved (a JPEG saved as PNG or BMP is that picture from then on).
    [[nodiscard]] CarrierFormat Format() const { return m_hBitmap.format; }
    // A JPEG's coefficients as loaded (null for other formats).
    [[nodiscard]] const JpegPicture* Jpeg() const { return m_hBitmap.jpeg.get(); }
    // A JPEG saved as JPEG keeps all of its file's metadata; this removes the
    // location (the Exif GPS directory) from it, and nothing else.
    void StripLocation(bool strip) { m_hBitmap.jpegStripLocation = strip; }
    // Whether the picture is a JPEG whose Exif records where it was taken.
    [[nodiscard]] bool RecordsLocation() const;
    // Whether the picture is transparent (a PNG with an alpha channel or
    // tRNS). Its alpha plane is kept beside the buffer and written back when
    // saved as PNG; a BMP cannot hold it, and once saved as BMP it is gone.
    [[nodiscard]] bool HasAlpha() const { return m_hBitmap.alpha != nullptr; }
    // That alpha plane, one byte a pixel in the buffer's row order; null without transparency.
    [[nodiscard]] const std::uint8_t* Alpha() const { return m_hBitmap.alpha.get(); }
    // A 16-bit PNG's own samples (CarrierPicture::samples16), which stealth items change; empty otherwise.
    [[nodiscard]] const std::vector<std::uint16_t>& Samples16() const { return m_hBitmap.samples16; }
    // Whether any pixel is fully transparent: such pixels carry no stealth payload.
    [[nodiscard]] bool HasTransparentPixel() const;
    [[nodiscard]] std::uint32_t BufferSize() const { return m_nBufferSize; }
    // Buffer offset just past the last item, where the next one would begin.
    [[nodiscard]] std::uint32_t DataEnd() const { return m_nDataEnd; }
    // The pixel buffer. Writing into it goes behind the directory's back: for
    // tools and tests that forge or damage carriers. Null for a JPEG until
    // EnsurePixels: its size (BufferSize) is known from the start.
    [[nodiscard]] const std::uint8_t* Buffer() const { return m_pBuffer.get(); }
    [[nodiscard]] std::uint8_t* Buffer() { return m_pBuffer.get(); }
    // A JPEG is loaded as its coefficients only; its pixels are decoded here,
    // on first need: by the operations that work in pixels (classic and
    // sealed items, a save or conversion to PNG or BMP), or by a caller that
    // shows or analyses them. Stealth work, listing and extracting never
    // decode. The decoded pixels are those of the file as loaded, whatever
    // stealth changes its coefficients took since. None when the buffer is
    // there; the decoder's refusal or OutOfMemory otherwise (nothing
    // changed). Not thread-safe, like every change to the carrier: a caller
    // that shows the picture decodes where it loaded it.
    [[nodiscard]] CarrierError EnsurePixels();
    // Whether the buffer holds the pixels (always, but for a JPEG not yet decoded).
    [[nodiscard]] bool PixelsDecoded() const { return m_pBuffer != nullptr; }
    // "%d X %d" of width and height; empty when nothing is loaded.
    [[nodiscard]] std::string GetSizeText() const;

    // --- Space (in hidden bytes: four buffer bytes carry one) ---------------
    // The item area: everything after the digest and the count.
    [[nodiscard]] std::uint32_t Capacity() const;
    // What the items found or added take.
    [[nodiscard]] std::uint32_t UsedBytes() const;
    // What is free after them; FreeBufferBytes in buffer bytes.
    [[nodiscard]] std::uint32_t FreeBytes() const { return FreeBufferBytes() / 4; }
    [[nodiscard]] std::uint32_t FreeBufferBytes() const;

    // --- Directory ---------------------------------------------------------
    [[nodiscard]] std::uint32_t ItemCount() const { return m_nItemCount; }
    // A copy of the entry (index below ItemCount): a locked one's verifier is
    // read from the buffer, so the directory itself holds only small records.
    [[nodiscard]] HiddenItem Item(std::uint32_t index) const;
    // Buffer bytes the item occupies (next offset, or m_nDataEnd, minus its own).
    [[nodiscard]] std::uint32_t ItemSize(std::uint32_t index) const;
    // An unlocked item's content length before compression; 0 for a locked item or an index past the directory.
    [[nodiscard]] std::uint32_t ContentLength(std::uint32_t index) const;
    // Whether the digest matched when the picture was loaded or last saved
    // (false when nothing is loaded, and for a JPEG: its pixels, decoded or
    // not, cannot hold classic or sealed items, so it is never scanned for them).
    [[nodiscard]] bool DigestValid() const { return m_bDigestValid; }

    // --- Items ---------------------------------------------------------------
    // Hiding: a message (subject and text) or a file (its name is the title),
    // protected as `protection` says (classic by default), under a password
    // NewItemPasswordError allows (carrier/items/PasswordRules.h).
    [[nodiscard]] bool AddMessage(std::string_view subject, std::string_view content, std::string_view password,
                                  CarrierError* error = nullptr);
    [[nodiscard]] bool AddMessage(std::string_view subject, std::string_view content, std::string_view password,
                                  ItemProtection protection, CarrierError* error = nullptr);
    [[nodiscard]] bool AddFile(const std::string& path, std::string_view password, CarrierError* error = nullptr);
    [[nodiscard]] bool AddFile(const std::string& path, std::string_view password, ItemProtection protection,
                               CarrierError* error = nullptr);
    // The same from content read piece by piece: the title is the message's
    // subject or the file's name. Input that cannot fit the free space however
    // well it compresses is refused as NotEnoughSpace as soon as that is
    // certain, so an endless input ends; memory stays within about half the
    // free buffer bytes plus zlib's state. See ContentBuilder.h.
    [[nodiscard]] bool AddMessage(std::string_view subject, CContentSource& content, std::string_view password,
                                  CarrierError* error = nullptr);
    [[nodiscard]] bool AddMessage(std::string_view subject, CContentSource& content, std::string_view password,
                                  ItemProtection protection, CarrierError* error = nullptr);
    [[nodiscard]] bool AddFile(CContentSource& content, std::string_view title, std::string_view password,
                               CarrierError* error = nullptr);
    [[nodiscard]] bool AddFile(CContentSource& content, std::string_view title, std::string_view password,
                               ItemProtection protection, CarrierError* error = nullptr);
    // Whether AddMessage would find room for this message now: the same sizing, nothing written.
    [[nodiscard]] bool MessageFits(std::string_view subject, std::string_view content,
                                   ItemProtection protection = ItemProtection::Classic) const;
    // Whether AddFile would find room for the file now. The file's size settles it where it can; the file is
    // read and compressed as AddFile would only when compression decides. False with `error` set when the
    // file cannot be read.
    [[nodiscard]] bool FileFits(const std::string& path, CarrierError* error = nullptr,
                                ItemProtection protection = ItemProtection::Classic) const;
    // The Argon2id costs new sealed items get (SEAL_DEFAULT_COSTS unless set).
    // False (nothing changed) for costs below the minimum or over the ceiling.
    [[nodiscard]] bool SetSealCosts(const SealCosts& costs);
    [[nodiscard]] SealCosts SealingCosts() const { return m_sealCosts; }
    // Unlocks every locked item hidden under the password; `unlocked` receives
    // how many (a password that opens nothing is no failure). Classic items
    // open by their verifier, for passwords of at most MAX_PASSWORD_BYTES
    // bytes only; sealed items by deriving their keys, as `options` allows.
    // False when nothing is loaded, as Cancelled when the options' progress
    // callback said so (nothing changed then), or as OutOfMemory when a
    // classic item could not be tried (the others are unlocked all the same,
    // and counted). A sealed item that lacks the memory to be tried (its key
    // derivation may ask for 1 GiB) is no failure: it stays locked, counted in
    // UnlockReport::m_nOutOfMemory.
    [[nodiscard]] bool UnlockItems(std::string_view password, std::uint32_t& unlocked, CarrierError* error = nullptr);
    [[nodiscard]] bool UnlockItems(std::string_view password, const UnlockOptions& options, UnlockReport& report,
                                   CarrierError* error = nullptr);
    // Reads an unlocked item's content (decompressed) into `content`.
    [[nodiscard]] bool ReadItemContent(std::uint32_t index, std::vector<std::uint8_t>& content,
                                       CarrierError* error = nullptr) const;
    // Streams it into `sink` in pieces of at most 64 KiB: memory stays bounded
    // whatever the item declares. A damaged item stops as ItemDamaged as soon
    // as that shows (its output passing the declared length at the latest),
    // after some of its bytes may have gone to the sink; a refusing sink stops
    // it as WriteFailed.
    [[nodiscard]] bool ReadItemContent(std::uint32_t index, CContentSink& sink, CarrierError* error = nullptr) const;
    // Removes the item and closes the gap: the items behind it move down, and
    // the low bits of the buffer bytes that become free get random values, so
    // that nothing of the item stays behind. RandomUnavailable (nothing
    // changed) when no random bits can be had. A stealth item's removal hides
    // the rest of its payload again, at the limit set or, for a payload made at
    // a higher one, at the least that holds the rest (never above what the
    // whole took); refused as that embedding is (NotEnoughSpace,
    // PictureTooFlat, OutOfMemory, RandomUnavailable), nothing changed.
    [[nodiscard]] bool RemoveItem(std::uint32_t index, CarrierError* error = nullptr);
    // Replaces an unlocked classic item by a sealed one with the same title,
    // time and content under `newPassword`, at the end of the item area; the
    // classic item is removed as RemoveItem does. The classic item's own
    // password is refused (PasswordNotNew): its verifier gives it away, in
    // this carrier and in every copy saved before. ItemSealed for a sealed
    // item, ItemDamaged when its content does not read back whole,
    // NotEnoughSpace when the sealed form does not fit the room the classic one
    // leaves plus the free space. On failure nothing changes.
    [[nodiscard]] bool SealItem(std::uint32_t index, std::string_view newPassword, CarrierError* error = nullptr);

    // --- Stealth items -------------------------------------------------------
    // A picture holds at most one stealth payload: items of protection Stealth
    // spread over the whole picture under one password, which nothing but that
    // password finds. UnlockItems tries it where the picture holds no classic
    // or sealed items, for a password a new payload would take (8 to 255
    // bytes): one Argon2id derivation, one step of the options' progress (a
    // work budget below one default derivation skips it); its items then follow in the
    // directory like any unlocked ones. AddMessage/AddFile with Stealth add to
    // the unlocked payload (same password only: StealthPasswordDiffers), or,
    // with none unlocked, start a new one, which replaces whatever payload the
    // picture may hold unseen. Each change re-embeds the whole payload into the
    // picture as loaded, under a fresh salt; RemoveItem of the last one leaves
    // no payload. Refusals: StealthMix (classic or sealed items are present),
    // StealthUnlocked (classic or sealed items, or sealing, while a payload is
    // unlocked), NotEnoughSpace past the limit, PictureTooFlat. A damaged
    // payload is counted in UnlockReport::m_nStealthDamaged. A carrier with
    // stealth items is saved without count and digest.
    //
    // A JPEG keeps its payload in its coefficients instead (±1 changes of AC
    // coefficients, never DC), re-embedded from the coefficients as loaded; it
    // is saved as JPEG only (JpegStealthNeedsJpeg for PNG or BMP once its
    // payload changed), its classic and sealed items as PNG or BMP only.
    //
    // Bytes of stored titles and contents one new payload of a single item may
    // hold at the current limit (the framing deducted; transparent pixels carry
    // nothing); 0 where classic or sealed items are present or nothing is loaded.
    // In pixels the limit counts the colour bytes the costs let change
    // (StealthPlaintextCapacity in StealthPicture.h): a flat picture, or one
    // with too few such bytes for the header, has 0, and its add is refused as
    // PictureTooFlat. The first call on a picture computes its costs (about two
    // seconds for 12 megapixels); later ones reuse the count while the picture
    // as loaded stays the same.
    [[nodiscard]] std::uint64_t StealthCapacity() const;
    // Bytes the unlocked (or just started) payload takes of the room at the
    // current limit, its framing included; 0 without one.
    [[nodiscard]] std::uint64_t StealthUsedBytes() const;
    // Bytes of stored title and content one more stealth item may take now:
    // beside the unlocked payload, or StealthCapacity() without one.
    [[nodiscard]] std::uint64_t StealthFreeBytes() const;
    // Why no stealth item can be added now, however small: StealthMix
    // (classic or sealed items are present), PictureTooFlat (the picture has
    // no room at the current limit: too small or too flat), NotEnoughSpace
    // (the unlocked payload leaves none), NotLoaded, PictureStealthRefusal's
    // answers; None when one may be.
    [[nodiscard]] CarrierError StealthRefusal() const;
    // JpegScansNotKept for a progressive JPEG whose scans a save cannot write
    // back as they are (JpegScansKept): stealth items hidden in it would not
    // be found in the saved file, so none is hidden. None otherwise.
    [[nodiscard]] CarrierError JpegStealthRefusal() const;
    // What the picture itself refuses stealth items for, known before any
    // password: StealthPalette for a palette picture (a PNG of colour type 3,
    // a BMP of 1, 4 or 8 bits a pixel), whose colour numbers take no ±1
    // change; JpegStealthRefusal's answer otherwise.
    [[nodiscard]] CarrierError PictureStealthRefusal() const;
    // The limit hiding keeps to, in message bits per usable colour byte:
    // STEALTH_DEFAULT_LIMIT unless set. Above the default the picture is
    // easier to detect (docs/SECURITY.md): callers warn. False (unchanged)
    // outside (0, STEALTH_MAX_LIMIT].
    [[nodiscard]] bool SetStealthPayloadLimit(double bitsPerByte);
    [[nodiscard]] double StealthPayloadLimit() const { return m_stealth.m_dLimit; }
    // The same for a JPEG, in message bits per non-zero AC coefficient (every
    // component counted): STEALTH_JPEG_DEFAULT_LIMIT unless set.
    [[nodiscard]] bool SetStealthJpegPayloadLimit(double bitsPerCoefficient);
    [[nodiscard]] double StealthJpegPayloadLimit() const { return m_stealth.m_dJpegLimit; }
    // Whether the directory holds an unlocked (or just started) stealth payload.
    [[nodiscard]] bool StealthUnlocked() const { return m_bStealth; }
    // The key derivation's costs for stealth payloads. The format fixes the
    // default; a payload hidden under other costs opens only under them (for
    // tests and benchmarks). False (unchanged) outside the valid range.
    [[nodiscard]] bool SetStealthCosts(const SealCosts& costs);
    [[nodiscard]] SealCosts StealthCosts() const { return m_stealth.m_costs; }

    // --- Saving --------------------------------------------------------------
    // Writes count and digest into the buffer and the picture to `path` in
    // `format` (atomically where the system allows, see CAtomicFile). A target
    // the user may not write is refused as TargetWriteProtected. JPEG is
    // refused (JpegNeedsExactPixels): the items live in exact pixels; but a
    // JPEG without classic or sealed items is written from its coefficients,
    // stealth payload and all. A JPEG whose stealth payload changed is refused
    // as PNG or BMP (JpegStealthNeedsJpeg). An unlocked stealth payload in a
    // picture with fully transparent pixels is refused as BMP (StealthNeedsPng):
    // the BMP would count those pixels as carrying the payload, which then no
    // longer opens. A 16-bit PNG whose stealth payload changed is refused in any
    // other format (StealthNeedsSixteenBits): the payload lives in its 16-bit
    // samples. A file that carries the unlocked stealth payload is read
    // back before it replaces anything: StealthNotReadBack, nothing replaced,
    // unless the payload opens in it with the same items.
    [[nodiscard]] bool SaveBitmapFile(const std::string& path, CarrierFormat format, CarrierError* error = nullptr);
    // The same as a 24-bit BMP.
    [[nodiscard]] bool SaveBitmapFile(const std::string& path, CarrierError* error = nullptr)
    {
        return SaveBitmapFile(path, CarrierFormat::Bmp, error);
    }
    // Writes the picture to `path` in `format` as it stands: without unsaved
    // changes the buffer goes out exactly as loaded (items and all; a picture
    // that holds no carrier, or a damaged one, stays what it was); with
    // unsaved changes it is saved as SaveBitmapFile saves it. As JPEG, only a
    // JPEG without unsaved changes is written, from its own coefficients
    // (JpegFromPixels for another picture, JpegNeedsExactPixels with changes).
    // StealthNeedsPng as for SaveBitmapFile, changed or not.
    [[nodiscard]] bool ConvertBitmapFile(const std::string& path, CarrierFormat format, CarrierError* error = nullptr);

private:
    // One directory entry as held: a few bytes per item, since a forged
    // directory may hold one item per 104 buffer bytes. Only an unlocked item
    // has `m_pOpened`, the whole entry (title, key, sealed record), whose
    // offset RemoveItem keeps equal to the record's.
    struct DirectoryRecord
    {
        std::unique_ptr<HiddenItem> m_pOpened;
        std::uint32_t m_nOffset = 0;
        std::uint32_t m_tTime = 0;
        std::uint8_t m_nFlags = 0;
        ItemProtection m_protection = ItemProtection::Classic;
    };

    struct KnownFile
    {
        std::string m_strPath; // canonical
        FileStamp m_stamp;
    };

    // Whether a save writes count and digest: where classic or sealed items are
    // in the pixels, and in a picture that never took stealth changes; never
    // beside a stealth payload or its erased traces, which they would mark
    // as this program's.
    [[nodiscard]] bool CarriesCountAndDigest() const;
    // Both saves; `storeCountAndDigest` writes count and digest into the buffer first (where CarriesCountAndDigest).
    [[nodiscard]] bool WritePictureFile(const std::string& path, CarrierFormat format, bool storeCountAndDigest,
                                        CarrierError* error);
    // WriteCarrierPicture of the carrier's picture; a picture that carries the
    // unlocked stealth items in `format` is written whole into memory first and
    // read back, and reaches `file` only if they open in it as they are
    // (StealthNotReadBack otherwise). CarrierSaveCheck.cpp.
    [[nodiscard]] bool WriteCheckedPicture(std::FILE* file, CarrierFormat format, CarrierError* error) const;
    // After a save in `format`: the carrier is the picture that file holds from
    // now on (its format, transparency and digest as loading it would find them).
    void AdoptWrittenFile(CarrierFormat format);
    // Takes a picture just read (from `known`, when it came from a file) as the carrier's.
    [[nodiscard]] bool AdoptPicture(CarrierPicture& picture, std::vector<KnownFile> known, CarrierError* error);
    void ScanItems();
    // Remembers the version of the file at `path` that matches the carrier.
    void RememberFile(const std::string& path, const FileStamp& stamp);
    void ClearDirectory();
    // Shared by AddMessage and AddFile.
    [[nodiscard]] bool AddItem(std::uint32_t kind, std::string_view title, CContentSource& content,
                               std::string_view password, ItemProtection protection, CarrierError* error);
    // The one write path of AddItem and SealItem: `entry` (title, time, flags
    // and protection set) protected as its protection says and handed to
    // `sink`, when it takes at most `room` buffer bytes (`size` then says how
    // many). The plain stored title and content are wiped on the way out.
    [[nodiscard]] CarrierError ProtectNewItem(std::string_view password, ItemHeader& header,
                                              std::vector<std::uint8_t>& titleStored,
                                              std::vector<std::uint8_t>& contentStored, std::uint64_t room,
                                              const ItemByteSink& sink, HiddenItem& entry, std::uint64_t& size) const;
    // The item at `index` when it is unlocked; null with NotLoaded, NoSuchItem or ItemLocked.
    [[nodiscard]] const HiddenItem* UnlockedItem(std::uint32_t index, CarrierError* error) const;
    // Makes the item just written at the data end (`size` buffer bytes) the last one.
    // `item` is whole and unlocked; ReserveItem made room for its record first.
    void AppendItem(std::unique_ptr<HiddenItem> item, std::uint64_t size);
    // Room for one more record, so that AppendItem cannot fail; may throw std::bad_alloc.
    void ReserveItem();

    // Stealth items (CarrierStealth.cpp).
    // The view of `bytes` with `samples16` (the picture's 16-bit samples of the
    // same state, or empty): a picture keeps those only while both agree in size.
    [[nodiscard]] StealthPictureView StealthView(const std::uint8_t* bytes,
                                                 const std::vector<std::uint16_t>& samples16) const;
    [[nodiscard]] bool AddStealthItem(std::uint32_t kind, std::string_view title, CContentSource& content,
                                      std::string_view password, CarrierError* error);
    // Whether a stealth item of this stored title and content would fit beside the payload's items.
    [[nodiscard]] bool StealthItemFits(std::string_view title, std::uint64_t contentStored) const;
    // The free buffer bytes a content builder is given so that it refuses what no payload could hold.
    [[nodiscard]] std::uint64_t StealthBuilderRoom() const;
    [[nodiscard]] CarrierError UnlockStealth(std::string_view password, const UnlockOptions& options,
                                             UnlockReport& report);
    [[nodiscard]] bool RemoveStealthItem(std::uint32_t index, CarrierError* error);
    // The least payload limit (the current one or above) at which a payload of
    // `plaintextBytes` fits the picture as loaded; 0 when none up to STEALTH_MAX_LIMIT does.
    [[nodiscard]] double StealthLimitFor(std::size_t plaintextBytes);
    // The payload's items, from the directory, skipping `skip` (or none: ~0).
    [[nodiscard]] std::vector<const StealthItem*> StealthItems(std::uint32_t skip) const;
    // Re-embeds `items` under `password` into the picture as loaded (none: no payload, `erase` wiping
    // the header the picture as loaded holds under it).
    [[nodiscard]] CarrierError EmbedStealth(const std::vector<const StealthItem*>& items, std::string_view password,
                                            bool erase);
    // One embedding into the picture as loaded, the buffer left as it ends.
    [[nodiscard]] CarrierError EmbedStealthOnce(const std::vector<const StealthItem*>& items, std::string_view password,
                                                bool erase);
    // Keeps the picture as loaded beside the buffer, from the first stealth change on.
    [[nodiscard]] bool KeepLoadedPicture();
    void ForgetStealth();
    // The 16-bit samples as loaded into the picture's own, and back (no-ops without them).
    void RestoreLoadedSamples16();
    void KeepSamples16AsLoaded();
    // Stealth items in a JPEG's coefficients (CarrierJpegStealth.cpp).
    [[nodiscard]] bool GatherJpeg(std::vector<std::int16_t>& values) const;
    void ScatterJpeg(const std::vector<std::int16_t>& values);
    [[nodiscard]] StealthCoefficientView JpegStealthView(const std::vector<std::int16_t>& values) const;
    // Plaintext bytes a payload may hold in the picture as loaded (or as it stands, before any stealth change).
    [[nodiscard]] std::size_t StealthPlaintextRoom() const;
    // The usable and changeable bytes of that picture (not a JPEG), counted once for as long as its bytes stay.
    [[nodiscard]] StealthByteCount PixelStealthBytes() const;
    [[nodiscard]] CarrierError EmbedJpegStealth(const std::vector<const StealthItem*>& items, std::string_view password,
                                                bool erase);
    [[nodiscard]] CarrierError ReadJpegStealth(std::string_view password, std::vector<StealthItem>& items) const;
    // Makes the coefficients as they stand the ones later embeddings start from.
    [[nodiscard]] bool KeepJpegAsLoaded();

    std::uint32_t m_nBufferSize = 0;
    std::uint32_t m_nDataEnd = CARRIER_DATA_START;
    std::vector<DirectoryRecord> m_directory;
    std::uint32_t m_nItemCount = 0;
    CarrierPicture m_hBitmap; // the picture as loaded; its pixels live in m_pBuffer
    std::unique_ptr<std::uint8_t[]> m_pBuffer;
    bool m_bModified = false;
    bool m_bLoaded = false;
    bool m_bDigestValid = false;
    std::vector<KnownFile> m_knownFiles;
    SealCosts m_sealCosts = SEAL_DEFAULT_COSTS;
    // Stealth: the picture as loaded (kept once a payload is re-embedded), the
    // unlocked payload's password, and whether the picture as loaded holds it.
    std::unique_ptr<std::uint8_t[]> m_pLoaded;
    std::vector<std::uint16_t> m_samples16Loaded; // a 16-bit PNG's samples as loaded, beside m_pLoaded
    std::string m_strStealthPassword;
    bool m_bStealth = false;
    bool m_bLoadedPayload = false;
    // Whether the pixels took a stealth embedding or erasure since loading
    // (not merely a copy of the picture kept for one that failed).
    bool m_bStealthPixels = false;
    StealthSettings m_stealth;
    // A JPEG's coefficients as loaded (all components one after the other,
    // kept from the first stealth change on), and whether its own changed.
    std::vector<std::int16_t> m_jpegLoaded;
    bool m_bJpegStealthChanged = false;
    // The AC count the room is figured from, of m_jpegLoaded or (when that is
    // empty) of the coefficients as they stand; reset when either changes.
    mutable std::optional<StealthAcCount> m_jpegAcCount;
    mutable bool m_bJpegAcCountOfLoaded = false;
    // PixelStealthBytes' last count, and a hash of the bytes it counted: the costs take seconds in a large picture.
    mutable StealthByteCount m_stealthBytes;
    mutable std::uint64_t m_nStealthBytesHash = 0;
    mutable bool m_bStealthBytesCounted = false;
};

} // namespace quillmere
