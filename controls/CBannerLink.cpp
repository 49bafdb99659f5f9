#include "controls/CBannerLink.h"

#include "controls/Resources.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace quillmere {

CBannerLink::CBannerLink(QWidget* parent) : QLabel(parent)
{
    setCursor(HandCursor());
}

void CBannerLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(QUILLMERE_WEB_ADDRESS)));
    QLabel::mousePressEvent(event);
}

} // namespace quillmere
