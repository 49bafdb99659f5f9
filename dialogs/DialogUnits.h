#pragma once

#include <QFont>
#include <QRect>

namespace quillmere {

// Converts dialog-template units to pixels with the metrics of the dialog's font:
// one horizontal unit is a quarter of the average character width, one vertical
// unit an eighth of the character height.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int w, int h) const;

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    // The templates' font ("Tahoma" 8), or the nearest the system has.
    static QFont DialogFont();
    // The font of the wizard pages: the desktop's instead of the template's.
    // Their units follow it too, so texts keep the room the template gave them.
    static QFont PageFont();

private:
    int m_nBaseX = 0;
    int m_nBaseY = 0;
};

} // namespace quillmere
