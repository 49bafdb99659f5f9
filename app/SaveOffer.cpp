#include "app/SaveOffer.h"

#include "carrier/Carrier.h"

#include <algorithm>

namespace quillmere {

bool SaveOffer::Offers(CarrierFormat format) const
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

int SaveOffer::PreselectedIndex() const
{
    const auto it = std::find(formats.begin(), formats.end(), preselected);
    return it == formats.end() ? 0 : static_cast<int>(it - formats.begin());
}

SaveOffer SaveOffer::For(const CCarrier& carrier)
{
    SaveOffer offer;
    if (carrier.Jpeg() == nullptr && carrier.StealthUnlocked() && carrier.HasTransparentPixel()) {
        offer.formats = {CarrierFormat::Png};
        offer.preselected = CarrierFormat::Png;
        offer.refusal = SaveRefusal::StealthNeedsPng;
        return offer;
    }
    if (carrier.Jpeg() == nullptr && carrier.StealthUnlocked() && !carrier.Samples16().empty()) {
        offer.formats = {CarrierFormat::Png};
        offer.preselected = CarrierFormat::Png;
        offer.refusal = SaveRefusal::StealthNeedsSixteenBits;
        return offer;
    }
    if (carrier.Jpeg() == nullptr) {
        offer.formats = {CarrierFormat::Bmp, CarrierFormat::Png};
        offer.preselected = carrier.Format() == CarrierFormat::Png ? CarrierFormat::Png : CarrierFormat::Bmp;
        return offer;
    }
    bool pixelItems = false;
    for (std::uint32_t i = 0; i < carrier.ItemCount() && !pixelItems; ++i)
        pixelItems = carrier.Item(i).m_protection != ItemProtection::Stealth;
    if (pixelItems) {
        // A PNG keeps the pixels exactly and, unlike a BMP, is what a converted photo usually becomes.
        offer.formats = {CarrierFormat::Bmp, CarrierFormat::Png};
        offer.preselected = CarrierFormat::Png;
        offer.refusal = SaveRefusal::ItemsNeedExactPixels;
    } else if (carrier.ItemCount() > 0) {
        offer.formats = {CarrierFormat::Jpeg};
        offer.preselected = CarrierFormat::Jpeg;
        offer.refusal = SaveRefusal::StealthNeedsJpeg;
    } else {
        // Nothing hidden: it stays the JPEG it was, or becomes its decoded pixels on request.
        offer.formats = {CarrierFormat::Bmp, CarrierFormat::Png, CarrierFormat::Jpeg};
        offer.preselected = CarrierFormat::Jpeg;
    }
    return offer;
}

} // namespace quillmere
