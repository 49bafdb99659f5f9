// Stealth items in a JPEG's coefficients: the payload as in pixels, over
// every AC coefficient of every component, saved only as JPEG.
#include "carrier/Carrier.h"
#include "carrier/JpegStealthView.h"
#include "carrier/picture/jpeg/JpegCoefficientCheck.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "carrier/protection/stealth/StealthPlaintext.h"

#include <algorithm>
#include <new>

namespace quillmere {

bool CCarrier::SetStealthJpegPayloadLimit(double bitsPerCoefficient)
{
    if (!(bitsPerCoefficient > 0.0) || bitsPerCoefficient > STEALTH_MAX_LIMIT) {
        return false;
    }
    m_stealth.m_dJpegLimit = bitsPerCoefficient;
    return true;
}

bool CCarrier::GatherJpeg(std::vector<std::int16_t>& values) const
{
    const JpegPicture* jpeg = Jpeg();
    return jpeg != nullptr && GatherJpegCoefficients(*jpeg, values);
}

void CCarrier::ScatterJpeg(const std::vector<std::int16_t>& values)
{
    m_jpegAcCount.reset();
    const std::int16_t* in = values.data();
    for (JpegComponent& component : m_hBitmap.jpeg->components) {
        const std::size_t rowValues = std::size_t{component.widthInBlocks} * 64;
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row, in += rowValues) {
            std::copy(in, in + rowValues, component.rows[row]);
        }
    }
}

StealthCoefficientView CCarrier::JpegStealthView(const std::vector<std::int16_t>& values) const
{
    return JpegCoefficientView(*Jpeg(), values);
}

std::size_t CCarrier::StealthPlaintextRoom() const
{
    if (Jpeg() == nullptr) {
        return StealthPlaintextCapacity(PixelStealthBytes(), m_stealth.m_dLimit);
    }
    // Counted once per set of coefficients: the desktop asks on every refresh.
    const bool ofLoaded = !m_jpegLoaded.empty();
    if (!m_jpegAcCount || m_bJpegAcCountOfLoaded != ofLoaded) {
        if (ofLoaded) {
            m_jpegAcCount = CountStealthAc(JpegStealthView(m_jpegLoaded));
        } else {
            const JpegAcCount count = CountJpegAc(*Jpeg());
            m_jpegAcCount =
                StealthAcCount{static_cast<std::size_t>(count.writable), static_cast<std::size_t>(count.nonZero)};
        }
        m_bJpegAcCountOfLoaded = ofLoaded;
    }
    return StealthPlaintextCapacity(*m_jpegAcCount, m_stealth.m_dJpegLimit);
}

bool CCarrier::KeepJpegAsLoaded()
{
    m_jpegAcCount.reset();
    return GatherJpeg(m_jpegLoaded);
}

CarrierError CCarrier::JpegStealthRefusal() const
{
    const JpegPicture* jpeg = Jpeg();
    return jpeg != nullptr && !JpegScansKept(*jpeg) ? CarrierError::JpegScansNotKept : CarrierError::None;
}

// Every embedding starts from the coefficients as loaded, into a copy: should
// it fail, the coefficients as they stand were never touched.
CarrierError CCarrier::EmbedJpegStealth(const std::vector<const StealthItem*>& items, std::string_view password,
                                        bool erase)
{
    // A save would write other scans, under which the payload's positions are not where it was hidden.
    if (!items.empty() && JpegStealthRefusal() != CarrierError::None) {
        return JpegStealthRefusal();
    }
    if (m_jpegLoaded.empty() && !KeepJpegAsLoaded()) {
        return CarrierError::OutOfMemory;
    }
    const StealthCoefficientView loaded = JpegStealthView(m_jpegLoaded);
    if (!items.empty() && StealthPlaintextBytes(items) > StealthPlaintextRoom()) {
        return CarrierError::NotEnoughSpace;
    }
    std::vector<std::int16_t> work;
    try {
        work = m_jpegLoaded;
    } catch (const std::bad_alloc&) {
        return CarrierError::OutOfMemory;
    }
    CarrierError result = CarrierError::None;
    if (!items.empty()) {
        result = HideStealthItems(work.data(), loaded, password, items, m_stealth);
    } else if (erase) {
        result = EraseStealthItems(work.data(), loaded, password, m_stealth);
    }
    if (result != CarrierError::None) {
        return result;
    }
    ScatterJpeg(work);
    m_bJpegStealthChanged = true;
    return CarrierError::None;
}

CarrierError CCarrier::ReadJpegStealth(std::string_view password, std::vector<StealthItem>& items) const
{
    std::vector<std::int16_t> current;
    if (!GatherJpeg(current)) {
        return CarrierError::OutOfMemory;
    }
    return ReadStealthItems(JpegStealthView(current), password, m_stealth, items);
}

} // namespace quillmere
