#include "controls/CHyperLink.h"

#include "controls/Resources.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace quillmere {

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent), m_font(IconTitleFont())
{
    setMouseTracking(true);
    setCursor(HandCursor());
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
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(QUILLMERE_WEB_ADDRESS)));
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
