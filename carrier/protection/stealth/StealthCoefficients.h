#pragma once
// Room carrier/protection/stealth: stealth items: one payload of items spread over the picture under one password.

#include "base/CarrierError.h"
#include "carrier/protection/stealth/StealthItem.h"
#include "carrier/protection/stealth/StealthPicture.h"
#include "stego/UerdCost.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmere {

// A JPEG's coefficients as the stealth payload sees them: every component's
// blocks (CoefficientPlane) one after the other in `coefficients`, and per
// component the AC frequencies that may change (bit k for natural position k;
// a progressive picture's frequencies not carried down to their last bit
// cannot). DC coefficients never change.
struct StealthCoefficientView
{
    const std::int16_t* coefficients = nullptr;
    std::size_t size = 0;
    std::vector<CoefficientPlane> planes;
    std::vector<std::uint64_t> frequencies; // one per plane
};

// The AC coefficients of a view and the non-zero ones among them, every component counted.
struct StealthAcCount
{
    std::size_t usable = 0;  // AC coefficients that may change
    std::size_t nonZero = 0; // non-zero AC coefficients, whether they may change or not
};

[[nodiscard]] StealthAcCount CountStealthAc(const StealthCoefficientView& view);

// Plaintext bytes a payload may hold at `limit` bits per non-zero AC
// coefficient, and the bytes of stored titles and contents one new payload of
// a single item takes (its framing deducted).
[[nodiscard]] std::size_t StealthPlaintextCapacity(const StealthAcCount& count, double limit);
[[nodiscard]] std::size_t StealthItemCapacity(const StealthAcCount& count, double limit);

// As their namesakes for pixels, in the coefficients: `coefficients` is a copy
// of the view's, which the costs are taken from; the limit is the settings'
// m_dJpegLimit. On failure `coefficients` are as they were.
[[nodiscard]] CarrierError HideStealthItems(std::int16_t* coefficients, const StealthCoefficientView& view,
                                            std::string_view password, const std::vector<const StealthItem*>& items,
                                            const StealthSettings& settings);
[[nodiscard]] CarrierError ReadStealthItems(const StealthCoefficientView& view, std::string_view password,
                                            const StealthSettings& settings, std::vector<StealthItem>& items);
[[nodiscard]] CarrierError EraseStealthItems(std::int16_t* coefficients, const StealthCoefficientView& view,
                                             std::string_view password, const StealthSettings& settings);

} // namespace quillmere
