#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace quillmere {

class CCarrier;

// The carrier picture as the main window shows it: sampled from the pixel
// buffer straight into the frame's size without smoothing, once per load and
// size. The window's thread never goes over the whole picture: a large one
// costs it no more than a small one.
class CCarrierPreview
{
public:
    // Forget the converted picture (a new carrier was loaded).
    void Invalidate();
    // Paints the carrier scaled and centred in frame; returns the area painted (empty when nothing is loaded).
    QRect Draw(QPainter& painter, const CCarrier& carrier, const QRect& frame);
    QRect LastRect() const { return m_lastRect; }
    // The picture as last painted, in the device's pixels, top row first; null until the first Draw after a load.
    const QImage& Image() const { return m_image; }

    // Converts the buffer's rows (bottom row first, blue-green-red, no padding) into an
    // image, with the picture's alpha plane when it has one: the whole picture, or
    // `size` pixels of it taken nearest-neighbour.
    static QImage ImageFromBuffer(const CCarrier& carrier, QSize size = QSize());
    // Squares of two greys under a transparent picture, as image viewers show transparency.
    static void DrawCheckerboard(QPainter& painter, const QRect& area);

private:
    QImage m_image;
    QPixmap m_pixmap;
    QRect m_lastRect;
    bool m_bValid = false;
};

} // namespace quillmere
