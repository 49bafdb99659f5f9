#include "dialogs/Utf8LimitValidator.h"

namespace quillmere {

Utf8LimitValidator::Utf8LimitValidator(std::size_t maxBytes, QObject* parent)
    : QValidator(parent), m_nMaxBytes(maxBytes)
{}

QValidator::State Utf8LimitValidator::validate(QString& input, int& /*pos*/) const
{
    return Fits(input, m_nMaxBytes) ? Acceptable : Invalid;
}

bool Utf8LimitValidator::Fits(const QString& text, std::size_t maxBytes)
{
    return static_cast<std::size_t>(text.toUtf8().size()) <= maxBytes;
}

} // namespace quillmere
