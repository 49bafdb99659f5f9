#pragma once

#include <QLabel>

namespace quillmere {

// The banner picture on the Help page; a click, or Enter while it has the
// keyboard focus, opens the maker's web site.
class CBannerLink : public QLabel
{
    Q_OBJECT
public:
    explicit CBannerLink(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
