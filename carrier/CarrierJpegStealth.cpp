// Stealth items in a JPEG's coefficients: the payload as in pixels, over
// every AC coefficient of every component, saved only as JPEG.
#include "carrier/Carrier.h"
#include "carrier/picture/jpeg/JpegCoefficientCheck.h"
#include "carrier/protection/stealth/StealthPlaintext.h"

#include <algorithm>
#include <new>

namespace quillmere {

namespace {

constexpr std::size_t kBlockValues = 64;

std::size_t ComponentValues(const JpegComponent& component)
{
    return std::size_t{component.widthInBlocks} * component.heightInBlocks * kBlockValues;
}

} // namespace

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
    if (jpeg == nullptr) {
        return false;
    }
    std::size_t total = 0;
    for (const JpegComponent& component : jpeg->components) {
        total += ComponentValues(component);
    }
    try {
        values.resize(total);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int16_t* out = values.data();
    for (const JpegComponent& component : jpeg->components) {
        const std::size_t rowValues = std::size_t{component.widthInBlocks} * kBlockValues;
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row, out += rowValues) {
            std::copy(component.rows[row], component.rows[row] + rowValues, out);
        }
    }
    return true;
}

void CCarrier::ScatterJpeg(const std::vector<std::int16_t>& values)
{
    const std::int16_t* in = values.data();
    for (JpegComponent& component : m_hBitmap.jpeg->components) {
        const std::size_t rowValues = std::size_t{component.widthInBlocks} * kBlockValues;
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row, in += rowValues) {
            std::copy(in, in + rowValues, component.rows[row]);
        }
    }
}

StealthCoefficientView CCarrier::JpegStealthView(const std::vector<std::int16_t>& values) const
{
    StealthCoefficientView view;
    const JpegPicture* jpeg = Jpeg();
    view.coefficients = values.data();
    view.size = values.size();
    try {
        std::size_t offset = 0;
        for (std::size_t c = 0; c < jpeg->components.size(); ++c) {
            const JpegComponent& component = jpeg->components[c];
            CoefficientPlane plane;
            plane.coefficients = values.data() + offset;
            plane.blocksWide = component.widthInBlocks;
            plane.blocksHigh = component.heightInBlocks;
            plane.quant = jpeg->quantTables[component.quantTable % jpeg->quantTables.size()];
            view.planes.push_back(plane);
            view.frequencies.push_back(FreelyWritableFrequencies(*jpeg, c));
            offset += ComponentValues(component);
        }
    } catch (const std::bad_alloc&) {
        // An empty view holds nothing and takes nothing.
        return StealthCoefficientView{};
    }
    return view;
}

std::size_t CCarrier::StealthPlaintextRoom() const
{
    if (Jpeg() == nullptr) {
        return StealthPlaintextCapacity(PixelStealthBytes(), m_stealth.m_dLimit);
    }
    std::vector<std::int16_t> current;
    const std::vector<std::int16_t>* values = &m_jpegLoaded;
    if (m_jpegLoaded.empty()) {
        if (!GatherJpeg(current)) {
            return 0;
        }
        values = &current;
    }
    return StealthPlaintextCapacity(CountStealthAc(JpegStealthView(*values)), m_stealth.m_dJpegLimit);
}

bool CCarrier::KeepJpegAsLoaded()
{
    return GatherJpeg(m_jpegLoaded);
}

// Every embedding starts from the coefficients as loaded, into a copy: should
// it fail, the coefficients as they stand were never touched.
CarrierError CCarrier::EmbedJpegStealth(const std::vector<const StealthItem*>& items, std::string_view password,
                                        bool erase)
{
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
