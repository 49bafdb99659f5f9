#include "controls/CHyperLink.h"

#include "controls/Accessibility.h"
#include "controls/Resources.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace quillmere {

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent), m_font(IconTitleFont())
{
    InstallAccessibility();
    setMouseTracking(true);
    setCursor(HandCursor());
    setFocusPolicy(Qt::StrongFocus);
}

QFont CHyperLink::IconTitleFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setUnderline(false);
    font.setBold(false);
    return font;
}

void CHyperLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_crText);
    painter.setFont(m_font);
    // One line from the top left corner, no wrapping, clipping or alignment.
    const QFontMetrics fm(m_font);
    painter.drawText(QPoint(0, fm.ascent()), text());
    if (hasFocus()) {
        // The keyboard focus shows as the style's focus frame, never as an underline.
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = QRect(0, 0, qMin(width(), fm.horizontalAdvance(text()) + 1), qMin(height(), fm.height()));
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHyperLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        OpenWebSite();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OpenWebSite();
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    // Repaint only on the way in; later moves inside change nothing.
    if (!m_bHover) {
        m_bHover = true;
        m_crText = QColor(255, 0, 0);
        update();
    }
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event)
{
    m_crText = Qt::black;
    m_bHover = false;
    update();
    QLabel::leaveEvent(event);
}

} // namespace quillmere
