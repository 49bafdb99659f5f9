#pragma once
// Room carrier/protection/classic: the classic protection: password verifier in the header, AES under the key text.

#include "base/CarrierError.h"
#include "base/ContentStream.h"
#include "carrier/hidden/HiddenReader.h"
#include "carrier/items/HiddenItem.h"
#include "carrier/items/ItemHeader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The item protection the format was first described with (ItemProtection::
// Classic): the verifier of the password stored in the item's header, the
// title and the content enciphered with AES-128 in ECB mode under the key text
// of the password (carrier/protection/classic/PayloadCipher.h). Everything that reads reads the
// item at item.m_nOffset, `itemSize` buffer bytes long, through `buffer`.
//
// A damaged or forged item (its digest recomputed by whoever altered it) never
// leads outside the item: its ciphertexts must lie inside it, a compressed part
// may declare no more than its stream could inflate to and must inflate to
// exactly that.

// Deciphers (and, stored compressed, decompresses) the item's title, cut at
// its first zero byte. False when its stored lengths do not fit the item or a
// compressed title does not decompress to its stated length: the item then
// stays locked.
[[nodiscard]] bool ReadClassicTitle(CHiddenReader buffer, const HiddenItem& item, std::uint32_t itemSize,
                                    std::string_view password, std::string& title);

// Streams an unlocked item's content into `sink`, deciphered and decompressed
// piece by piece (memory stays the same whatever the item declares). ItemDamaged
// as soon as damage shows, after some bytes may have gone to the sink;
// WriteFailed when the sink refuses; OutOfMemory.
[[nodiscard]] CarrierError ReadClassicContent(CHiddenReader buffer, const HiddenItem& item, std::uint32_t itemSize,
                                              CContentSink& sink);

// The content's stored form (deciphered, still compressed when it is stored
// so) into `stored`, and the item's lengths into `header`; ItemDamaged when
// they do not fit the item, WriteFailed when `stored` refuses.
[[nodiscard]] CarrierError ReadClassicStoredContent(CHiddenReader buffer, const HiddenItem& item,
                                                    std::uint32_t itemSize, ItemHeader& header, CContentSink& stored);

// The content's length before compression, as the item's header states it.
[[nodiscard]] std::uint32_t ClassicContentLength(CHiddenReader buffer, const HiddenItem& item);

// Protects an item about to be written: puts the password's verifier into
// `header` and enciphers the stored title and content in place (each zero
// padded to whole cipher blocks). False only when the cipher refuses, which it
// does not for a key text made from a password.
[[nodiscard]] bool ProtectClassicItem(std::string_view password, ItemHeader& header,
                                      std::vector<std::uint8_t>& titleStored, std::vector<std::uint8_t>& contentStored);

} // namespace quillmere
