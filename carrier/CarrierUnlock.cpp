#include "carrier/Carrier.h"
#include "carrier/ProtectionTable.h"
#include "carrier/hidden/HiddenReader.h"
#include "carrier/items/PasswordRules.h"

#include <new>

namespace quillmere {

bool CCarrier::UnlockItems(std::string_view password, std::uint32_t& unlocked, CarrierError* error)
{
    UnlockReport report;
    const bool done = UnlockItems(password, UnlockOptions(), report, error);
    unlocked = report.m_nUnlocked;
    return done;
}

// Everything is found first and written into the directory at the end, so
// that a cancelled unlock changes nothing.
bool CCarrier::UnlockItems(std::string_view password, const UnlockOptions& options, UnlockReport& report,
                           CarrierError* error)
{
    report = UnlockReport();
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    // No item is ever hidden under an empty or over-long password, nor under
    // one with a zero byte, so none of them opens anything (a forged all-zero
    // verifier included).
    if (!PasswordMayOpen(password)) {
        return Succeed(error);
    }
    const CHiddenReader buffer(m_pBuffer.get(), m_nBufferSize);
    bool outOfMemory = false;
    std::vector<OpenedItem> opened;
    try {
        // One session per protection: each is shown its own locked items, then
        // finishes what it could only do for all of them together.
        std::vector<std::unique_ptr<CUnlockSession>> sessions;
        sessions.reserve(ProtectionCount());
        for (std::size_t row = 0; row < ProtectionCount(); ++row) {
            sessions.push_back(ProtectionAt(row).BeginUnlock(password, options, report));
        }
        for (std::uint32_t i = 0; i < m_nItemCount; ++i) {
            if (m_directory[i].m_pOpened) {
                continue;
            }
            try {
                const HiddenItem item = Item(i);
                sessions[ProtectionRow(item.m_protection)]->Add(i, buffer, item, ItemSize(i), opened);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }
        for (const std::unique_ptr<CUnlockSession>& session : sessions) {
            if (!session->Finish(opened)) {
                return Fail(error, CarrierError::Cancelled);
            }
        }
    } catch (const std::bad_alloc&) {
        // Nothing could be tried: nothing is unlocked either.
        return Fail(error, CarrierError::OutOfMemory);
    }

    // Nothing below can fail.
    for (OpenedItem& found : opened) {
        DirectoryRecord& record = m_directory[found.m_nIndex];
        record.m_tTime = found.m_pItem->m_tTime;
        record.m_nFlags = static_cast<std::uint8_t>(found.m_pItem->m_nFlags);
        record.m_pOpened = std::move(found.m_pItem);
        ++report.m_nUnlocked;
    }
    const CarrierError stealth = UnlockStealth(password, options, report);
    if (stealth != CarrierError::None) {
        return Fail(error, stealth);
    }
    return outOfMemory ? Fail(error, CarrierError::OutOfMemory) : Succeed(error);
}

} // namespace quillmere
