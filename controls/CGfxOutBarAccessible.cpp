#include "controls/CGfxOutBarAccessible.h"

namespace quillmere {

namespace {

// One folder button or item of the bar.
class EntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    EntryAccessible(CGfxOutBarCtrl* bar, const CGfxOutBarCtrl::Entry& entry) : m_bar(bar), m_entry(entry) {}

    const CGfxOutBarCtrl::Entry& GetEntry() const { return m_entry; }

    bool isValid() const override { return m_bar != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (m_bar == nullptr || t != QAccessible::Name)
            return QString();
        return m_bar->EntryText(m_entry);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (m_bar == nullptr)
            return QRect();
        const QRect local = m_bar->EntryRect(m_entry);
        return local.isEmpty() ? QRect() : QRect(m_bar->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return m_entry.m_bFolder ? QAccessible::PageTab : QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (m_bar == nullptr || !m_bar->IsEntryShown(m_entry)) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        s.focused = m_bar->hasFocus() && m_bar->FocusEntry() == m_entry;
        if (m_entry.m_bFolder) {
            s.selectable = true;
            s.selected = m_bar->GetSelFolder() == m_entry.m_nFolder;
        }
        s.invisible = !m_bar->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        if (m_bar != nullptr && actionName == pressAction())
            m_bar->ActivateEntry(m_entry);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CGfxOutBarCtrl> m_bar;
    CGfxOutBarCtrl::Entry m_entry;
};

} // namespace

CGfxOutBarAccessible::CGfxOutBarAccessible(CGfxOutBarCtrl* bar) : QAccessibleWidget(bar, QAccessible::Pane) {}

CGfxOutBarAccessible::~CGfxOutBarAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_entries))
        QAccessible::deleteAccessibleInterface(id);
}

int CGfxOutBarAccessible::childCount() const
{
    return static_cast<int>(Bar()->Entries().size());
}

QAccessibleInterface* CGfxOutBarAccessible::EntryInterface(const CGfxOutBarCtrl::Entry& entry) const
{
    const QPair<int, int> key(entry.m_nFolder, entry.m_bFolder ? -1 : entry.m_nItem);
    const auto found = m_entries.constFind(key);
    if (found != m_entries.constEnd())
        return QAccessible::accessibleInterface(found.value());
    auto* iface = new EntryAccessible(Bar(), entry);
    m_entries.insert(key, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

QAccessibleInterface* CGfxOutBarAccessible::child(int index) const
{
    const QList<CGfxOutBarCtrl::Entry> entries = Bar()->Entries();
    if (index < 0 || index >= entries.size())
        return nullptr;
    return EntryInterface(entries[index]);
}

int CGfxOutBarAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr || child->role() == QAccessible::NoRole)
        return -1;
    const auto* entry = dynamic_cast<const EntryAccessible*>(child);
    if (entry == nullptr)
        return -1;
    return static_cast<int>(Bar()->Entries().indexOf(entry->GetEntry()));
}

QAccessibleInterface* CGfxOutBarAccessible::childAt(int x, int y) const
{
    const QPoint local = Bar()->mapFromGlobal(QPoint(x, y));
    for (const CGfxOutBarCtrl::Entry& entry : Bar()->Entries())
        if (Bar()->EntryRect(entry).contains(local))
            return EntryInterface(entry);
    return nullptr;
}

QAccessibleInterface* CGfxOutBarAccessible::focusChild() const
{
    if (!Bar()->hasFocus())
        return nullptr;
    const CGfxOutBarCtrl::Entry focus = Bar()->FocusEntry();
    return Bar()->IsEntryShown(focus) ? EntryInterface(focus) : nullptr;
}

} // namespace quillmere
