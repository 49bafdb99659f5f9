#include "crypto/CBigInt.h"

#include <utility>

namespace quillmere {

CBigInt::CBigInt(std::int32_t value)
{
    zfromint(value, m_pNumber);
}

CBigInt::CBigInt(const std::uint8_t* bytes, std::int32_t length)
{
    zfrombytes(bytes, length, m_pNumber);
}

CBigInt::CBigInt(const CBigInt& other)
{
    if (other.m_pNumber != nullptr) {
        zcopy(other.m_pNumber, m_pNumber);
    }
}

CBigInt::CBigInt(CBigInt&& other) noexcept : m_pNumber(std::exchange(other.m_pNumber, nullptr)) {}

CBigInt& CBigInt::operator=(const CBigInt& other)
{
    if (this != &other) {
        zcopy(other.m_pNumber, m_pNumber);
    }
    return *this;
}

CBigInt& CBigInt::operator=(CBigInt&& other) noexcept
{
    std::swap(m_pNumber, other.m_pNumber);
    return *this;
}

CBigInt::~CBigInt()
{
    zfree(m_pNumber);
}

CBigInt operator*(const CBigInt& a, const CBigInt& b)
{
    CBigInt result;
    zmul(a.m_pNumber, b.m_pNumber, result.m_pNumber);
    return result;
}

CBigInt operator%(const CBigInt& a, const CBigInt& b)
{
    CBigInt result;
    zmod(a.m_pNumber, b.m_pNumber, result.m_pNumber);
    return result;
}

CBigInt operator+(const CBigInt& a, std::int32_t s)
{
    CBigInt result;
    zsadd(a.m_pNumber, s, result.m_pNumber);
    return result;
}

CBigInt operator*(const CBigInt& a, std::int32_t s)
{
    CBigInt result;
    zsmul(a.m_pNumber, s, result.m_pNumber);
    return result;
}

} // namespace quillmere
