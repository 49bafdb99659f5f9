#include "controls/CLinkAccessible.h"

#include "controls/Resources.h"

#include <QLabel>

namespace quillmere {

CLinkAccessible::CLinkAccessible(QWidget* link) : QAccessibleWidget(link, QAccessible::Link) {}

QString CLinkAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        // The address reads as itself; the banner, a picture, by its accessible name.
        if (!widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        return QString();
    case QAccessible::Value:
        return WebSiteUrl().toString();
    default:
        return QAccessibleWidget::text(t);
    }
}

QStringList CLinkAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void CLinkAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        OpenWebSite();
    else
        QAccessibleWidget::doAction(actionName);
}

} // namespace quillmere
