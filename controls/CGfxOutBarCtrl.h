#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace quillmere {

// Navigation bar: a column of folder buttons, the current folder's items shown
// as icons with labels between them. It tells its owner about clicks and
// folder changes through OutBarNotify. It takes the keyboard focus: the arrow
// keys move between folder buttons and items, Enter or Space acts as a click.
class CGfxOutBarCtrl : public QWidget
{
    Q_OBJECT
public:
    // Notification codes (first argument of OutBarNotify).
    static constexpr int NAV_ITEM_CLICKED = 1;   // queued; second argument: item index in the current folder
    static constexpr int NAV_FOLDER_CHANGED = 2; // immediate; second argument: the new folder index

    // Behaviour flags of Create; other bits have no effect.
    static constexpr std::uint32_t FLAG_SMALL_ICON = 0x1;
    static constexpr std::uint32_t FLAG_ANIMATION = 0x100;
    static constexpr std::uint32_t FLAG_SEL_HIGHLIGHT = 0x200;

    // Which image list SetImageList sets.
    static constexpr int SMALL_IMAGES = 1;
    static constexpr int LARGE_IMAGES = 2;

    explicit CGfxOutBarCtrl(QWidget* parent = nullptr);

    // Places the bar in its parent (client coordinates) and sets its behaviour flags.
    void Create(const QRect& rect, int id, std::uint32_t flags);
    void SetImageList(const QList<QPixmap>& images, int which);
    int AddFolder(const QString& name, std::uint32_t userData);
    void InsertItem(int folder, int index, const QString& text, int image, std::uint32_t userData);
    // Makes the folder current and then notifies NAV_FOLDER_CHANGED, also when it was current already.
    void SetSelFolder(int folder);
    int GetSelFolder() const { return m_nSelFolder; }
    // Replaces the text of an item of the current folder.
    void SetItemText(int index, const QString& text);
    // What a hovering pointer shows over the item (its shortcut, say); none when empty.
    void SetItemToolTip(int folder, int index, const QString& text);
    QString GetItemToolTip(int folder, int index) const;
    void SetSelectedItem(int index);
    int GetSelectedItem() const { return m_nSelectedItem; }
    // An interval above 0 starts the selected item's jiggle; 0 or less stops it.
    void AnimateSelectedItem(int intervalMs);

    // Pause between the steps of the animated folder switch, in milliseconds.
    int m_nAnimationTickCount = 20;

    // Read-back for tests and callers that need the bar's state.
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    int GetItemCount(int folder) const;
    QString GetItemText(int folder, int index) const;
    bool IsJiggling() const { return m_jiggleTimer.isActive(); }
    int JiggleInterval() const { return m_jiggleTimer.interval(); }
    QPoint JiggleOffset() const;
    bool IsFolderAnimating() const { return m_animTimer.isActive(); }
    // Rectangles in the bar's own coordinates; empty when there is no such item or folder.
    QRect GetItemRect(int index) const;
    QRect GetFolderRect(int folder) const;
    // Where the item's image sits when it is not jiggling.
    QRect GetIconRect(int index) const;

    // What the bar shows, top to bottom: folder buttons and the current folder's
    // items. Keyboard focus and screen readers go through these.
    struct Entry
    {
        bool m_bFolder = true;
        int m_nFolder = -1;
        int m_nItem = -1; // -1 for a folder button
        bool operator==(const Entry& other) const
        {
            return m_bFolder == other.m_bFolder && m_nFolder == other.m_nFolder && m_nItem == other.m_nItem;
        }
    };
    QList<Entry> Entries() const;
    bool IsEntryShown(const Entry& entry) const;
    QString EntryText(const Entry& entry) const;
    QRect EntryRect(const Entry& entry) const;
    // A folder button selects its folder; an item is clicked.
    void ActivateEntry(const Entry& entry);
    // The entry with the keyboard focus (shown with a focus frame while the bar has the focus).
    Entry FocusEntry() const;

signals:
    void OutBarNotify(int wParam, int lParam);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Item
    {
        QString m_strText; // our own copy
        int m_nImage = -1;
        std::uint32_t m_nData = 0;
        QString m_strToolTip;
    };
    struct Folder
    {
        QString m_strName;
        std::uint32_t m_nData = 0;
        std::vector<Item> m_items;
    };

    int FolderHeight() const;
    int FolderTop(int folder, int selFolder) const;
    QRect ItemAreaRect() const;
    QRect IconRect(int index) const;
    QRect LabelRect(int index) const;
    int HitFolder(const QPoint& pos) const;
    int HitItem(const QPoint& pos) const;
    const QList<QPixmap>& CurrentImages() const;
    void OnAnimationStep();
    void OnJiggleStep();
    void SetFocusEntry(const Entry& entry);
    void NotifyAccessibleFocus();

    std::vector<Folder> m_folders;
    QList<QPixmap> m_largeImages;
    QList<QPixmap> m_smallImages;
    std::uint32_t m_nFlags = 0;
    int m_nSelFolder = -1;
    int m_nSelectedItem = -1;
    int m_nHotItem = -1;
    int m_nPressedItem = -1;
    int m_nPressedFolder = -1;
    Entry m_focus;

    QTimer m_animTimer;
    int m_nAnimFrom = -1;
    int m_nAnimStep = 0;

    QTimer m_jiggleTimer;
    int m_nJigglePhase = 0;
};

} // namespace quillmere
