#include "cli/Password.h"

namespace quillmere {

void CPassword::Append(char c)
{
    if (m_nLength < m_bytes.size()) {
        m_bytes[m_nLength++] = c;
    } else {
        m_bTooLong = true;
    }
}

void CPassword::Clear()
{
    // Through a volatile pointer so the wipe of a dying object is not optimised away.
    volatile char* bytes = m_bytes.data();
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        bytes[i] = 0;
    }
    m_nLength = 0;
    m_bTooLong = false;
}

} // namespace quillmere
