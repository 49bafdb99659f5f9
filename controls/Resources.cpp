#include "controls/Resources.h"

#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE declares a function at namespace scope, so it cannot live inside ours.
static void InitQuillmereResources()
{
    Q_INIT_RESOURCE(quillmere);
}

namespace quillmere {

void InitResources()
{
    static const bool bDone = [] {
        InitQuillmereResources();
        return true;
    }();
    (void)bDone;
}

QPixmap RenderResource(const QString& path, int width, int height)
{
    InitResources();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    return QPixmap::fromImage(image);
}

QCursor HandCursor()
{
    InitResources();
    const QPixmap hand(QStringLiteral(":/cursors/hand130.png"));
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 6, 0);
}

} // namespace quillmere
