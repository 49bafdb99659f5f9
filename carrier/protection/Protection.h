#pragma once
// Room carrier/protection: what every item protection offers the carrier, and how an unlock asks it.

#include "base/CarrierError.h"
#include "base/ContentStream.h"
#include "carrier/hidden/HiddenReader.h"
#include "carrier/items/HiddenItem.h"
#include "carrier/items/ItemHeader.h"
#include "carrier/protection/UnlockOptions.h"
#include "carrier/protection/UnlockSession.h"
#include "crypto/SealCosts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace quillmere {

// The hidden bytes of a new item, handed on in order; false refuses them.
using ItemByteSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// What the carrier sets for every new item, whichever protection takes it.
struct NewItemSettings
{
    SealCosts m_sealCosts = SEAL_DEFAULT_COSTS;
};

// What one item protection does for the carrier. The directory, the item
// area's framing, sizing the content and removing items are the same for every
// protection; the carrier asks the item's protection for the rest. Each
// protection lives in a folder of its own below this one and is one row of the
// carrier's protection table.
class CProtection
{
public:
    virtual ~CProtection() = default;

    [[nodiscard]] virtual ItemProtection Kind() const = 0;
    // Whether the header the directory scan read belongs to one of this protection's items.
    [[nodiscard]] virtual bool Recognises(const ItemHeader& stored) const = 0;
    // Buffer bytes an item of this planned header (flags, stored lengths)
    // takes, or ~0 when it cannot be stored at all.
    [[nodiscard]] virtual std::uint64_t ItemBytes(const ItemHeader& planned) const = 0;
    // An unlocked item's content length before compression.
    [[nodiscard]] virtual std::uint32_t ContentLength(CHiddenReader buffer, const HiddenItem& item) const = 0;
    // A session that unlocks this protection's items under `password` (any the
    // engine lets open something); counts what it leaves locked into `report`.
    // May throw std::bad_alloc.
    [[nodiscard]] virtual std::unique_ptr<CUnlockSession>
    BeginUnlock(std::string_view password, const UnlockOptions& options, UnlockReport& report) const = 0;
    // Streams an unlocked item's content (decompressed) into `sink`.
    [[nodiscard]] virtual CarrierError ReadContent(CHiddenReader buffer, const HiddenItem& item, std::uint32_t itemSize,
                                                   CContentSink& sink) const = 0;
    // Protects a new item and hands its ItemBytes(header) / 4 hidden bytes to
    // `sink`: `header` is planned (kind, compression, lengths, time), the stored
    // title and content may be overwritten in place. Fills in what `item`, its
    // unlocked entry, keeps of the protection. May throw std::bad_alloc.
    [[nodiscard]] virtual CarrierError WriteItem(std::string_view password, const NewItemSettings& settings,
                                                 ItemHeader& header, std::vector<std::uint8_t>& titleStored,
                                                 std::vector<std::uint8_t>& contentStored, const ItemByteSink& sink,
                                                 HiddenItem& item) const = 0;
};

} // namespace quillmere
