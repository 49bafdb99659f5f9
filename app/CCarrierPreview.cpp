#include "app/CCarrierPreview.h"

#include "carrier/Carrier.h"
#include "dialogs/PreviewGeometry.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>

#include <cstddef>

namespace quillmere {

void CCarrierPreview::Invalidate()
{
    m_image = QImage();
    m_scaled = QPixmap();
    m_lastRect = QRect();
    m_bValid = false;
}

QImage CCarrierPreview::ImageFromBuffer(const CCarrier& carrier)
{
    const std::int32_t width = carrier.Width();
    const std::int32_t height = carrier.Height();
    const std::uint8_t* buffer = carrier.Buffer();
    if (!carrier.IsLoaded() || buffer == nullptr || width <= 0 || height <= 0)
        return QImage();
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    if (static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height) > carrier.BufferSize())
        return QImage();
    const std::uint8_t* alpha = carrier.Alpha();
    QImage image(width, height, alpha != nullptr ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(height - 1 - y);
        const std::uint8_t* src = buffer + row * rowBytes;
        std::uint8_t* dst = image.scanLine(y);
        if (alpha != nullptr) {
            const std::uint8_t* a = alpha + row * static_cast<std::size_t>(width);
            for (std::int32_t x = 0; x < width; ++x) {
                dst[4 * x] = src[3 * x + 2];
                dst[4 * x + 1] = src[3 * x + 1];
                dst[4 * x + 2] = src[3 * x];
                dst[4 * x + 3] = a[x];
            }
            continue;
        }
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            dst[x] = src[x + 2];
            dst[x + 1] = src[x + 1];
            dst[x + 2] = src[x];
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
    if (!m_bValid) {
        m_image = ImageFromBuffer(carrier);
        m_scaled = QPixmap();
        m_bValid = true;
    }
    if (m_image.isNull())
        return m_lastRect;

    PreviewRect area{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    if (!FitPreviewRect(m_image.width(), m_image.height(), area))
        return m_lastRect;
    const QRect target(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (target.isEmpty())
        return m_lastRect;
    // Nearest-neighbour, as the carrier's own pixels should show; scaled once per size, to the
    // device's own pixels so that a high-resolution screen shows the picture at its resolution.
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize devicePixels = (QSizeF(target.size()) * dpr).toSize();
    if (m_scaled.size() != devicePixels) {
        m_scaled = QPixmap::fromImage(m_image.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        m_scaled.setDevicePixelRatio(dpr);
    }
    painter.save();
    if (m_image.hasAlphaChannel())
        DrawCheckerboard(painter, target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(target.topLeft(), m_scaled);
    painter.restore();
    m_lastRect = target;
    return m_lastRect;
}

} // namespace quillmere
