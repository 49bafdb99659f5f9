// Reading stealth payloads. Two harnesses behind one control byte:
//  - bit 0 clear: the payload plaintext parser on the rest of the input. What
//    it accepts must survive writing it again and reading that back unchanged.
//  - bit 0 set: the rest is a pixel buffer read for a payload under kPassword
//    (bit 1 set: under another password) at the cheapest key derivation; the
//    seeds hold real payloads, so mutations reach the header, the body and
//    the plaintext behind them. Nothing but a whole payload may come back,
//    and never under the wrong password.

#include "carrier/items/ItemHeader.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "fuzz/FuzzSupport.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"

#include <vector>

using namespace quillmere;
using quillmere::fuzz::Check;

namespace {

const char* const kPassword = "stealth-fuzz";

bool SameItems(const std::vector<StealthItem>& a, const std::vector<StealthItem>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The title's compression flag may differ: the writer compresses as it sees fit.
        const std::uint32_t kept = ~ITEM_TITLE_COMPRESSED;
        if ((a[i].m_nFlags & kept) != (b[i].m_nFlags & kept) || a[i].m_tTime != b[i].m_tTime ||
            a[i].m_strTitle != b[i].m_strTitle || a[i].m_nContentLength != b[i].m_nContentLength ||
            a[i].m_contentStored != b[i].m_contentStored) {
            return false;
        }
    }
    return true;
}

void Plaintext(const std::uint8_t* data, std::size_t size)
{
    std::vector<StealthItem> items;
    if (!DecodeStealthItems(data, size, items)) {
        Check(items.empty(), "a refused plaintext left items behind");
        return;
    }
    Check(!items.empty(), "an accepted plaintext without items");
    std::vector<const StealthItem*> pointers;
    for (const StealthItem& item : items) {
        Check(!item.m_strTitle.empty() && item.m_strTitle.size() <= 255, "a title of impossible length");
        Check((item.m_nFlags & ITEM_CONTENT_COMPRESSED) != 0 || item.m_contentStored.size() == item.m_nContentLength,
              "plain content of another length than declared");
        pointers.push_back(&item);
    }
    std::vector<std::uint8_t> again;
    Check(EncodeStealthItems(pointers, SIZE_MAX, again) == CarrierError::None, "cannot write accepted items again");
    std::vector<StealthItem> back;
    Check(DecodeStealthItems(again.data(), again.size(), back), "items written again do not read back");
    Check(SameItems(items, back), "items written again read back changed");
}

void Picture(bool wrongPassword, const std::uint8_t* data, std::size_t size)
{
    CUsableMask usable;
    if (!usable.Reset(size, true)) {
        return;
    }
    StealthParams params;
    params.costs = SEAL_MIN_COSTS;
    params.limit = SealCostLimit{64, 64};
    std::vector<std::uint8_t> payload;
    const StegoStatus status =
        ReadStealthPayload(data, size, usable, wrongPassword ? "another-password" : kPassword, payload, params);
    if (status != StegoStatus::Ok) {
        Check(payload.empty(), "a payload handed out with a failure");
        return;
    }
    Check(!wrongPassword, "a wrong password opened a payload");
    Check((payload.size() + STEALTH_TAG_BYTES) * 8 <= size, "a payload larger than the picture holds");
    std::vector<StealthItem> items;
    static_cast<void>(DecodeStealthItems(payload.data(), payload.size(), items));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    if ((control & 1U) == 0) {
        Plaintext(data + 1, size - 1);
    } else {
        Picture((control & 2U) != 0, data + 1, size - 1);
    }
    return 0;
}
