#include "carrier/protection/stealth/StealthPicture.h"

#include "carrier/protection/stealth/StealthDomain.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "crypto/Sodium.h"
#include "stego/CostMap.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"

#include <new>

namespace quillmere {

namespace {

// The domain hiding and erasing use: the first a reader tries, unless the
// caller keeps no 16-bit samples to change.
StealthDomainKind HidingDomain(const StealthPictureView& picture, bool samples16)
{
    const StealthDomainOrder order = StealthDomainsOf(picture);
    const bool skip = order.kinds[0] == StealthDomainKind::Samples16 && !samples16;
    return order.kinds[skip ? 1 : 0];
}

} // namespace

StealthParams StealthParamsFor(const StealthSettings& settings)
{
    StealthParams params;
    params.costs = settings.m_costs;
    params.options.threads = settings.m_nThreads;
    params.salt = settings.m_pSalt;
    return params;
}

CarrierError StealthCarrierError(StegoStatus status)
{
    switch (status) {
    case StegoStatus::Ok:
        return CarrierError::None;
    case StegoStatus::TooLarge:
        return CarrierError::NotEnoughSpace;
    case StegoStatus::NoRoom:
        return CarrierError::PictureTooFlat;
    case StegoStatus::OutOfMemory:
        return CarrierError::OutOfMemory;
    case StegoStatus::Unavailable:
        return CarrierError::RandomUnavailable;
    case StegoStatus::Damaged:
        return CarrierError::ItemDamaged;
    case StegoStatus::PasswordInvalid:
        return CarrierError::PasswordTooLong;
    default:
        return CarrierError::BadHeader;
    }
}

bool CountStealthBytes(const StealthPictureView& picture, unsigned threads, StealthByteCount& count)
{
    count = StealthByteCount{};
    CStealthDomain domain;
    if (!domain.Build(HidingDomain(picture, true), picture, nullptr, nullptr)) {
        return false;
    }
    const CUsableMask& usable = domain.Usable();
    count.usable = usable.Count();
    if (count.usable == 0) {
        return true;
    }
    CHillCost costs = domain.Costs(threads);
    const std::size_t band = domain.RowValues() * 256;
    if (band == 0) {
        return false;
    }
    const std::size_t size = domain.Size();
    CCostMap map;
    for (std::size_t begin = 0; begin < size; begin += band) {
        const std::size_t end = size - begin < band ? size : begin + band;
        if (!map.Reset(begin, end) || !costs.Fill(map)) {
            return false;
        }
        for (std::size_t at = begin; at < end; ++at) {
            count.changeable += usable.Test(at) && map.Get(at) != CCostMap::Wet() ? 1 : 0;
        }
    }
    return true;
}

bool StealthTooFlat(const StealthByteCount& count)
{
    // The header's bits lie among STEALTH_HEADER_SPREAD positions (32 a bit)
    // drawn from all usable bytes: with fewer than one in 16 changeable, too
    // few of them are (2 a bit on average) for a code to find a way.
    return count.usable > STEALTH_HEADER_SPREAD && count.changeable < count.usable / 16;
}

std::size_t StealthPlaintextCapacity(const StealthByteCount& count, double limit)
{
    if (count.usable <= STEALTH_HEADER_SPREAD || StealthTooFlat(count)) {
        return 0;
    }
    // The body's share of the changeable bytes: the header takes its positions from all usable ones alike.
    const std::size_t body = count.usable - STEALTH_HEADER_SPREAD;
    // Exact for every picture the carrier takes (2^28 pixels): the product stays below 2^64.
    std::uint64_t product = 0;
    const std::size_t changeable =
        __builtin_mul_overflow(std::uint64_t{count.changeable}, std::uint64_t{body}, &product)
            ? count.changeable / count.usable * body
            : static_cast<std::size_t>(product / count.usable);
    return StealthCapacityBytes(count.usable, changeable, limit);
}

std::size_t StealthItemCapacity(const StealthByteCount& count, double limit)
{
    const std::size_t plaintext = StealthPlaintextCapacity(count, limit);
    constexpr std::size_t kFraming = STEALTH_PLAINTEXT_HEAD_BYTES + STEALTH_ITEM_FRAMING_BYTES;
    return plaintext > kFraming ? plaintext - kFraming : 0;
}

CarrierError HideStealthItems(std::uint8_t* bytes, const StealthPictureView& picture, std::string_view password,
                              const std::vector<const StealthItem*>& items, const StealthSettings& settings,
                              std::uint16_t* samples16)
{
    CStealthDomain domain;
    if (!domain.Build(HidingDomain(picture, samples16 != nullptr), picture, bytes, samples16)) {
        return CarrierError::OutOfMemory;
    }
    std::vector<std::uint8_t> plain;
    const CarrierError encoded =
        EncodeStealthItems(items, StealthCapacityBytes(domain.Usable(), settings.m_dLimit), plain);
    if (encoded != CarrierError::None) {
        return encoded;
    }
    CHillCost costs = domain.Costs(settings.m_nThreads);
    const StegoStatus status = HideStealthPayload(domain.WritableValues(), domain.Size(), domain.Usable(), costs,
                                                  password, plain.data(), plain.size(), StealthParamsFor(settings));
    WipeSecret(plain.data(), plain.size());
    if (status == StegoStatus::Ok) {
        domain.Apply(bytes, samples16);
    }
    return StealthCarrierError(status);
}

CarrierError StealthItemsFromPayload(StegoStatus status, std::vector<std::uint8_t>& plain,
                                     std::vector<StealthItem>& items)
{
    // Nothing found is no error: most passwords open nothing in most pictures.
    if (status == StegoStatus::NotFound || status == StegoStatus::PasswordInvalid) {
        return CarrierError::None;
    }
    if (status != StegoStatus::Ok) {
        return StealthCarrierError(status);
    }
    const bool decoded = DecodeStealthItems(plain.data(), plain.size(), items);
    WipeSecret(plain.data(), plain.size());
    return decoded ? CarrierError::None : CarrierError::ItemDamaged;
}

CarrierError ReadStealthItems(const StealthPictureView& picture, std::string_view password,
                              const StealthSettings& settings, std::vector<StealthItem>& items)
{
    items.clear();
    const StealthDomainOrder order = StealthDomainsOf(picture);
    StegoStatus status = StegoStatus::NotFound;
    std::vector<std::uint8_t> plain;
    // Each domain has its own header and salt: one that opens is the payload, damaged or not.
    for (std::size_t i = 0; i < order.count && status == StegoStatus::NotFound; ++i) {
        CStealthDomain domain;
        if (!domain.Build(order.kinds[i], picture, nullptr, nullptr)) {
            return CarrierError::OutOfMemory;
        }
        status = ReadStealthPayload(domain.Values(), domain.Size(), domain.Usable(), password, plain,
                                    StealthParamsFor(settings));
    }
    return StealthItemsFromPayload(status, plain, items);
}

CarrierError EraseStealthItems(std::uint8_t* bytes, const StealthPictureView& picture, std::string_view password,
                               const StealthSettings& settings, std::uint16_t* samples16)
{
    CStealthDomain domain;
    if (!domain.Build(HidingDomain(picture, samples16 != nullptr), picture, bytes, samples16)) {
        return CarrierError::OutOfMemory;
    }
    CHillCost costs = domain.Costs(settings.m_nThreads);
    const StegoStatus status = EraseStealthPayload(domain.WritableValues(), domain.Size(), domain.Usable(), costs,
                                                   password, StealthParamsFor(settings));
    if (status == StegoStatus::Ok) {
        domain.Apply(bytes, samples16);
    }
    return StealthCarrierError(status);
}

} // namespace quillmere
