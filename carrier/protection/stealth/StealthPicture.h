#pragma once
// Room carrier/protection/stealth: stealth items: one payload of items spread over the picture under one password.

#include "base/CarrierError.h"
#include "carrier/protection/stealth/StealthItem.h"
#include "crypto/SealCosts.h"
#include "stego/StealthPayload.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

// The payload limit hiding keeps to unless told otherwise, in message bits per
// usable colour byte: the largest at which the project's detector stays near
// chance (docs/SECURITY.md). More is allowed only when asked for explicitly.
constexpr double STEALTH_DEFAULT_LIMIT = 0.1;
// The same for a JPEG, in message bits per non-zero AC coefficient (every
// component counted), its own measure: set by the detector's JPEG measurement.
constexpr double STEALTH_JPEG_DEFAULT_LIMIT = 0.1;
// One bit per usable byte (or coefficient) is all the embedding can carry.
constexpr double STEALTH_MAX_LIMIT = 1.0;

// A picture's pixel buffer as the stealth payload sees it: rows of `width`
// pixels of three colour bytes, and the alpha plane (one byte a pixel, null
// without transparency). Fully transparent pixels carry nothing. A 16-bit
// file adds its samples in the buffer's order (CarrierPicture::samples16):
// `samples16Count` of them, one a pixel for grey files, else three.
// The payload lives in one domain of these (StealthDomain.h).
struct StealthPictureView
{
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    const std::uint8_t* alpha = nullptr;
    const std::uint16_t* samples16 = nullptr;
    std::size_t samples16Count = 0;
};

// How a payload is hidden and read: the limit, and the key derivation's costs,
// which the format fixes at the sealed items' default (no other costs open a
// payload hidden under those; others are for tests).
struct StealthSettings
{
    double m_dLimit = STEALTH_DEFAULT_LIMIT;
    double m_dJpegLimit = STEALTH_JPEG_DEFAULT_LIMIT;
    SealCosts m_costs = SEAL_DEFAULT_COSTS;
    unsigned m_nThreads = 2;
    // A given salt serves the documented known answers only (StealthParams::salt).
    const SealSalt* m_pSalt = nullptr;
};

// The embedding's parameters for these settings, and a carrier error for an embedding's outcome.
[[nodiscard]] StealthParams StealthParamsFor(const StealthSettings& settings);
[[nodiscard]] CarrierError StealthCarrierError(StegoStatus status);
// The items a read payload holds: what ReadStealthItems returns for the
// status ReadStealthPayload gave and its plaintext (wiped here).
[[nodiscard]] CarrierError StealthItemsFromPayload(StegoStatus status, std::vector<std::uint8_t>& plain,
                                                   std::vector<StealthItem>& items);

// What a picture offers a payload: the usable values of its hiding domain
// (colour bytes, grey levels or 16-bit samples), and those of them
// the costs let change (the rest are wet: flat patches, where any change would
// stand out).
struct StealthByteCount
{
    std::size_t usable = 0;
    std::size_t changeable = 0;
};

// Counts them a band of rows at a time (memory stays small whatever the
// picture). False without memory.
[[nodiscard]] bool CountStealthBytes(const StealthPictureView& picture, unsigned threads, StealthByteCount& count);

// The one rule for a picture's stealth room. The limit counts message bits per
// changeable byte of the body, so that a picture busy only in part offers what
// that part carries; a picture whose changeable bytes are too few to carry the
// header among its positions offers nothing (too flat), as does one too small.
// Plaintext bytes a payload may hold at that limit:
[[nodiscard]] std::size_t StealthPlaintextCapacity(const StealthByteCount& count, double limit);
// Whether no payload fits for want of changeable bytes rather than of size.
[[nodiscard]] bool StealthTooFlat(const StealthByteCount& count);
// Bytes of stored titles and contents one new payload of a single item takes
// at the limit (the payload's and that item's framing deducted).
[[nodiscard]] std::size_t StealthItemCapacity(const StealthByteCount& count, double limit);

// Hides the items as the picture's payload under the password, in `bytes` (a
// copy of the view's bytes, which the costs are taken from) and, for a picture
// with 16-bit samples, in `samples16` (a copy of the view's; null hides in the
// 8-bit domains instead). The domain is the first StealthDomainsOf gives.
// NotEnoughSpace past the limit or for a picture too small, PictureTooFlat
// when the costs leave no way; on failure `bytes` and `samples16` are as they were.
[[nodiscard]] CarrierError HideStealthItems(std::uint8_t* bytes, const StealthPictureView& picture,
                                            std::string_view password, const std::vector<const StealthItem*>& items,
                                            const StealthSettings& settings, std::uint16_t* samples16 = nullptr);

// The items of the payload the password opens: None with `items` filled, or
// empty when nothing opens in any of the picture's domains (tried in
// StealthDomainsOf's order; each costs a key derivation); ItemDamaged when the payload's header opens but
// the rest does not hold together; OutOfMemory.
[[nodiscard]] CarrierError ReadStealthItems(const StealthPictureView& picture, std::string_view password,
                                            const StealthSettings& settings, std::vector<StealthItem>& items);

// Makes the password's payload unfindable in `bytes` (its header overwritten
// by noise), in the domain hiding uses (`samples16` as for HideStealthItems).
[[nodiscard]] CarrierError EraseStealthItems(std::uint8_t* bytes, const StealthPictureView& picture,
                                             std::string_view password, const StealthSettings& settings,
                                             std::uint16_t* samples16 = nullptr);

} // namespace quillmere
