/*
 * Holds one image and paints it, inside its sunken frame, at the rectangle ThumbnailRect works out
 * from the contents box and the image's size. SetImage replaces the image and schedules a repaint;
 * with a null image only the frame is drawn.
 */
#include "dialogs/CBmpThumb.h"

#include "dialogs/BmpPreview.h"

#include <QPainter>

namespace quillmere {

CBmpThumb::CBmpThumb(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("previewThumb"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void CBmpThumb::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

QRect CBmpThumb::PictureRect() const
{
    if (m_image.isNull())
        return QRect();
    return ThumbnailRect(contentsRect(), m_image.width(), m_image.height());
}

void CBmpThumb::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const QRect target = PictureRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    // No smoothing: the preview shows the pixels as they are.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_image);
}

} // namespace quillmere
