#include "stego/StealthPayload.h"

#include "crypto/SealKey.h"
#include "crypto/Sodium.h"
#include "stego/CostSource.h"
#include "stego/KeyStream.h"
#include "stego/UsableMask.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace quillmere {

namespace {

constexpr std::size_t kHeaderBits = STEALTH_HEADER_BYTES * 8;
// BLAKE2b keys (as libsodium's generichash takes them) that set the two derived keys apart.
constexpr char kLocatorLabel[] = "quillmere stealth locator v1";
constexpr char kBodyLabel[] = "quillmere stealth body order v1";

// BLAKE2b-256 of `data` keyed by `label`.
StegoKey Derive(const std::uint8_t* data, std::size_t size, const char* label)
{
    StegoKey out{};
    crypto_generichash(out.data(), out.size(), data, size, reinterpret_cast<const unsigned char*>(label),
                       std::strlen(label));
    return out;
}

StegoKey LocatorKey(std::string_view password)
{
    return Derive(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), kLocatorLabel);
}

// The nonces: the key is new with every salt, so fixed ones never repeat under it.
std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> Nonce(std::uint8_t which)
{
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
    nonce[0] = which;
    return nonce;
}

StegoStatus FromSeal(SealStatus status)
{
    switch (status) {
    case SealStatus::Ok:
        return StegoStatus::Ok;
    case SealStatus::PasswordInvalid:
        return StegoStatus::PasswordInvalid;
    case SealStatus::OutOfMemory:
        return StegoStatus::OutOfMemory;
    case SealStatus::Unavailable:
        return StegoStatus::Unavailable;
    default:
        return StegoStatus::InvalidArgument;
    }
}

// The header's own usable bytes (`header`) and the rest (`body`): H =
// min(U, STEALTH_HEADER_SPREAD) distinct ranks among the U usable bytes,
// drawn by Floyd's method (for j = U - H to U - 1: t = Below(j + 1); take t,
// or j if t is taken already) from the locator's HeaderPositions keystream.
StegoStatus SplitMask(const CUsableMask& usable, const StegoKey& locator, CUsableMask& header, CUsableMask& body)
{
    const std::size_t total = usable.Count();
    const std::size_t count = std::min(total, STEALTH_HEADER_SPREAD);
    std::vector<std::uint32_t> ranks;
    try {
        std::vector<bool> taken(total, false);
        ranks.reserve(count);
        CKeyStream stream(locator, KeyStreamUse::HeaderPositions, 0, 0);
        for (std::size_t j = total - count; j < total; ++j) {
            const std::uint32_t t = stream.Below(static_cast<std::uint32_t>(j + 1));
            const std::size_t rank = taken[t] ? j : t;
            taken[rank] = true;
            ranks.push_back(static_cast<std::uint32_t>(rank));
        }
        body = usable;
    } catch (const std::bad_alloc&) {
        return StegoStatus::OutOfMemory;
    }
    if (!header.Reset(usable.Size(), false)) {
        return StegoStatus::OutOfMemory;
    }
    std::sort(ranks.begin(), ranks.end());
    CUsableMask::CCursor cursor(usable, 0);
    for (const std::uint32_t rank : ranks) {
        const std::size_t offset = cursor.Offset(rank);
        header.Set(offset, true);
        body.Set(offset, false);
    }
    return StegoStatus::Ok;
}

// A key and the buffers derived from it, wiped when they go.
struct Secrets
{
    CSealKey key;
    StegoKey locator{};
    StegoKey order{};
    ~Secrets()
    {
        WipeSecret(locator.data(), locator.size());
        WipeSecret(order.data(), order.size());
    }
};

// What every operation starts with: the password and sizes checked, the
// locator key derived, and the usable bytes split between header and body.
StegoStatus OpenHalves(std::size_t size, const CUsableMask& usable, std::string_view password, Secrets& secrets,
                       CUsableMask& header, CUsableMask& body)
{
    if (!SealPasswordValid(password)) {
        return StegoStatus::PasswordInvalid;
    }
    if (!SodiumReady()) {
        return StegoStatus::Unavailable;
    }
    if (usable.Size() != size) {
        return StegoStatus::InvalidArgument;
    }
    secrets.locator = LocatorKey(password);
    return SplitMask(usable, secrets.locator, header, body);
}

} // namespace

std::size_t StealthCapacityBytes(const CUsableMask& usable, double bitsPerByte)
{
    // Every usable byte counts: the body's share of them is what the header leaves.
    const std::size_t total = usable.Count();
    return StealthCapacityBytes(total, total > STEALTH_HEADER_SPREAD ? total - STEALTH_HEADER_SPREAD : 0, bitsPerByte);
}

