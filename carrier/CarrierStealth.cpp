// Stealth items: one payload over the whole picture, re-embedded whole on every change.
#include "carrier/Carrier.h"
#include "carrier/hidden/CarrierDigest.h"
#include "carrier/items/ContentBuilder.h"
#include "carrier/items/InflatingSink.h"
#include "carrier/items/PasswordRules.h"
#include "carrier/protection/stealth/StealthDomain.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "crypto/Sodium.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>

namespace quillmere {

namespace {

// Changes buffer bytes 0 to 63 by ±1 at random, so that the digest a picture
// as loaded may carry does not survive into a stealth picture: a valid digest
// would mark it as this program's. Any change past byte 63 breaks it too; this
// makes sure of it whatever the embedding changes. A grey picture's changes
// take whole pixels, so that it stays grey.
bool BreakDigest(std::uint8_t* buffer, std::uint32_t size, bool grey)
{
    std::uint8_t noise[16];
    if (!FillRandom(noise, sizeof noise)) {
        return false;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = noise[i] % 64;
        if (at >= size) {
            continue;
        }
        const bool up = buffer[at] == 0 || (buffer[at] != 255 && (noise[8 + i] & 1U) != 0);
        const auto value = static_cast<std::uint8_t>(up ? buffer[at] + 1 : buffer[at] - 1);
        const std::size_t first = grey ? at - at % 3 : at;
        const std::size_t last = grey ? first + 2 : at;
        for (std::size_t b = first; b <= last && b < size; ++b) {
            buffer[b] = value;
        }
    }
    return true;
}

} // namespace

bool CCarrier::SetStealthPayloadLimit(double bitsPerByte)
{
    if (!(bitsPerByte > 0.0) || bitsPerByte > STEALTH_MAX_LIMIT) {
        return false;
    }
    m_stealth.m_dLimit = bitsPerByte;
    return true;
}

bool CCarrier::SetStealthCosts(const SealCosts& costs)
{
    if (!SealCostsValid(costs) || !SealCostsWithin(costs, SEAL_COST_CEILING)) {
        return false;
    }
    m_stealth.m_costs = costs;
    return true;
}

StealthPictureView CCarrier::StealthView(const std::uint8_t* bytes, const std::vector<std::uint16_t>& samples16) const
{
    StealthPictureView view;
    view.bytes = bytes;
    view.size = m_nBufferSize;
    view.width = static_cast<std::size_t>(Width());
    view.height = static_cast<std::size_t>(Height());
    view.alpha = m_hBitmap.alpha.get();
    if (!samples16.empty() && samples16.size() == m_hBitmap.samples16.size()) {
        view.samples16 = samples16.data();
        view.samples16Count = samples16.size();
    }
    return view;
}

std::uint64_t CCarrier::StealthCapacity() const
{
    if (!m_bLoaded || (m_nItemCount > 0 && !m_bStealth) || PictureStealthRefusal() == CarrierError::StealthPalette) {
        return 0;
    }
    if (Jpeg() != nullptr) {
        const std::size_t plaintext = StealthPlaintextRoom();
        constexpr std::size_t kFraming = STEALTH_PLAINTEXT_HEAD_BYTES + STEALTH_ITEM_FRAMING_BYTES;
        return plaintext > kFraming ? plaintext - kFraming : 0;
    }
    return StealthItemCapacity(PixelStealthBytes(), m_stealth.m_dLimit);
}

namespace {

// A quick 64-bit hash of the bytes (not for secrets): whether a count still holds.
std::uint64_t HashBytes(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    }
    for (; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0xC4CEB9FE1A85EC53ULL;
    }
    return hash;
}

} // namespace

StealthByteCount CCarrier::PixelStealthBytes() const
{
    const std::uint8_t* bytes = m_pLoaded ? m_pLoaded.get() : m_pBuffer.get();
    if (!m_bLoaded || bytes == nullptr) {
        return StealthByteCount{};
    }
    // The domain, and so the count, changes with the samples a picture keeps.
    const std::vector<std::uint16_t>& samples16 = m_pLoaded ? m_samples16Loaded : m_hBitmap.samples16;
    const std::uint64_t hash = HashBytes(bytes, m_nBufferSize) ^ samples16.size();
    if (m_bStealthBytesCounted && hash == m_nStealthBytesHash) {
        return m_stealthBytes;
    }
    StealthByteCount count;
    if (!CountStealthBytes(StealthView(bytes, samples16), m_stealth.m_nThreads, count)) {
        return StealthByteCount{}; // without memory for the costs, no room: counted again next time
    }
    m_stealthBytes = count;
    m_nStealthBytesHash = hash;
    m_bStealthBytesCounted = true;
    return count;
}

