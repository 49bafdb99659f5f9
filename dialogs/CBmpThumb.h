#pragma once

#include <QFrame>
#include <QImage>

namespace quillmere {

// The thumbnail of the open dialog: the picture scaled to touch two opposite
// sides of the box and centred, drawn nearest-neighbour; nothing when empty.
class CBmpThumb : public QFrame
{
    Q_OBJECT
public:
    explicit CBmpThumb(QWidget* parent = nullptr);

    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }
    // Where the picture is drawn, in widget coordinates; empty without a picture.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace quillmere
