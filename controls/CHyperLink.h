#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace quillmere {

// The web address on the Help page: black text that turns red under the
// pointer; a click, or Enter while it has the keyboard focus, opens the
// maker's web site.
class CHyperLink : public QLabel
{
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* parent = nullptr);

    QColor TextColor() const { return m_crText; }
    bool IsHover() const { return m_bHover; }
    const QFont& LinkFont() const { return m_font; }

    // The desktop's icon-title font, or the nearest the platform offers.
    static QFont IconTitleFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_crText = Qt::black;
    QFont m_font;
    bool m_bHover = false;
};

} // namespace quillmere
