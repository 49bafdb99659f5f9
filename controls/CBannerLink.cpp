#include "controls/CBannerLink.h"

#include "controls/Accessibility.h"
#include "controls/Resources.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace quillmere {

CBannerLink::CBannerLink(QWidget* parent) : QLabel(parent)
{
    InstallAccessibility();
    setCursor(HandCursor());
    setFocusPolicy(Qt::StrongFocus);
    // A picture says nothing to a screen reader: it is named after what it opens.
    setAccessibleName(tr("Quillmere web site"));
}

void CBannerLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OpenWebSite();
    QLabel::mousePressEvent(event);
}

void CBannerLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        OpenWebSite();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CBannerLink::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = pixmap().isNull() ? rect() : QRect(QPoint(0, 0), pixmap().deviceIndependentSize().toSize());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace quillmere
