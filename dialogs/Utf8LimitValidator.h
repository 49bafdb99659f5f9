#pragma once

#include <QValidator>

namespace quillmere {

// Limits an edit to a number of UTF-8 bytes. The carrier format counts bytes,
// while QLineEdit::maxLength counts UTF-16 units, so it cannot serve.
class Utf8LimitValidator : public QValidator
{
    Q_OBJECT
public:
    Utf8LimitValidator(int maxBytes, QObject* parent);

    State validate(QString& input, int& pos) const override;
    int MaxBytes() const { return m_nMaxBytes; }

private:
    int m_nMaxBytes;
};

} // namespace quillmere
