#pragma once

#include "carrier/picture/CarrierPicture.h"

#include <vector>

namespace quillmere {

class CCarrier;

// Why the save dialog turns a format down for the carrier as it stands.
enum class SaveRefusal
{
    None,
    ItemsNeedExactPixels,    // classic or sealed items in a JPEG: JPEG would change their pixels
    StealthNeedsJpeg,        // stealth items in a JPEG live in its coefficients
    StealthNeedsPng,         // stealth items skip fully transparent pixels, which a BMP does not mark
    StealthNeedsSixteenBits, // stealth items in a 16-bit PNG live in its 16-bit samples, which a BMP does not keep
};

// The formats Save and Save As offer, in the dialog's order, and the one chosen at first.
// Told by what the engine says of the carrier: its format, whether it is a JPEG, its items.
struct SaveOffer
{
    std::vector<CarrierFormat> formats;
    CarrierFormat preselected = CarrierFormat::Bmp;
    // For a format outside `formats`: why it is refused.
    SaveRefusal refusal = SaveRefusal::None;

    [[nodiscard]] bool Offers(CarrierFormat format) const;
    [[nodiscard]] int PreselectedIndex() const;

    [[nodiscard]] static SaveOffer For(const CCarrier& carrier);
};

} // namespace quillmere