std::uint64_t CCarrier::StealthUsedBytes() const
{
    if (!m_bStealth) {
        return 0;
    }
    try {
        const std::size_t bytes = StealthPlaintextBytes(StealthItems(~std::uint32_t{0}));
        // Past what any picture holds (SIZE_MAX): all of the room is taken.
        return bytes == SIZE_MAX ? StealthPlaintextRoom() : bytes;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::uint64_t CCarrier::StealthFreeBytes() const
{
    if (!m_bStealth) {
        return StealthCapacity();
    }
    // The same sum StealthItemFits checks an added item against.
    const std::uint64_t need = StealthUsedBytes() + STEALTH_ITEM_FRAMING_BYTES;
    const std::uint64_t room = StealthPlaintextRoom();
    return room > need ? room - need : 0;
}

CarrierError CCarrier::StealthRefusal() const
{
    if (!m_bLoaded) {
        return CarrierError::NotLoaded;
    }
    if (m_nItemCount > 0 && !m_bStealth) {
        return CarrierError::StealthMix;
    }
    if (const CarrierError picture = PictureStealthRefusal(); picture != CarrierError::None) {
        return picture;
    }
    if (StealthFreeBytes() > 0) {
        return CarrierError::None;
    }
    return m_bStealth ? CarrierError::NotEnoughSpace : CarrierError::PictureTooFlat;
}

CarrierError CCarrier::PictureStealthRefusal() const
{
    const bool palette = (m_hBitmap.format == CarrierFormat::Png && m_hBitmap.pngColorType == PngColorType::Palette) ||
                         (m_hBitmap.format == CarrierFormat::Bmp && m_hBitmap.image.fileBitCount <= 8);
    if (m_bLoaded && palette) {
        return CarrierError::StealthPalette;
    }
    // A progressive JPEG whose scans a save cannot keep would lose any payload hidden in it.
    return JpegStealthRefusal();
}

std::vector<const StealthItem*> CCarrier::StealthItems(std::uint32_t skip) const
{
    std::vector<const StealthItem*> items;
    if (!m_bStealth) {
        return items;
    }
    items.reserve(m_nItemCount);
    for (std::uint32_t i = 0; i < m_nItemCount; ++i) {
        if (i == skip) {
            continue;
        }
        const auto* secret = dynamic_cast<const StealthSecret*>(m_directory[i].m_pOpened->m_pSecret.get());
        items.push_back(&secret->m_item);
    }
    return items;
}

bool CCarrier::KeepLoadedPicture()
{
    if (m_pLoaded) {
        return true;
    }
    m_pLoaded.reset(new (std::nothrow) std::uint8_t[m_nBufferSize]);
    if (!m_pLoaded) {
        return false;
    }
    try {
        m_samples16Loaded = m_hBitmap.samples16;
    } catch (const std::bad_alloc&) {
        m_pLoaded.reset();
        return false;
    }
    std::memcpy(m_pLoaded.get(), m_pBuffer.get(), m_nBufferSize);
    return true;
}

void CCarrier::ForgetStealth()
{
    WipeSecret(m_strStealthPassword.data(), m_strStealthPassword.size());
    m_strStealthPassword.clear();
    m_bStealth = false;
    m_bLoadedPayload = false;
    m_bStealthPixels = false;
    m_pLoaded.reset();
    m_samples16Loaded.clear();
    m_samples16Loaded.shrink_to_fit();
    m_jpegLoaded.clear();
    m_jpegLoaded.shrink_to_fit();
    m_bJpegStealthChanged = false;
}

// The buffer goes back to the picture as loaded before every embedding, so
// that repeated changes in one session leave the changes of one payload only.
// Should the embedding fail after that, the buffer is put back: exactly, when
// it was the picture as loaded, else by embedding the directory's payload
// again (under a fresh salt: the same items, as the user knows them).
CarrierError CCarrier::EmbedStealth(const std::vector<const StealthItem*>& items, std::string_view password, bool erase)
{
    if (Jpeg() != nullptr) {
        return EmbedJpegStealth(items, password, erase);
    }
    if (!KeepLoadedPicture()) {
        return CarrierError::OutOfMemory;
    }
    // Too much for the limit is known before anything changes.
    if (!items.empty() && StealthPlaintextBytes(items) > StealthPlaintextRoom()) {
        return CarrierError::NotEnoughSpace;
    }
    // A 16-bit sample's change seldom shows in its reduction: the samples are compared too.
    const bool asLoaded = std::memcmp(m_pBuffer.get(), m_pLoaded.get(), m_nBufferSize) == 0 &&
                          m_hBitmap.samples16 == m_samples16Loaded;
    const CarrierError result = EmbedStealthOnce(items, password, erase);
    if (result != CarrierError::None) {
        std::memcpy(m_pBuffer.get(), m_pLoaded.get(), m_nBufferSize);
        RestoreLoadedSamples16();
        if (!asLoaded && m_bStealth) {
            static_cast<void>(EmbedStealthOnce(StealthItems(~std::uint32_t{0}), m_strStealthPassword, false));
        }
        return result;
    }
    m_bStealthPixels = true;
    return result;
}

CarrierError CCarrier::EmbedStealthOnce(const std::vector<const StealthItem*>& items, std::string_view password,
                                        bool erase)
{
    const StealthPictureView loaded = StealthView(m_pLoaded.get(), m_samples16Loaded);
    const bool digestLoaded = VerifyDigest(m_pLoaded.get(), m_nBufferSize);
    const bool grey = StealthPictureGrey(loaded);
    // The 16-bit samples change beside the buffer: the picture's own, reset to those as loaded.
    std::uint16_t* samples16 = loaded.samples16 != nullptr ? m_hBitmap.samples16.data() : nullptr;
    // A digest that survives the embedding by chance is broken again under a fresh salt.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::memcpy(m_pBuffer.get(), m_pLoaded.get(), m_nBufferSize);
        RestoreLoadedSamples16();
        if (digestLoaded && !BreakDigest(m_pBuffer.get(), m_nBufferSize, grey)) {
            return CarrierError::RandomUnavailable;
        }
        CarrierError result = CarrierError::None;
        if (!items.empty()) {
            result = HideStealthItems(m_pBuffer.get(), loaded, password, items, m_stealth, samples16);
        } else if (erase) {
            result = EraseStealthItems(m_pBuffer.get(), loaded, password, m_stealth, samples16);
        }
        if (result != CarrierError::None) {
            return result;
        }
        if (!VerifyDigest(m_pBuffer.get(), m_nBufferSize)) {
            return CarrierError::None;
        }
    }
    return CarrierError::RandomUnavailable;
}

void CCarrier::KeepSamples16AsLoaded()
{
    if (!m_samples16Loaded.empty() && m_samples16Loaded.size() == m_hBitmap.samples16.size()) {
        std::copy(m_hBitmap.samples16.begin(), m_hBitmap.samples16.end(), m_samples16Loaded.begin());
    }
}

void CCarrier::RestoreLoadedSamples16()
{
    if (!m_samples16Loaded.empty() && m_samples16Loaded.size() == m_hBitmap.samples16.size()) {
        std::copy(m_samples16Loaded.begin(), m_samples16Loaded.end(), m_hBitmap.samples16.begin());
    }
}

std::uint64_t CCarrier::StealthBuilderRoom() const
{
    // CContentBuilder bounds stored content by free buffer bytes F as 16 x floor((F - 184) / 64).
    const std::uint64_t capacity = StealthPlaintextRoom();
    return capacity / 16 * 64 + 64 + 184;
}

bool CCarrier::StealthItemFits(std::string_view title, std::uint64_t contentStored) const
{
    std::vector<const StealthItem*> items = StealthItems(~std::uint32_t{0});
    const std::size_t current = items.empty() ? STEALTH_PLAINTEXT_HEAD_BYTES : StealthPlaintextBytes(items);
    bool compressed = false;
    const std::uint64_t added =
        STEALTH_ITEM_FRAMING_BYTES + StealthStoredTitle(std::string(title), compressed).size() + contentStored;
    return current + added <= StealthPlaintextRoom();
}

bool CCarrier::AddStealthItem(std::uint32_t kind, std::string_view title, CContentSource& content,
                              std::string_view password, CarrierError* error)
{
    if (m_nItemCount > 0 && !m_bStealth) {
        return Fail(error, CarrierError::StealthMix);
    }
    if (m_bStealth && password != m_strStealthPassword) {
        return Fail(error, CarrierError::StealthPasswordDiffers);
    }
    if (const CarrierError picture = PictureStealthRefusal(); picture == CarrierError::StealthPalette) {
        return Fail(error, picture);
    }
    // What the room says, the add says: a picture without changeable bytes to spare is refused as such.
    if (!m_bStealth && Jpeg() == nullptr && StealthTooFlat(PixelStealthBytes())) {
        return Fail(error, CarrierError::PictureTooFlat);
    }
    try {
        CContentBuilder builder(StealthBuilderRoom());
        const CarrierError read = builder.ReadAll(content);
        if (read != CarrierError::None) {
            return Fail(error, read);
        }
        if (!StealthItemFits(title, builder.StoredLength())) {
            return Fail(error, CarrierError::NotEnoughSpace);
        }
        auto secret = std::make_shared<StealthSecret>();
        StealthItem& item = secret->m_item;
        item.m_nFlags = kind | (builder.Compressed() ? ITEM_CONTENT_COMPRESSED : 0);
        item.m_tTime = static_cast<std::uint32_t>(std::time(nullptr));
        item.m_strTitle.assign(title);
        item.m_nContentLength = static_cast<std::uint32_t>(builder.Length());
        std::vector<std::uint8_t>& stored = builder.Stored();
        item.m_contentStored.assign(stored.begin(),
                                    stored.begin() + static_cast<std::ptrdiff_t>(builder.StoredLength()));
        WipeSecret(stored.data(), stored.size());

        std::vector<const StealthItem*> items = StealthItems(~std::uint32_t{0});
        items.push_back(&item);
        std::string keptPassword(password);
        ReserveItem();
        auto entry = std::make_unique<HiddenItem>();
        entry->m_strTitle.assign(title);
        entry->m_tTime = item.m_tTime;
        entry->m_nFlags = item.m_nFlags;
        entry->m_bUnlocked = true;
        entry->m_protection = ItemProtection::Stealth;
        entry->m_pSecret = secret;

        const CarrierError embedded = EmbedStealth(items, password, false);
        if (embedded != CarrierError::None) {
            WipeSecret(keptPassword.data(), keptPassword.size());
            return Fail(error, embedded);
        }
        // Nothing below throws: the record's room is reserved, the password's string is swapped in.
        DirectoryRecord record;
        record.m_tTime = entry->m_tTime;
        record.m_nFlags = static_cast<std::uint8_t>(entry->m_nFlags);
        record.m_protection = ItemProtection::Stealth;
        record.m_pOpened = std::move(entry);
        m_directory.push_back(std::move(record));
        m_nItemCount = static_cast<std::uint32_t>(m_directory.size());
        if (!m_bStealth) {
            m_strStealthPassword.swap(keptPassword);
            m_bStealth = true;
        }
        WipeSecret(keptPassword.data(), keptPassword.size());
        m_bModified = true;
        return Succeed(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

CarrierError CCarrier::UnlockStealth(std::string_view password, const UnlockOptions& options, UnlockReport& report)
{
    // Only a picture without classic or sealed items can hold a payload, and only one.
    if (m_nItemCount > 0 || m_bStealth ||
        NewItemPasswordError(password, ItemProtection::Stealth) != CarrierError::None ||
        !SealCostsWithin(m_stealth.m_costs, options.m_costLimit) ||
        (options.m_nWorkBudget != 0 && options.m_nWorkBudget < SEAL_DEFAULT_WORK)) {
        return CarrierError::None;
    }
    if (options.m_progress && !options.m_progress(0, 1)) {
        return CarrierError::Cancelled;
    }
    std::vector<StealthItem> found;
    const CarrierError read = Jpeg() != nullptr ? ReadJpegStealth(password, found)
                                                : ReadStealthItems(StealthView(m_pBuffer.get(), m_hBitmap.samples16),
                                                                   password, m_stealth, found);
    ++report.m_nDerivations;
    if (options.m_progress && !options.m_progress(1, 1)) {
        return CarrierError::Cancelled;
    }
    if (read == CarrierError::ItemDamaged) {
        report.m_nStealthDamaged = 1;
        return CarrierError::None;
    }
    if (read != CarrierError::None || found.empty()) {
        return read;
    }
    try {
        std::vector<DirectoryRecord> records;
        records.reserve(found.size());
        for (StealthItem& item : found) {
            auto secret = std::make_shared<StealthSecret>();
            secret->m_item = std::move(item);
            auto entry = std::make_unique<HiddenItem>();
            entry->m_strTitle = secret->m_item.m_strTitle;
            entry->m_tTime = secret->m_item.m_tTime;
            entry->m_nFlags = secret->m_item.m_nFlags & ITEM_KIND_MASK;
            entry->m_nFlags |= secret->m_item.m_nFlags & (ITEM_CONTENT_COMPRESSED | ITEM_TITLE_COMPRESSED);
            entry->m_bUnlocked = true;
            entry->m_protection = ItemProtection::Stealth;
            entry->m_pSecret = std::move(secret);
            DirectoryRecord record;
            record.m_tTime = entry->m_tTime;
            record.m_nFlags = static_cast<std::uint8_t>(entry->m_nFlags);
            record.m_protection = ItemProtection::Stealth;
            record.m_pOpened = std::move(entry);
            records.push_back(std::move(record));
        }
        m_strStealthPassword.assign(password);
        m_directory = std::move(records);
    } catch (const std::bad_alloc&) {
        return CarrierError::OutOfMemory;
    }
    m_nItemCount = static_cast<std::uint32_t>(m_directory.size());
    report.m_nUnlocked += m_nItemCount;
    m_bStealth = true;
    // What is re-embedded from now on starts from the picture that holds this payload.
    m_bLoadedPayload = true;
    if (m_pLoaded) {
        std::memcpy(m_pLoaded.get(), m_pBuffer.get(), m_nBufferSize);
        KeepSamples16AsLoaded();
    }
    if (!m_jpegLoaded.empty() && !KeepJpegAsLoaded()) {
        // Without the coefficients as they stand, later embeddings would start from another picture.
        ForgetStealth();
        return CarrierError::OutOfMemory;
    }
    return CarrierError::None;
}

double CCarrier::StealthLimitFor(std::size_t plaintextBytes)
{
    double& limit = Jpeg() != nullptr ? m_stealth.m_dJpegLimit : m_stealth.m_dLimit;
    const double set = limit;
    if (StealthPlaintextRoom() >= plaintextBytes) {
        return set;
    }
    limit = STEALTH_MAX_LIMIT;
    const bool fits = StealthPlaintextRoom() >= plaintextBytes;
    // Bisection: `high` always holds the payload; 24 halvings leave it within 2^-24 of the least that does.
    double low = set;
    double high = STEALTH_MAX_LIMIT;
    for (int step = 0; fits && step < 24; ++step) {
        limit = low + (high - low) / 2;
        (StealthPlaintextRoom() >= plaintextBytes ? high : low) = limit;
    }
    limit = set;
    return fits ? high : 0.0;
}

bool CCarrier::RemoveStealthItem(std::uint32_t index, CarrierError* error)
{
    try {
        const std::vector<const StealthItem*> rest = StealthItems(index);
        // The rest of a payload made at a higher limit than the one set now
        // takes less than the whole did: it goes back at the least limit that
        // holds it, never refused for want of room it had.
        double restLimit = 0.0;
        if (!rest.empty()) {
            const std::size_t bytes = StealthPlaintextBytes(rest);
            restLimit = bytes == SIZE_MAX ? 0.0 : StealthLimitFor(bytes);
            if (restLimit == 0.0) {
                return Fail(error, CarrierError::NotEnoughSpace);
            }
        }
        double& limit = Jpeg() != nullptr ? m_stealth.m_dJpegLimit : m_stealth.m_dLimit;
        const double set = limit;
        if (restLimit > set) {
            limit = restLimit;
        }
        const CarrierError embedded = EmbedStealth(rest, m_strStealthPassword, m_bLoadedPayload);
        limit = set;
        if (embedded != CarrierError::None) {
            return Fail(error, embedded);
        }
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
    m_directory.erase(m_directory.begin() + index);
    m_nItemCount = static_cast<std::uint32_t>(m_directory.size());
    m_bModified = true;
    if (m_nItemCount == 0) {
        // The erased payload is part of the picture now: a later payload starts from it.
        if (Jpeg() != nullptr) {
            static_cast<void>(KeepJpegAsLoaded());
        } else {
            std::memcpy(m_pLoaded.get(), m_pBuffer.get(), m_nBufferSize);
            KeepSamples16AsLoaded();
        }
        WipeSecret(m_strStealthPassword.data(), m_strStealthPassword.size());
        m_strStealthPassword.clear();
        m_bStealth = false;
        m_bLoadedPayload = false;
    }
    return Succeed(error);
}

} // namespace quillmere
