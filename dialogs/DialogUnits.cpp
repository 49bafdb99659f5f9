#include "dialogs/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace quillmere {

namespace {

// Rounded a * b / c, as the platform's unit conversion does.
int MulDivRounded(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width is taken over the 52 Latin letters, rounded, as the
    // dialog-unit convention defines it; averageCharWidth() is a different figure.
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseX = qMax(1, (letters / 26 + 1) / 2);
    m_nBaseY = qMax(1, metrics.height());
}

int DialogUnits::X(int units) const
{
    return MulDivRounded(units, m_nBaseX, 4);
}

int DialogUnits::Y(int units) const
{
    return MulDivRounded(units, m_nBaseY, 8);
}

QRect DialogUnits::Rect(int x, int y, int w, int h) const
{
    // Convert both edges, not the size, so that neighbouring controls stay flush.
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

QFont DialogUnits::DialogFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    // Where Tahoma is missing, the font matcher picks the nearest sans serif face.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont DialogUnits::PageFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

} // namespace quillmere
