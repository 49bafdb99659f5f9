#include "cli/CliCarrier.h"

#include "carrier/ItemHeader.h"

namespace quillmere {

int CCliCarrier::Load(CCarrier& carrier, const std::string& path, CliStreams& io)
{
    CarrierError error = CarrierError::None;
    if (!carrier.LoadBitmapFile(path, &error)) {
        return CCliApp::Fail(io, CLI_EXIT_FAILED, "Error Open File! " + path + ": " + CarrierErrorText(error));
    }
    return CLI_EXIT_OK;
}

int CCliCarrier::Save(CCarrier& carrier, const std::string& path, CliStreams& io)
{
    CarrierError error = CarrierError::None;
    if (!carrier.SaveBitmapFile(path, &error)) {
        return CCliApp::Fail(io, CLI_EXIT_WRITE, "Error Saving File! " + path + ": " + CarrierErrorText(error));
    }
    return CLI_EXIT_OK;
}

int CCliCarrier::RequireUnlocked(const CCarrier& carrier, std::uint32_t index, CliStreams& io)
{
    if (index >= carrier.ItemCount() || !carrier.Item(index).m_bUnlocked) {
        return CCliApp::Fail(io, CLI_EXIT_NO_ITEM, "no item " + std::to_string(index) + " unlocked by this password");
    }
    return CLI_EXIT_OK;
}

bool CCliCarrier::ParseIndex(const std::string& text, std::uint32_t& index)
{
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) {
        return false;
    }
    index = static_cast<std::uint32_t>(value);
    return true;
}

std::uint32_t CCliCarrier::ContentLength(CCarrier& carrier, std::uint32_t index)
{
    const HiddenItem& item = carrier.Item(index);
    ItemHeader header;
    header.ReadLengths(carrier, item.m_nOffset, item.m_nFlags);
    return header.m_nContentLength;
}

} // namespace quillmere
