#include "dialogs/Utf8LimitValidator.h"

namespace quillmere {

Utf8LimitValidator::Utf8LimitValidator(int maxBytes, QObject* parent) : QValidator(parent), m_nMaxBytes(maxBytes) {}

QValidator::State Utf8LimitValidator::validate(QString& input, int& /*pos*/) const
{
    return input.toUtf8().size() > m_nMaxBytes ? Invalid : Acceptable;
}

} // namespace quillmere
