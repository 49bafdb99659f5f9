#include "controls/Accessibility.h"

#include "controls/CBannerLink.h"
#include "controls/CGfxOutBarAccessible.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CHyperLink.h"
#include "controls/CLinkAccessible.h"

#include <QAccessible>

namespace quillmere {

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object)
{
    if (key == QLatin1String(CGfxOutBarCtrl::staticMetaObject.className()))
        return new CGfxOutBarAccessible(static_cast<CGfxOutBarCtrl*>(object));
    if (key == QLatin1String(CHyperLink::staticMetaObject.className()) ||
        key == QLatin1String(CBannerLink::staticMetaObject.className()))
        return new CLinkAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static const bool bDone = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)bDone;
}

} // namespace quillmere
