#pragma once

#include <QAccessibleWidget>

namespace quillmere {

// The banner and the web address as a screen reader sees them: links that can
// be pressed, named after what they open.
class CLinkAccessible : public QAccessibleWidget
{
public:
    explicit CLinkAccessible(QWidget* link);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};

} // namespace quillmere
