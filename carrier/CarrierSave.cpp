#include "carrier/AtomicFile.h"
#include "carrier/BitPairs.h"
#include "carrier/BmpWriter.h"
#include "carrier/Carrier.h"

#include "crypto/Md5.h"

#include <array>
#include <cstring>

namespace quillmere {

bool CCarrier::SaveBitmapFile(const std::string& path, CarrierError* error)
{
    const auto fail = [error](CarrierError value) {
        if (error != nullptr) {
            *error = value;
        }
        return false;
    };
    if (!m_bLoaded || m_nBufferSize < CARRIER_DATA_START) {
        return fail(CarrierError::NotLoaded);
    }
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(m_hBitmap.width) * 3 + 3) / 4 * 4;
    const std::uint64_t fileSize = 54 + rowBytes * static_cast<std::uint64_t>(m_hBitmap.height);
    CAtomicFile file;
    const CarrierError opened = file.Open(path, CAtomicFile::LinkPolicy::Follow, fileSize);
    if (opened != CarrierError::None) {
        return fail(opened);
    }

    // A failed save must leave the buffer as it was: keep the bytes that the
    // count and digest overwrite, and the cursor.
    std::array<std::uint8_t, CARRIER_DATA_START> saved{};
    std::memcpy(saved.data(), m_pBuffer.get(), saved.size());
    const std::uint32_t savedCursor = m_nCursor;
    const auto restore = [&] {
        std::memcpy(m_pBuffer.get(), saved.data(), saved.size());
        m_nCursor = savedCursor;
        file.Discard();
    };

    // The count first: the digest covers it.
    m_nCursor = CARRIER_COUNT_OFFSET;
    WriteInt(m_nItemCount);
    Md5Digest digest{};
    if (!ComputeMd5(m_pBuffer.get() + CARRIER_COUNT_OFFSET, m_nBufferSize - CARRIER_COUNT_OFFSET, digest)) {
        restore();
        return fail(CarrierError::WriteFailed);
    }
    EmbedBitPairs(m_pBuffer.get() + CARRIER_DIGEST_OFFSET, digest.data(), digest.size());

    if (!WriteBmp24(file.Stream(), m_hBitmap, m_pBuffer.get())) {
        restore();
        return fail(CarrierError::WriteFailed);
    }
    const CarrierError committed = file.Commit();
    if (committed != CarrierError::None) {
        restore();
        return fail(committed);
    }
    m_bModified = false;
    // The file now holds this carrier: a later save over it asks nothing unless it changes again.
    RememberFile(file.TargetPath(), FileStamp::OfPath(file.TargetPath()));
    if (error != nullptr) {
        *error = CarrierError::None;
    }
    return true;
}

} // namespace quillmere
