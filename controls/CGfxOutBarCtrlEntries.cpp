// The navigation bar's entries as the keyboard and screen readers move over them.
#include "controls/CGfxOutBarCtrl.h"

#include <QAccessible>
#include <QKeyEvent>

namespace quillmere {

QList<CGfxOutBarCtrl::Entry> CGfxOutBarCtrl::Entries() const
{
    QList<Entry> entries;
    for (int f = 0; f < GetFolderCount(); ++f) {
        entries.append(Entry{true, f, -1});
        if (f == m_nSelFolder)
            for (int i = 0; i < GetItemCount(f); ++i)
                entries.append(Entry{false, f, i});
    }
    return entries;
}

bool CGfxOutBarCtrl::IsEntryShown(const Entry& entry) const
{
    if (entry.m_nFolder < 0 || entry.m_nFolder >= GetFolderCount())
        return false;
    if (entry.m_bFolder)
        return true;
    return entry.m_nFolder == m_nSelFolder && entry.m_nItem >= 0 && entry.m_nItem < GetItemCount(entry.m_nFolder);
}

QString CGfxOutBarCtrl::EntryText(const Entry& entry) const
{
    if (entry.m_nFolder < 0 || entry.m_nFolder >= GetFolderCount())
        return QString();
    if (entry.m_bFolder)
        return m_folders[static_cast<std::size_t>(entry.m_nFolder)].m_strName;
    return GetItemText(entry.m_nFolder, entry.m_nItem);
}

QRect CGfxOutBarCtrl::EntryRect(const Entry& entry) const
{
    if (!IsEntryShown(entry))
        return QRect();
    return entry.m_bFolder ? GetFolderRect(entry.m_nFolder) : GetItemRect(entry.m_nItem);
}

void CGfxOutBarCtrl::ActivateEntry(const Entry& entry)
{
    if (!IsEntryShown(entry) || m_animTimer.isActive())
        return;
    if (entry.m_bFolder) {
        SetSelFolder(entry.m_nFolder);
        return;
    }
    m_nSelectedItem = entry.m_nItem;
    update();
    const int item = entry.m_nItem;
    // Posted like a mouse click, so the command runs after the bar has finished with this event.
    QMetaObject::invokeMethod(
        this, [this, item] { emit OutBarNotify(NAV_ITEM_CLICKED, item); }, Qt::QueuedConnection);
}

CGfxOutBarCtrl::Entry CGfxOutBarCtrl::FocusEntry() const
{
    return m_focus;
}

void CGfxOutBarCtrl::SetFocusEntry(const Entry& entry)
{
    if (entry == m_focus)
        return;
    m_focus = entry;
    update();
    NotifyAccessibleFocus();
}

void CGfxOutBarCtrl::NotifyAccessibleFocus()
{
    if (!hasFocus())
        return;
    const int child = static_cast<int>(Entries().indexOf(m_focus));
    if (child < 0)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void CGfxOutBarCtrl::keyPressEvent(QKeyEvent* event)
{
    const QList<Entry> entries = Entries();
    qsizetype at = entries.indexOf(m_focus);
    if (at < 0)
        at = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (at > 0)
            SetFocusEntry(entries[at - 1]);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (at + 1 < entries.size())
            SetFocusEntry(entries[at + 1]);
        break;
    case Qt::Key_Home:
        if (!entries.isEmpty())
            SetFocusEntry(entries.first());
        break;
    case Qt::Key_End:
        if (!entries.isEmpty())
            SetFocusEntry(entries.last());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (at < entries.size())
            ActivateEntry(entries[at]);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CGfxOutBarCtrl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!IsEntryShown(m_focus) && !Entries().isEmpty())
        m_focus = Entries().first();
    update();
    NotifyAccessibleFocus();
}

void CGfxOutBarCtrl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace quillmere
