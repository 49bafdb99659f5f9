#include "carrier/protection/stealth/StealthItem.h"

#include "crypto/Sodium.h"

namespace quillmere {

StealthItem::~StealthItem()
{
    WipeSecret(m_strTitle.data(), m_strTitle.size());
    WipeSecret(m_contentStored.data(), m_contentStored.size());
}

} // namespace quillmere
