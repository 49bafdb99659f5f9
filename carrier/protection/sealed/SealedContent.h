#pragma once
// Room carrier/protection/sealed: the sealed protection: Argon2id key, XChaCha20-Poly1305 stream, fixed framing.

#include "base/CarrierError.h"
#include "base/ContentStream.h"
#include "carrier/hidden/HiddenReader.h"
#include "carrier/items/HiddenItem.h"
#include "carrier/items/ItemHeader.h"
#include "carrier/protection/sealed/SealedItemReader.h"
#include "carrier/protection/sealed/SealedItemWriter.h"

#include <cstdint>

namespace quillmere {

// The sealed protection inside a carrier (ItemProtection::Sealed): the stored
// form of docs/FORMAT.md section 10, read and written through the codec of
// SealedItemReader.h and SealedItemWriter.h. A sealed item lies in the item
// area like any other, `itemSize` buffer bytes from item.m_nOffset.

// No derivation runs while an unlocked item is read back, so no limit is set there.
constexpr SealCostLimit SEAL_NO_COST_LIMIT{0xFFFFFFFFu, ~std::uint64_t{0}};

// The stored bytes of the item at buffer offset `itemOffset`, as the sealed
// reader asks for them: hidden byte `offset` of the item and on. Bounded by the
// buffer (the reader bounds it by the item).
[[nodiscard]] SealedByteSource SealedItemSource(CHiddenReader buffer, std::uint32_t itemOffset);

// Streams an unlocked sealed item's content into `sink`: the stored content
// chunk by chunk, each handed on once verified, inflated by CInflatingSink
// when the record says it is compressed. None only when every chunk verified
// and exactly the recorded length came out; ItemDamaged as soon as anything
// does not (some verified bytes may have gone to the sink by then: a file
// being written stays temporary until None); WriteFailed; OutOfMemory.
[[nodiscard]] CarrierError ReadSealedContent(CHiddenReader buffer, const HiddenItem& item, std::uint32_t itemSize,
                                             CContentSink& sink);

// The record of an item about to be sealed, from its planned header (PlanItem) and time.
[[nodiscard]] SealedRecord SealedRecordOf(const ItemHeader& header);

// Seals an item into `sink`: the stored title (record.m_nStoredTitleLength
// bytes) and the stored content (record.m_nStoredContentLength bytes), exactly
// SealedItemBytes(SealedBlobLength(T, C)) bytes in all.
[[nodiscard]] SealStatus WriteSealedItem(const SealedByteSink& sink, const CSealKey& key, const SealCosts& costs,
                                         const SealedRandom& random, const SealedRecord& record,
                                         const std::uint8_t* storedTitle, const std::uint8_t* storedContent);

// How a sealed status reads as an engine error.
[[nodiscard]] CarrierError SealErrorOf(SealStatus status);

} // namespace quillmere
