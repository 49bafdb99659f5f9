#pragma once

#include <QLabel>

namespace quillmere {

// The banner picture on the Help page; a click opens the maker's web site.
class CBannerLink : public QLabel
{
    Q_OBJECT
public:
    explicit CBannerLink(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace quillmere
