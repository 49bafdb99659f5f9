// The read-back check of a save that writes stealth items.
#include "carrier/Carrier.h"
#include "carrier/StealthReadBack.h"

#include <cstdio>
#include <new>

namespace quillmere {

namespace {

// The whole file WriteCarrierPicture would write, in memory. A BMP is only
// written to a file: through a temporary one.
bool EncodeWhole(const CarrierPicture& picture, const std::uint8_t* pixels, CarrierFormat format,
                 std::vector<std::uint8_t>& bytes, CarrierError* error)
{
    if (format != CarrierFormat::Bmp) {
        return EncodeCarrierPicture(picture, pixels, format, bytes, error);
    }
    std::FILE* scratch = std::tmpfile();
    if (scratch == nullptr) {
        return Fail(error, CarrierError::WriteFailed);
    }
    CarrierError reason = CarrierError::None;
    if (WriteCarrierPicture(scratch, picture, pixels, format, &reason)) {
        const long length = std::fflush(scratch) == 0 ? std::ftell(scratch) : -1;
        reason = length >= 0 && std::fseek(scratch, 0, SEEK_SET) == 0 ? CarrierError::None : CarrierError::WriteFailed;
        try {
            bytes.resize(reason == CarrierError::None ? static_cast<std::size_t>(length) : 0);
        } catch (const std::bad_alloc&) {
            reason = CarrierError::OutOfMemory;
        }
        if (reason == CarrierError::None && std::fread(bytes.data(), 1, bytes.size(), scratch) != bytes.size()) {
            reason = CarrierError::WriteFailed;
        }
    }
    std::fclose(scratch);
    return reason == CarrierError::None ? Succeed(error) : Fail(error, reason);
}

} // namespace

bool CCarrier::WriteCheckedPicture(std::FILE* file, CarrierFormat format, CarrierError* error) const
{
    // Stealth items are written where the format keeps them: a JPEG's in its
    // coefficients, a pixel picture's in its pixels.
    const bool writesStealth = m_bStealth && m_nItemCount > 0 && (Jpeg() != nullptr) == (format == CarrierFormat::Jpeg);
    if (!writesStealth) {
        return WriteCarrierPicture(file, m_hBitmap, m_pBuffer.get(), format, error);
    }
    std::vector<std::uint8_t> bytes;
    if (!EncodeWhole(m_hBitmap, m_pBuffer.get(), format, bytes, error)) {
        return false;
    }
    // Whatever the writer did to the picture (other scans, another layout),
    // the file replaces the old one only if the payload opens in it.
    try {
        const CarrierError checked = CheckStealthReadBack(bytes.data(), bytes.size(), format, m_strStealthPassword,
                                                          m_stealth, StealthItems(~std::uint32_t{0}));
        if (checked != CarrierError::None) {
            return Fail(error, checked);
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        return Fail(error, CarrierError::WriteFailed);
    }
    return Succeed(error);
}

} // namespace quillmere
