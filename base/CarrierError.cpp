#include "base/CarrierError.h"

namespace quillmere {

const char* CarrierErrorText(CarrierError error)
{
    switch (error) {
    case CarrierError::None:
        return "no error";
    case CarrierError::FileOpen:
        return "the file cannot be opened";
    case CarrierError::NotRegularFile:
        return "not a regular file";
    case CarrierError::FileRead:
        return "the file cannot be read";
    case CarrierError::NotBmp:
        return "not a BMP or PNG picture";
    case CarrierError::Truncated:
        return "file is truncated";
    case CarrierError::BadHeader:
        return "BMP header is invalid";
    case CarrierError::HeaderUnsupported:
        return "this kind of BMP header is not supported";
    case CarrierError::TooSmall:
        return "picture smaller than 16 x 16 pixels";
    case CarrierError::TopDown:
        return "top-down BMP is not supported";
    case CarrierError::RleUnsupported:
        return "RLE-compressed BMP is not supported";
    case CarrierError::CompressionUnsupported:
        return "this BMP compression is not supported";
    case CarrierError::BitFieldsUnsupported:
        return "only 16-bit 5-5-5 bit fields are supported";
    case CarrierError::ColorsUsedInvalid:
        return "colours-used must be 0 for a true-colour BMP";
    case CarrierError::BitCountUnsupported:
        return "this number of bits per pixel is not supported";
    case CarrierError::TooLarge:
        return "picture is too large (at most 268435456 pixels, e.g. 16384 x 16384)";
    case CarrierError::OutOfMemory:
        return "not enough memory";
    case CarrierError::NotLoaded:
        return "no picture is loaded";
    case CarrierError::NotEnoughSpace:
        return "not enough carrier free space";
    case CarrierError::TitleEmpty:
        return "title is empty";
    case CarrierError::TitleTooLong:
        return "title is too long";
    case CarrierError::PasswordEmpty:
        return "password is empty";
    case CarrierError::PasswordTooLong:
        return "password is too long (15 bytes at most; 255 for a sealed item)";
    case CarrierError::PasswordHasZeroByte:
        return "password contains a zero byte";
    case CarrierError::SourceFileUnreadable:
        return "the file to hide cannot be read";
    case CarrierError::NoSuchItem:
        return "no such item";
    case CarrierError::ItemLocked:
        return "item is locked";
    case CarrierError::ItemDamaged:
        return "item is damaged";
    case CarrierError::ItemSealed:
        return "item is sealed already";
    case CarrierError::PasswordTooShort:
        return "a sealed item's password needs at least 8 bytes: a shorter one falls to a handful of guesses";
    case CarrierError::PasswordNotNew:
        return "the new password is the classic item's own, which anyone holding a copy of the carrier reads in "
               "microseconds: a sealed item needs a new password";
    case CarrierError::RandomUnavailable:
        return "the system's secure random source is not available";
    case CarrierError::Cancelled:
        return "cancelled";
    case CarrierError::TargetNotRegularFile:
        return "the target is not a regular file";
    case CarrierError::TargetExists:
        return "the file exists already";
    case CarrierError::TargetWriteProtected:
        return "the file is write-protected";
    case CarrierError::FileLocked:
        return "another program is writing this file; try again later";
    case CarrierError::WriteFailed:
        return "writing the file failed";
    case CarrierError::UnsupportedFormat:
        return "unsupported picture format: hidden items need a BMP, PNG or JPEG picture";
    case CarrierError::NotPng:
        return "not a PNG file";
    case CarrierError::PngBadHeader:
        return "PNG header is invalid";
    case CarrierError::PngDamaged:
        return "PNG file is damaged";
    case CarrierError::PngChecksum:
        return "PNG checksum mismatch: the file is damaged";
    case CarrierError::PngMetadataTooLarge:
        return "PNG metadata is too large";
    case CarrierError::StealthMix:
        return "hide stealth items in a picture without classic or sealed items";
    case CarrierError::StealthUnlocked:
        return "a stealth payload is unlocked: classic or sealed items would give it away";
    case CarrierError::StealthPasswordDiffers:
        return "the picture's stealth items are under another password: hiding under this one would destroy them";
    case CarrierError::PictureTooFlat:
        return "the picture is too flat to hide stealth items: too few of its bytes may change";
    case CarrierError::JpegDamaged:
        return "JPEG file is damaged: its coded data cannot be read whole";
    case CarrierError::JpegPrecisionUnsupported:
        return "only 8-bit JPEG pictures are supported (not 12 or 16 bits)";
    case CarrierError::JpegColorUnsupported:
        return "only greyscale and YCbCr JPEG pictures are supported (not CMYK, YCCK or RGB)";
    case CarrierError::JpegCodingUnsupported:
        return "arithmetic-coded and lossless JPEG pictures are not supported";
    case CarrierError::JpegSamplingUnsupported:
        return "this JPEG colour sampling is not supported";
    case CarrierError::JpegTooManyScans:
        return "JPEG picture has too many progressive scans (at most 500)";
    case CarrierError::JpegScanWorkTooLarge:
        return "JPEG picture's progressive scans go over it more than 32 times: reading it would take too long";
    case CarrierError::JpegMetadataTooLarge:
        return "JPEG metadata is too large";
    case CarrierError::JpegNeedsExactPixels:
        return "hidden items in pixels cannot be saved as JPEG, which would change the pixels: save as PNG or BMP";
    case CarrierError::JpegFromPixels:
        return "a BMP or PNG picture cannot be saved as JPEG: only a JPEG picture is saved as JPEG";
    case CarrierError::JpegStealthNeedsJpeg:
        return "stealth items in a JPEG picture are kept only when it is saved as JPEG";
    case CarrierError::StealthNeedsPng:
        return "stealth items in a transparent picture are kept only when it is saved as PNG";
    case CarrierError::JpegScansNotKept:
        return "this progressive JPEG's scans cannot be written back as they are: stealth items in it would be lost "
               "on saving";
    case CarrierError::StealthNotReadBack:
        return "the saved picture was read back and its stealth items did not open as they are: the file was not "
               "replaced";
    case CarrierError::StealthPalette:
        return "stealth items need a picture of true colours or grey levels; a palette picture's colour numbers "
               "cannot take +1 or -1 changes";
    case CarrierError::StealthNeedsSixteenBits:
        return "stealth items in a 16-bit picture are kept only when it is saved as PNG";
    }
    return "unknown error";
}

} // namespace quillmere
