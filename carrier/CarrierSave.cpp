#include "carrier/Carrier.h"
#include "carrier/hidden/CarrierDigest.h"
#include "carrier/hidden/HiddenWriter.h"
#include "carrier/picture/bmp/BmpCover.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quillmere {

bool CCarrier::SaveBitmapFile(const std::string& path, CarrierFormat format, CarrierError* error)
{
    return WritePictureFile(path, format, true, error);
}

bool CCarrier::ConvertBitmapFile(const std::string& path, CarrierFormat format, CarrierError* error)
{
    return WritePictureFile(path, format, m_bModified, error);
}

bool CCarrier::WritePictureFile(const std::string& path, CarrierFormat format, bool storeCountAndDigest,
                                CarrierError* error)
{
    if (!m_bLoaded || m_nBufferSize < CARRIER_DATA_START) {
        return Fail(error, CarrierError::NotLoaded);
    }
    // A JPEG is written from its coefficients, not from the buffer: classic
    // and sealed items and the digest would not be in it, stealth items are.
    const bool jpegSource = m_hBitmap.format == CarrierFormat::Jpeg && Jpeg() != nullptr;
    const bool itemsInPixels = m_nItemCount > 0 && !m_bStealth;
    if (format == CarrierFormat::Jpeg && storeCountAndDigest && (!jpegSource || itemsInPixels)) {
        return Fail(error, CarrierError::JpegNeedsExactPixels);
    }
    if (format == CarrierFormat::Jpeg && !jpegSource) {
        return Fail(error, CarrierError::JpegFromPixels);
    }
    // The decoded pixels no longer show a JPEG whose stealth payload changed.
    if (format != CarrierFormat::Jpeg && m_bJpegStealthChanged) {
        return Fail(error, CarrierError::JpegStealthNeedsJpeg);
    }
    // A 16-bit PNG's payload lives in its 16-bit samples, which only a PNG keeps.
    if (format != CarrierFormat::Png && m_bStealth && m_bStealthPixels && !m_hBitmap.samples16.empty()) {
        return Fail(error, CarrierError::StealthNeedsSixteenBits);
    }
    // The payload skips fully transparent pixels; a BMP has none, so a reader
    // of it would look for the payload in the wrong bytes.
    if (format == CarrierFormat::Bmp && m_bStealth && Jpeg() == nullptr && HasTransparentPixel()) {
        return Fail(error, CarrierError::StealthNeedsPng);
    }
    // Only a PNG or BMP is written from the pixels.
    if (format != CarrierFormat::Jpeg) {
        const CarrierError decoded = EnsurePixels();
        if (decoded != CarrierError::None) {
            return Fail(error, decoded);
        }
    }
    CAtomicFile file;
    const CarrierError opened = file.Open(path, CAtomicFile::LinkPolicy::Follow);
    if (opened != CarrierError::None) {
        return Fail(error, opened);
    }

    // A failed save must leave the buffer as it was: keep the bytes that the
    // count and digest overwrite.
    // (A JPEG written as JPEG may have no buffer yet, and writes none.)
    std::array<std::uint8_t, CARRIER_DATA_START> saved{};
    if (m_pBuffer) {
        std::memcpy(saved.data(), m_pBuffer.get(), saved.size());
    }
    const auto fail = [&](CarrierError code) {
        if (m_pBuffer) {
            std::memcpy(m_pBuffer.get(), saved.data(), saved.size());
        }
        file.Discard();
        return Fail(error, code);
    };

    if (storeCountAndDigest && CarriesCountAndDigest() && format != CarrierFormat::Jpeg) {
        // The count first: the digest covers it.
        CHiddenWriter(m_pBuffer.get(), m_nBufferSize, CARRIER_COUNT_OFFSET).WriteInt(m_nItemCount);
        if (!StoreDigest(m_pBuffer.get(), m_nBufferSize)) {
            return fail(CarrierError::WriteFailed);
        }
    }
    CarrierError written = CarrierError::None;
    if (!WriteCheckedPicture(file.Stream(), format, &written)) {
        return fail(written);
    }
    const CarrierError committed = file.Commit();
    if (committed != CarrierError::None) {
        return fail(committed);
    }
    m_bModified = false;
    AdoptWrittenFile(format);
    // The file now holds this carrier: a later save over it asks nothing unless it changes again.
    RememberFile(file.TargetPath(), FileStamp::OfPath(file.TargetPath()));
    return Succeed(error);
}

