#include "carrier/StealthReadBack.h"

#include "carrier/JpegStealthView.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/protection/stealth/StealthCoefficients.h"
#include "crypto/Sodium.h"

namespace quillmere {

namespace {

bool SameItem(const StealthItem& a, const StealthItem& b)
{
    return a.m_nFlags == b.m_nFlags && a.m_tTime == b.m_tTime && a.m_strTitle == b.m_strTitle &&
           a.m_nContentLength == b.m_nContentLength && a.m_contentStored == b.m_contentStored;
}

CarrierError ReadBackItems(const std::uint8_t* file, std::size_t size, CarrierFormat format, std::string_view password,
                           const StealthSettings& settings, std::vector<StealthItem>& found)
{
    if (format == CarrierFormat::Jpeg) {
        JpegPicture picture;
        const CarrierError read = ReadJpeg(file, size, picture);
        if (read != CarrierError::None) {
            return read;
        }
        std::vector<std::int16_t> values;
        if (!GatherJpegCoefficients(picture, values)) {
            return CarrierError::OutOfMemory;
        }
        return ReadStealthItems(JpegCoefficientView(picture, values), password, settings, found);
    }
    CarrierPicture picture;
    const CarrierError read = ReadCarrierPicture(file, size, picture);
    if (read != CarrierError::None) {
        return read;
    }
    StealthPictureView view;
    view.bytes = picture.image.pixels.get();
    view.size = picture.image.pixelSize;
    view.width = static_cast<std::size_t>(picture.image.width);
    view.height = static_cast<std::size_t>(picture.image.height);
    view.alpha = picture.alpha.get();
    if (!picture.samples16.empty()) {
        view.samples16 = picture.samples16.data();
        view.samples16Count = picture.samples16.size();
    }
    return ReadStealthItems(view, password, settings, found);
}

} // namespace

CarrierError CheckStealthReadBack(const std::uint8_t* file, std::size_t size, CarrierFormat format,
                                  std::string_view password, const StealthSettings& settings,
                                  const std::vector<const StealthItem*>& items)
{
    std::vector<StealthItem> found;
    const CarrierError read = ReadBackItems(file, size, format, password, settings, found);
    if (read == CarrierError::OutOfMemory) {
        return read;
    }
    bool same = read == CarrierError::None && found.size() == items.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) {
        same = items[i] != nullptr && SameItem(*items[i], found[i]);
    }
    for (StealthItem& item : found) {
        WipeSecret(item.m_contentStored.data(), item.m_contentStored.size());
    }
    return same ? CarrierError::None : CarrierError::StealthNotReadBack;
}

} // namespace quillmere
