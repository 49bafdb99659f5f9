#include "app/OpenErrorText.h"

#include <QCoreApplication>

namespace quillmere {

namespace {

struct OpenReason
{
    CarrierError error;
    const char* text;
};

// Word for word the engine's CarrierErrorText, for translation.
const OpenReason kReasons[] = {
    {CarrierError::FileOpen, QT_TRANSLATE_NOOP("quillmere::OpenError", "the file cannot be opened")},
    {CarrierError::NotRegularFile, QT_TRANSLATE_NOOP("quillmere::OpenError", "not a regular file")},
    {CarrierError::FileRead, QT_TRANSLATE_NOOP("quillmere::OpenError", "the file cannot be read")},
    {CarrierError::NotBmp, QT_TRANSLATE_NOOP("quillmere::OpenError", "not a BMP or PNG picture")},
    {CarrierError::Truncated, QT_TRANSLATE_NOOP("quillmere::OpenError", "file is truncated")},
    {CarrierError::BadHeader, QT_TRANSLATE_NOOP("quillmere::OpenError", "BMP header is invalid")},
    {CarrierError::HeaderUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "this kind of BMP header is not supported")},
    {CarrierError::TooSmall, QT_TRANSLATE_NOOP("quillmere::OpenError", "picture smaller than 16 x 16 pixels")},
    {CarrierError::TopDown, QT_TRANSLATE_NOOP("quillmere::OpenError", "top-down BMP is not supported")},
    {CarrierError::RleUnsupported, QT_TRANSLATE_NOOP("quillmere::OpenError", "RLE-compressed BMP is not supported")},
    {CarrierError::CompressionUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "this BMP compression is not supported")},
    {CarrierError::BitFieldsUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "only 16-bit 5-5-5 bit fields are supported")},
    {CarrierError::ColorsUsedInvalid,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "colours-used must be 0 for a true-colour BMP")},
    {CarrierError::BitCountUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "this number of bits per pixel is not supported")},
    {CarrierError::TooLarge,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "picture is too large (at most 268435456 pixels, e.g. 16384 x 16384)")},
    {CarrierError::OutOfMemory, QT_TRANSLATE_NOOP("quillmere::OpenError", "not enough memory")},
    {CarrierError::FileLocked,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "another program is writing this file; try again later")},
    {CarrierError::WriteFailed, QT_TRANSLATE_NOOP("quillmere::OpenError", "writing the file failed")},
    {CarrierError::NotPng, QT_TRANSLATE_NOOP("quillmere::OpenError", "not a PNG file")},
    {CarrierError::PngBadHeader, QT_TRANSLATE_NOOP("quillmere::OpenError", "PNG header is invalid")},
    {CarrierError::PngDamaged, QT_TRANSLATE_NOOP("quillmere::OpenError", "PNG file is damaged")},
    {CarrierError::PngChecksum,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "PNG checksum mismatch: the file is damaged")},
    {CarrierError::PngMetadataTooLarge, QT_TRANSLATE_NOOP("quillmere::OpenError", "PNG metadata is too large")},
    {CarrierError::JpegDamaged,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "JPEG file is damaged: its coded data cannot be read whole")},
    {CarrierError::JpegPrecisionUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "only 8-bit JPEG pictures are supported (not 12 or 16 bits)")},
    {CarrierError::JpegColorUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError",
                       "only greyscale and YCbCr JPEG pictures are supported (not CMYK, YCCK or RGB)")},
    {CarrierError::JpegCodingUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "arithmetic-coded and lossless JPEG pictures are not supported")},
    {CarrierError::JpegSamplingUnsupported,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "this JPEG colour sampling is not supported")},
    {CarrierError::JpegTooManyScans,
     QT_TRANSLATE_NOOP("quillmere::OpenError", "JPEG picture has too many progressive scans (at most 500)")},
    {CarrierError::JpegMetadataTooLarge, QT_TRANSLATE_NOOP("quillmere::OpenError", "JPEG metadata is too large")},
    {CarrierError::JpegScanWorkTooLarge,
     QT_TRANSLATE_NOOP(
         "quillmere::OpenError",
         "JPEG picture's progressive scans go over it more than 32 times: reading it would take too long")},
};

} // namespace

const char* OpenErrorSource(CarrierError error)
{
    for (const OpenReason& reason : kReasons)
        if (reason.error == error)
            return reason.text;
    return "";
}

QString OpenErrorDetail(CarrierError error)
{
    const char* text = OpenErrorSource(error);
    // An error outside the list still has the engine's reason, untranslated.
    if (*text == '\0')
        return QString::fromUtf8(CarrierErrorText(error));
    return QCoreApplication::translate("quillmere::OpenError", text);
}

} // namespace quillmere
