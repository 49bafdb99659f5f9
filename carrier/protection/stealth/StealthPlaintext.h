#pragma once
// Room carrier/protection/stealth: stealth items: one payload of items spread over the picture under one password.

#include "base/CarrierError.h"
#include "carrier/protection/stealth/StealthItem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// The plaintext of a stealth payload: a version byte (1), the item count
// (4 bytes, little-endian, at least 1), then per item its flags (1 byte),
// time, title length, stored title length, content length and stored content
// length (4 bytes each, little-endian), the stored title and the stored
// content. Nothing follows the last item. Titles and contents are compressed
// by the classic items' rules; the payload's cipher authenticates it all.
constexpr std::uint8_t STEALTH_PLAINTEXT_VERSION = 1;
constexpr std::size_t STEALTH_PLAINTEXT_HEAD_BYTES = 5;
constexpr std::size_t STEALTH_ITEM_FRAMING_BYTES = 21;

// The stored form of a title (compressed when that saves two bytes or more) and its flag.
[[nodiscard]] std::vector<std::uint8_t> StealthStoredTitle(const std::string& title, bool& compressed);

// The plaintext of these items, in this order. OutOfMemory, or NotEnoughSpace
// when it would pass `limit` bytes (nothing is built then).
[[nodiscard]] CarrierError EncodeStealthItems(const std::vector<const StealthItem*>& items, std::size_t limit,
                                              std::vector<std::uint8_t>& out);
// Bytes that plaintext would take, or SIZE_MAX when it cannot be held.
[[nodiscard]] std::size_t StealthPlaintextBytes(const std::vector<const StealthItem*>& items);

// The items of a plaintext. False (`items` empty) for anything that is not
// exactly a well-formed plaintext of version 1: an authenticated payload that
// fails here is damaged, or written by a newer version.
[[nodiscard]] bool DecodeStealthItems(const std::uint8_t* data, std::size_t size, std::vector<StealthItem>& items);

} // namespace quillmere
