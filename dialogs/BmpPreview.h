#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace quillmere {

// What the open dialog shows about the selected picture.
struct BmpPreviewData
{
    QImage image;     // the picture as drawn; null when nothing can be previewed
    int bitCount = 0; // bits per pixel as the file's own header declares them
    qint64 fileSize = 0;
};

// The rectangle inside box where a width x height picture is drawn: scaled until it
// touches two opposite sides (also when enlarging) and centred between the other two.
// Empty when either the box or the picture has no area.
QRect ThumbnailRect(const QRect& box, int width, int height);

// "Colors: ..." by the header's bits per pixel; empty for depths without a name.
QString ColorsText(int bitCount);
// "Size: N KB", N the byte count divided by 1024, rounded down.
QString SizeText(qint64 bytes);

// Reads the bits per pixel from a BMP file's own header; 0 when it is no BMP header.
int ReadBmpBitCount(const QString& path);

// Loads a BMP file for the preview; false (and data cleared) when it cannot be
// previewed: missing, a folder, another file type, damaged.
bool LoadPreviewBitmap(const QString& path, BmpPreviewData& data);

} // namespace quillmere