std::size_t StealthCapacityBytes(std::size_t usable, std::size_t counted, double bitsPerCounted)
{
    const std::size_t total = usable;
    const std::size_t free = total > STEALTH_HEADER_SPREAD ? total - STEALTH_HEADER_SPREAD : 0;
    const std::size_t bytes = std::min(free, StegoCapacityBits(counted, bitsPerCounted)) / 8;
    return bytes > STEALTH_TAG_BYTES ? bytes - STEALTH_TAG_BYTES : 0;
}

namespace {

template <typename Value>
StegoStatus HideValues(Value* bytes, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                       std::string_view password, const std::uint8_t* payload, std::size_t length,
                       const StealthParams& params)
{
    if (payload == nullptr && length > 0) {
        return StegoStatus::InvalidArgument;
    }
    Secrets secrets;
    CUsableMask header;
    CUsableMask body;
    StegoStatus status = OpenHalves(size, usable, password, secrets, header, body);
    if (status != StegoStatus::Ok) {
        return status;
    }
    std::size_t sealedBits = 0;
    if (length > SIZE_MAX / 8 - STEALTH_TAG_BYTES || header.Count() < kHeaderBits ||
        __builtin_mul_overflow(length + STEALTH_TAG_BYTES, std::size_t{8}, &sealedBits) || sealedBits > body.Count()) {
        return StegoStatus::TooLarge;
    }

    SealSalt salt{};
    if (params.salt != nullptr) {
        salt = *params.salt;
    } else if (!FillRandom(salt.data(), salt.size())) {
        return StegoStatus::Unavailable;
    }
    status = FromSeal(DeriveSealKey(password, salt, params.costs, params.limit, secrets.key));
    if (status != StegoStatus::Ok) {
        return status;
    }
    secrets.order = Derive(secrets.key.Data(), SEAL_KEY_BYTES, kBodyLabel);

    std::uint8_t headerBytes[STEALTH_HEADER_BYTES] = {};
    std::memcpy(headerBytes, salt.data(), salt.size());
    std::uint8_t lengthField[8];
    for (std::size_t i = 0; i < 8; ++i) {
        lengthField[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(length) >> (8 * i));
    }
    crypto_aead_xchacha20poly1305_ietf_encrypt(headerBytes + STEALTH_SALT_BYTES, nullptr, lengthField,
                                               sizeof lengthField, nullptr, 0, nullptr, Nonce(0).data(),
                                               secrets.key.Data());
    std::vector<std::uint8_t> sealed;
    std::vector<std::uint32_t> headerPositions;
    std::vector<Value> saved;
    try {
        sealed.resize(length + STEALTH_TAG_BYTES);
        const std::size_t count = header.Count();
        headerPositions.resize(count);
        saved.resize(count);
        CUsableMask::CCursor cursor(header, 0);
        for (std::size_t i = 0; i < count; ++i) {
            headerPositions[i] = static_cast<std::uint32_t>(cursor.Offset(i));
            saved[i] = bytes[headerPositions[i]];
        }
    } catch (const std::bad_alloc&) {
        return StegoStatus::OutOfMemory;
    }
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, payload, length, nullptr, 0, nullptr,
                                               Nonce(1).data(), secrets.key.Data());

    // The header first, on its own bytes; they are put back should the body fail.
    status = EmbedBits(bytes, size, header, costs, secrets.locator, headerBytes, kHeaderBits, params.options);
    if (status == StegoStatus::Ok) {
        status = EmbedBits(bytes, size, body, costs, secrets.order, sealed.data(), sealedBits, params.options);
        if (status != StegoStatus::Ok) {
            for (std::size_t i = 0; i < headerPositions.size(); ++i) {
                bytes[headerPositions[i]] = saved[i];
            }
        }
    }
    WipeSecret(headerBytes, sizeof headerBytes);
    return status;
}

template <typename Value>
StegoStatus EraseValues(Value* bytes, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                        std::string_view password, const StealthParams& params)
{
    Secrets secrets;
    CUsableMask header;
    CUsableMask body;
    const StegoStatus status = OpenHalves(size, usable, password, secrets, header, body);
    if (status != StegoStatus::Ok || header.Count() < kHeaderBits) {
        return status;
    }
    // Random bits look like any salt and sealed length, and open under no key.
    std::uint8_t noise[STEALTH_HEADER_BYTES];
    if (!FillRandom(noise, sizeof noise)) {
        return StegoStatus::Unavailable;
    }
    return EmbedBits(bytes, size, header, costs, secrets.locator, noise, kHeaderBits, params.options);
}

