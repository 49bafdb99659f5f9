#include "app/CCarrierPreview.h"

#include "carrier/Carrier.h"
#include "dialogs/PreviewGeometry.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>

#include <cstddef>
#include <vector>

namespace quillmere {

void CCarrierPreview::Invalidate()
{
    m_image = QImage();
    m_pixmap = QPixmap();
    m_lastRect = QRect();
    m_bValid = false;
}

QImage CCarrierPreview::ImageFromBuffer(const CCarrier& carrier, QSize size)
{
    const std::int32_t width = carrier.Width();
    const std::int32_t height = carrier.Height();
    const std::uint8_t* buffer = carrier.Buffer();
    if (!carrier.IsLoaded() || buffer == nullptr || width <= 0 || height <= 0)
        return QImage();
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    if (static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height) > carrier.BufferSize())
        return QImage();
    if (size.isEmpty())
        size = QSize(width, height);
    const std::uint8_t* alpha = carrier.Alpha();
    QImage image(size, alpha != nullptr ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    // The source pixel under each target pixel's centre.
    const auto source = [](int target, int targetCount, std::int32_t count) {
        return static_cast<std::size_t>((2 * static_cast<std::uint64_t>(target) + 1) *
                                        static_cast<std::uint64_t>(count) /
                                        (2 * static_cast<std::uint64_t>(targetCount)));
    };
    std::vector<std::size_t> columns(static_cast<std::size_t>(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[static_cast<std::size_t>(x)] = source(x, size.width(), width);
    for (int y = 0; y < size.height(); ++y) {
        const std::size_t row = static_cast<std::size_t>(height) - 1 - source(y, size.height(), height);
        const std::uint8_t* src = buffer + row * rowBytes;
        std::uint8_t* dst = image.scanLine(y);
        const std::uint8_t* a = alpha != nullptr ? alpha + row * static_cast<std::size_t>(width) : nullptr;
        for (std::size_t x = 0; x < columns.size(); ++x) {
            const std::size_t sx = columns[x];
            const std::uint8_t* pixel = src + 3 * sx;
            if (a != nullptr) {
                dst[4 * x] = pixel[2];
                dst[4 * x + 1] = pixel[1];
                dst[4 * x + 2] = pixel[0];
                dst[4 * x + 3] = a[sx];
            } else {
                dst[3 * x] = pixel[2];
                dst[3 * x + 1] = pixel[1];
                dst[3 * x + 2] = pixel[0];
            }
        }
    }
    return image;
}

void CCarrierPreview::DrawCheckerboard(QPainter& painter, const QRect& area)
{
    constexpr int kSquare = 8;
    painter.fillRect(area, QColor(255, 255, 255));
    for (int y = area.top(); y <= area.bottom(); y += kSquare)
        for (int x = area.left() + ((y - area.top()) / kSquare % 2) * kSquare; x <= area.right(); x += 2 * kSquare)
            painter.fillRect(QRect(x, y, kSquare, kSquare).intersected(area), QColor(204, 204, 204));
}

QRect CCarrierPreview::Draw(QPainter& painter, const CCarrier& carrier, const QRect& frame)
{
    m_lastRect = QRect();
    if (!carrier.IsLoaded())
        return m_lastRect;
    PreviewRect area{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    if (!FitPreviewRect(carrier.Width(), carrier.Height(), area))
        return m_lastRect;
    const QRect target(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (target.isEmpty())
        return m_lastRect;
    // Nearest-neighbour, as the carrier's own pixels should show; sampled once per size, to the
    // device's own pixels so that a high-resolution screen shows the picture at its resolution.
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize devicePixels = (QSizeF(target.size()) * dpr).toSize();
    if (!m_bValid || m_image.size() != devicePixels) {
        m_image = ImageFromBuffer(carrier, devicePixels);
        m_pixmap = QPixmap::fromImage(m_image);
        m_pixmap.setDevicePixelRatio(dpr);
        m_bValid = true;
    }
    if (m_image.isNull())
        return m_lastRect;
    painter.save();
    if (m_image.hasAlphaChannel())
        DrawCheckerboard(painter, target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(target.topLeft(), m_pixmap);
    painter.restore();
    m_lastRect = target;
    return m_lastRect;
}

} // namespace quillmere