bool CCarrier::CarriesCountAndDigest() const
{
    if (m_bStealth) {
        return false;
    }
    return m_nItemCount > 0 || !m_bStealthPixels;
}

bool CCarrier::HasTransparentPixel() const
{
    const std::uint8_t* alpha = m_hBitmap.alpha.get();
    if (!m_bLoaded || alpha == nullptr) {
        return false;
    }
    const std::size_t pixels = m_nBufferSize / 3;
    return std::find(alpha, alpha + pixels, std::uint8_t{0}) != alpha + pixels;
}

bool CCarrier::RecordsLocation() const
{
    return m_bLoaded && m_hBitmap.jpeg && JpegRecordsLocation(*m_hBitmap.jpeg);
}

void CCarrier::AdoptWrittenFile(CarrierFormat format)
{
    // The file holds the buffer's pixels: a digest stored just now is there, a stealth picture's is broken.
    if (format != CarrierFormat::Jpeg) {
        m_bDigestValid = VerifyDigest(m_pBuffer.get(), m_nBufferSize);
    }
    // A JPEG written as JPEG stays itself, coefficients and all. Its stealth
    // payload lives in those coefficients, not in the pixels just written:
    // the carrier keeps them while that payload is unlocked.
    if (format == CarrierFormat::Jpeg || (Jpeg() != nullptr && m_bStealth)) {
        return;
    }
    CarrierPicture& picture = m_hBitmap;
    if (format == CarrierFormat::Bmp) {
        picture.alpha.reset();
        picture.pngMetadata = PngMetadata{};
        picture.pngBitDepth = 0;
        picture.pngColorType = PngColorType::Rgb;
        // A BMP written around its cover's file is still that file; any other is the writer's 24-bit one.
        if (picture.format != CarrierFormat::Bmp || !BmpKeepsCover(picture.image, m_pBuffer.get())) {
            picture.image.cover = BmpCoverFile{};
            picture.image.fileBitCount = 24;
        }
        picture.samples16.clear();
        picture.alpha16.clear();
    } else {
        picture.image.cover = BmpCoverFile{};
        if (picture.format != CarrierFormat::Png) {
            // What the writer gave the new PNG of the old picture's resolution.
            picture.pngMetadata = PngMetadata{};
            if (picture.image.xPelsPerMeter > 0 && picture.image.yPelsPerMeter > 0) {
                picture.pngMetadata.physical =
                    PngMetadata::Physical{static_cast<std::uint32_t>(picture.image.xPelsPerMeter),
                                          static_cast<std::uint32_t>(picture.image.yPelsPerMeter), 1};
            }
        }
        // A PNG written around its own loaded file keeps that file's kind (but
        // where the pixels no longer fit it); any other gets the writer's one
        // kind: 8-bit RGB, with alpha where the picture is transparent.
        if (picture.format != CarrierFormat::Png || !picture.pngCover) {
            const bool alpha = picture.alpha != nullptr;
            picture.pngBitDepth = 8;
            picture.pngColorType = alpha ? PngColorType::Rgba : PngColorType::Rgb;
            picture.image.fileBitCount = alpha ? 32 : 24;
        }
    }
    picture.format = format;
    if (picture.jpeg) {
        picture.jpeg.reset();
        picture.jpegFile.clear();
        picture.jpegFile.shrink_to_fit();
        m_jpegLoaded.clear();
        m_jpegLoaded.shrink_to_fit();
        m_bJpegStealthChanged = false;
    }
}

} // namespace quillmere
