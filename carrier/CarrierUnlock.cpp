#include "carrier/Carrier.h"
#include "carrier/ClassicItem.h"
#include "carrier/HiddenReader.h"

#include "crypto/SecureWipe.h"

#include <new>

namespace quillmere {

bool CCarrier::UnlockItems(std::string_view password, std::uint32_t& unlocked, CarrierError* error)
{
    unlocked = 0;
    if (!m_bLoaded) {
        return Fail(error, CarrierError::NotLoaded);
    }
    // No item is ever hidden under an empty or over-long password, nor under
    // one with a zero byte, so none of them opens anything (a forged all-zero
    // verifier included).
    if (password.empty() || password.size() > MAX_PASSWORD_BYTES || password.find('\0') != std::string_view::npos) {
        return Succeed(error);
    }
    PasswordBlock block = MakePasswordBlock(password);
    const PasswordBlock verifier = ComputePasswordVerifier(password);
    const CHiddenReader buffer(m_pBuffer.get(), m_nBufferSize);
    bool outOfMemory = false;
    for (std::uint32_t i = 0; i < m_nItemCount; ++i) {
        HiddenItem& item = *m_ppItems[i];
        if (item.m_bUnlocked) {
            continue;
        }
        std::string title;
        try {
            switch (item.m_protection) {
            case ItemProtection::Classic:
                if (!MatchVerifier(verifier, item.m_key) ||
                    !ReadClassicTitle(buffer, item, ItemSize(i), password, title)) {
                    continue;
                }
                break;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            continue;
        }
        item.m_key = block;
        item.m_strTitle = std::move(title);
        item.m_bUnlocked = true;
        ++unlocked;
    }
    SecureWipe(block.data(), block.size());
    return outOfMemory ? Fail(error, CarrierError::OutOfMemory) : Succeed(error);
}

} // namespace quillmere
