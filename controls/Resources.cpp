#include "controls/Resources.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

#include <QtMath>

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

QPixmap RenderResource(const QString& path, int width, int height, qreal devicePixelRatio)
{
    InitResources();
    qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qGuiApp->devicePixelRatio();
    if (dpr < 1)
        dpr = 1;
    // Drawn from the vector source at the screen's own resolution, never an enlarged bitmap.
    QImage image(qCeil(width * dpr), qCeil(height * dpr), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
    }
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image);
}

QUrl WebSiteUrl()
{
    return QUrl(QStringLiteral("https://%1/").arg(QLatin1String(QUILLMERE_WEB_SITE)));
}

void OpenWebSite()
{
    QDesktopServices::openUrl(WebSiteUrl());
}

QCursor HandCursor()
{
    InitResources();
    // On a high-resolution screen the hand is drawn from its vector source at that resolution.
    if (qGuiApp->devicePixelRatio() > 1)
        return QCursor(RenderResource(QStringLiteral(":/cursors/hand.svg"), 32, 32), 6, 0);
    const QPixmap hand(QStringLiteral(":/cursors/hand130.png"));
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 6, 0);
}

} // namespace quillmere
