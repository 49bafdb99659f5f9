#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace quillmere {

namespace {

// Before the window manager has framed a window its frame is unknown: about a
// title bar above and a thin border around, in the window's own units.
QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    if (window.isVisible() && frame != inner)
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    const int title = window.fontMetrics().height() + 12;
    return QMargins(4, title, 4, 4);
}

void Place(QWidget& window)
{
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = FrameMargins(window);
    QSize size = window.size();
    const QSize room(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
    if (window.minimumSize() != window.maximumSize()) {
        size = size.boundedTo(room).expandedTo(window.minimumSize());
        window.resize(size);
    }
    const QSize frame = size.grownBy(margins);
    // Centred; where the frame is larger than the area, its top-left corner (title bar and close box) stays on it.
    const int x = area.left() + std::max(0, (area.width() - frame.width()) / 2);
    const int y = area.top() + std::max(0, (area.height() - frame.height()) / 2);
    // move() places the frame's corner for a top-level window.
    window.move(x, y);
}

} // namespace

void PlaceOnScreen(QWidget& window)
{
    Place(window);
    // Once shown and framed, the real frame may differ from the estimate.
    QPointer<QWidget> placed(&window);
    QTimer::singleShot(200, &window, [placed] {
        if (!placed || !placed->isVisible())
            return;
        const QScreen* screen = placed->screen();
        if (screen != nullptr && !screen->availableGeometry().contains(placed->frameGeometry()))
            Place(*placed);
    });
}

} // namespace quillmere
