#include "carrier/Carrier.h"
#include "carrier/ProtectionTable.h"
#include "carrier/hidden/HiddenReader.h"
#include "carrier/items/InflatingSink.h"

#include <algorithm>
#include <new>

namespace quillmere {

namespace {

// Collects the content in memory, for callers that show it whole.
class CVectorSink : public CContentSink
{
public:
    explicit CVectorSink(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    bool Write(const std::uint8_t* data, std::size_t size) override
    {
        m_bytes.insert(m_bytes.end(), data, data + size);
        return true;
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

// A stealth item's content is in memory since the unlock, stored as hidden.
bool ReadStealthContent(const StealthItem& item, CContentSink& sink, CarrierError* error)
{
    constexpr std::size_t kPiece = 64 * 1024;
    const std::vector<std::uint8_t>& stored = item.m_contentStored;
    try {
        if ((item.m_nFlags & ITEM_CONTENT_COMPRESSED) == 0) {
            for (std::size_t at = 0; at < stored.size(); at += kPiece) {
                if (!sink.Write(stored.data() + at, std::min(kPiece, stored.size() - at))) {
                    return Fail(error, CarrierError::WriteFailed);
                }
            }
            return Succeed(error);
        }
        CInflatingSink inflating(sink, item.m_nContentLength);
        const CarrierError opened = inflating.Open();
        if (opened != CarrierError::None) {
            return Fail(error, opened);
        }
        for (std::size_t at = 0; at < stored.size(); at += kPiece) {
            if (!inflating.Write(stored.data() + at, std::min(kPiece, stored.size() - at))) {
                return Fail(error, inflating.Error());
            }
        }
        const CarrierError finished = inflating.Finish();
        return finished == CarrierError::None ? Succeed(error) : Fail(error, finished);
    } catch (const std::bad_alloc&) {
        return Fail(error, CarrierError::OutOfMemory);
    }
}

} // namespace

bool CCarrier::ReadItemContent(std::uint32_t index, CContentSink& sink, CarrierError* error) const
{
    const HiddenItem* unlocked = UnlockedItem(index, error);
    if (unlocked == nullptr) {
        return false;
    }
    const HiddenItem& item = *unlocked;
    CarrierError read = CarrierError::None;
    if (item.m_protection == ItemProtection::Stealth) {
        return ReadStealthContent(static_cast<const StealthSecret&>(*item.m_pSecret).m_item, sink, error);
    }
    try {
        read = ProtectionOf(item.m_protection)
                   .ReadContent(CHiddenReader(m_pBuffer.get(), m_nBufferSize), item, ItemSize(index), sink);
    } catch (const std::bad_alloc&) {
        read = CarrierError::OutOfMemory;
    }
    return read == CarrierError::None ? Succeed(error) : Fail(error, read);
}

bool CCarrier::ReadItemContent(std::uint32_t index, std::vector<std::uint8_t>& content, CarrierError* error) const
{
    std::vector<std::uint8_t> bytes;
    CVectorSink sink(bytes);
    if (!ReadItemContent(index, sink, error)) {
        return false;
    }
    content = std::move(bytes);
    return true;
}

} // namespace quillmere