template <typename Value>
StegoStatus ReadValues(const Value* bytes, std::size_t size, const CUsableMask& usable, std::string_view password,
                       std::vector<std::uint8_t>& payload, const StealthParams& params)
{
    payload.clear();
    Secrets secrets;
    CUsableMask headerMask;
    CUsableMask body;
    StegoStatus status = OpenHalves(size, usable, password, secrets, headerMask, body);
    if (status != StegoStatus::Ok) {
        return status;
    }
    if (headerMask.Count() < kHeaderBits) {
        return StegoStatus::NotFound;
    }
    std::uint8_t header[STEALTH_HEADER_BYTES];
    status = ExtractBits(bytes, size, headerMask, secrets.locator, kHeaderBits, header, params.options);
    if (status != StegoStatus::Ok) {
        return status;
    }
    SealSalt salt{};
    std::memcpy(salt.data(), header, salt.size());
    status = FromSeal(DeriveSealKey(password, salt, params.costs, params.limit, secrets.key));
    if (status != StegoStatus::Ok) {
        return status;
    }
    std::uint8_t lengthField[8];
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(lengthField, nullptr, nullptr, header + STEALTH_SALT_BYTES,
                                                   STEALTH_HEADER_BYTES - STEALTH_SALT_BYTES, nullptr, 0,
                                                   Nonce(0).data(), secrets.key.Data()) != 0) {
        return StegoStatus::NotFound;
    }
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        length |= std::uint64_t{lengthField[i]} << (8 * i);
    }
    // A length the picture cannot hold was never written: the body is damaged, not absent.
    if (length > body.Count() / 8 || (length + STEALTH_TAG_BYTES) * 8 > body.Count()) {
        return StegoStatus::Damaged;
    }
    secrets.order = Derive(secrets.key.Data(), SEAL_KEY_BYTES, kBodyLabel);
    const auto sealedBytes = static_cast<std::size_t>(length) + STEALTH_TAG_BYTES;
    std::vector<std::uint8_t> sealed;
    try {
        sealed.resize(sealedBytes);
        payload.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return StegoStatus::OutOfMemory;
    }
    status = ExtractBits(bytes, size, body, secrets.order, sealedBytes * 8, sealed.data(), params.options);
    if (status != StegoStatus::Ok) {
        payload.clear();
        return status;
    }
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(payload.data(), nullptr, nullptr, sealed.data(), sealed.size(),
                                                   nullptr, 0, Nonce(1).data(), secrets.key.Data()) != 0) {
        payload.clear();
        return StegoStatus::Damaged;
    }
    return StegoStatus::Ok;
}

} // namespace

StegoStatus HideStealthPayload(std::uint8_t* bytes, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                               std::string_view password, const std::uint8_t* payload, std::size_t length,
                               const StealthParams& params)
{
    return HideValues(bytes, size, usable, costs, password, payload, length, params);
}

StegoStatus HideStealthPayload(std::int16_t* coefficients, std::size_t size, const CUsableMask& usable,
                               ICostSource& costs, std::string_view password, const std::uint8_t* payload,
                               std::size_t length, const StealthParams& params)
{
    return HideValues(coefficients, size, usable, costs, password, payload, length, params);
}

StegoStatus EraseStealthPayload(std::uint8_t* bytes, std::size_t size, const CUsableMask& usable, ICostSource& costs,
                                std::string_view password, const StealthParams& params)
{
    return EraseValues(bytes, size, usable, costs, password, params);
}

StegoStatus EraseStealthPayload(std::int16_t* coefficients, std::size_t size, const CUsableMask& usable,
                                ICostSource& costs, std::string_view password, const StealthParams& params)
{
    return EraseValues(coefficients, size, usable, costs, password, params);
}

StegoStatus ReadStealthPayload(const std::uint8_t* bytes, std::size_t size, const CUsableMask& usable,
                               std::string_view password, std::vector<std::uint8_t>& payload,
                               const StealthParams& params)
{
    return ReadValues(bytes, size, usable, password, payload, params);
}

StegoStatus ReadStealthPayload(const std::int16_t* coefficients, std::size_t size, const CUsableMask& usable,
                               std::string_view password, std::vector<std::uint8_t>& payload,
                               const StealthParams& params)
{
    return ReadValues(coefficients, size, usable, password, payload, params);
}

} // namespace quillmere
