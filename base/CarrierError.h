#pragma once
// Room base: what every room of the engine speaks: error codes and content streams.

namespace quillmere {

// Why an engine operation failed. CarrierErrorText gives one English line for
// logs and the command-line tool; the GUI shows its own fixed texts.
enum class CarrierError
{
    None = 0,
    // Opening and parsing a picture.
    FileOpen,          // the file cannot be opened
    NotRegularFile,    // a FIFO, device, socket or folder where a picture file is expected
    FileRead,          // reading it failed
    NotBmp,            // no "BM" signature or not a BMP at all (nor a PNG, when the format was sniffed)
    Truncated,         // headers, colour table or pixel rows run past the end of the file
    BadHeader,         // header fields that make no sense (sizes, planes, ...)
    HeaderUnsupported, // an info header kind we do not read
    TooSmall,          // width or height below 16
    TopDown,           // negative height
    RleUnsupported,    // run-length encoded
    CompressionUnsupported,
    BitFieldsUnsupported, // 16-bit bit fields other than 5-5-5, or bit fields at another depth
    ColorsUsedInvalid,    // colours-used set on a true-colour picture
    BitCountUnsupported,
    TooLarge,    // more than MAX_PICTURE_PIXELS, or a 24-bit file that would pass 4 GiB
    OutOfMemory, // an allocation failed (picture, item or file alike)
    // Working with items.
    NotLoaded,
    NotEnoughSpace,
    TitleEmpty,
    TitleTooLong,
    PasswordEmpty,
    PasswordTooLong,
    PasswordHasZeroByte,  // it would end at that byte where it is read back from an item's key
    SourceFileUnreadable, // the file to hide cannot be opened or read completely
    NoSuchItem,
    ItemLocked,
    ItemDamaged, // its content cannot be deciphered or decompressed
    // Sealed items.
    ItemSealed,        // sealing an item that is sealed already
    PasswordTooShort,  // a new sealed item's password has fewer than MIN_NEW_SEALED_PASSWORD_BYTES bytes
    PasswordNotNew,    // sealing a classic item under the password it had, which its verifier gives away
    RandomUnavailable, // the system's secure random source (libsodium) cannot be had
    Cancelled,         // the caller stopped the operation; nothing changed
    // Saving.
    TargetNotRegularFile,
    TargetExists,         // the output exists and was not to be replaced
    TargetWriteProtected, // the output exists and the user may not write it
    FileLocked,           // another program is writing the carrier (its lock did not come free in time)
    WriteFailed,
    // Picture formats beside BMP.
    UnsupportedFormat,   // a recognised picture format other than BMP, PNG and JPEG (GIF, WebP, ...)
    NotPng,              // no PNG signature
    PngBadHeader,        // IHDR missing, misplaced or with values the format does not allow
    PngDamaged,          // chunks out of order or invalid, image data missing or not inflatable
    PngChecksum,         // a chunk's CRC or the image data's Adler-32 does not match
    PngMetadataTooLarge, // ancillary chunks beyond the reader's memory limits
    // Stealth items.
    StealthMix,             // stealth items asked for in a picture that holds classic or sealed items
    StealthUnlocked,        // classic or sealed items (or sealing) while a stealth payload is unlocked
    StealthPasswordDiffers, // a stealth item under another password than the unlocked payload's
    PictureTooFlat,         // too few bytes of the picture may change to carry the payload
    // JPEG pictures.
    JpegDamaged,              // markers or coded data that cannot be read whole (bad Huffman codes, ...)
    JpegPrecisionUnsupported, // 12 or 16 bits per sample
    JpegColorUnsupported,     // CMYK, YCCK, RGB or another component layout
    JpegCodingUnsupported,    // arithmetic or lossless coding
    JpegSamplingUnsupported,  // chroma sampled other than at full resolution under a usual luma sampling
    JpegTooManyScans,         // more progressive scans than JPEG_MAX_SCANS
    JpegScanWorkTooLarge,     // scans that together go over the blocks more than JPEG_MAX_SCAN_PASSES times
    JpegMetadataTooLarge,     // APPn and COM markers beyond the reader's memory limits
    JpegNeedsExactPixels,     // items in pixels saved as JPEG, whose pixels would not come back exact
    JpegFromPixels,           // a BMP or PNG saved as JPEG: only a JPEG's own coefficients are written
    JpegStealthNeedsJpeg,     // a JPEG whose stealth items changed saved as PNG or BMP: they live in its coefficients
    StealthNeedsPng,          // stealth items unlocked in a picture with fully transparent pixels saved as BMP
    JpegScansNotKept,        // stealth items in a progressive JPEG whose scans the writer cannot write back as they are
    StealthNotReadBack,      // a saved picture in which the unlocked stealth items did not read back: nothing replaced
    StealthPalette,          // stealth items asked for in a palette picture, whose colour numbers take no ±1 change
    StealthNeedsSixteenBits, // a 16-bit PNG whose stealth items changed saved as BMP: they live in its 16-bit samples
};

[[nodiscard]] const char* CarrierErrorText(CarrierError error);

// The engine's convention: an operation returns true, or false with the reason
// in `*error` when the caller asked for it (error may be null). These two end
// every operation: `return Fail(error, CarrierError::NoSuchItem);`,
// `return Succeed(error);` (which sets None).
inline bool Fail(CarrierError* error, CarrierError code)
{
    if (error != nullptr) {
        *error = code;
    }
    return false;
}

inline bool Succeed(CarrierError* error)
{
    if (error != nullptr) {
        *error = CarrierError::None;
    }
    return true;
}

} // namespace quillmere
