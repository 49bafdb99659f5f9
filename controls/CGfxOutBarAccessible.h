#pragma once

#include "controls/CGfxOutBarCtrl.h"

#include <QAccessibleWidget>
#include <QMap>
#include <QPointer>

namespace quillmere {

// The navigation bar as a screen reader sees it: a pane whose children are the
// folder buttons (page tabs, the current one selected) and the current
// folder's items (buttons), top to bottom; each can be pressed.
class CGfxOutBarAccessible : public QAccessibleWidget
{
public:
    explicit CGfxOutBarAccessible(CGfxOutBarCtrl* bar);
    ~CGfxOutBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CGfxOutBarCtrl* Bar() const { return static_cast<CGfxOutBarCtrl*>(widget()); }
    QAccessibleInterface* EntryInterface(const CGfxOutBarCtrl::Entry& entry) const;

    // One interface per entry for the bar's life, so that their ids stay put.
    mutable QMap<QPair<int, int>, QAccessible::Id> m_entries;
};

} // namespace quillmere
