#include "controls/CGfxOutBarCtrl.h"

#include "controls/Accessibility.h"
#include "controls/Resources.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>
#include <qdrawutil.h>

#include <array>

namespace quillmere {

namespace {

constexpr int ANIMATION_STEPS = 6;
constexpr int LARGE_SLOT_HEIGHT = 64;
constexpr int SMALL_SLOT_HEIGHT = 24;
constexpr int ITEM_AREA_MARGIN = 8;

// One pixel right, down, back left, back up: the image wanders around its place.
constexpr std::array<QPoint, 4> kJiggleOffsets = {QPoint(0, 0), QPoint(1, 0), QPoint(1, 1), QPoint(0, 1)};

const QColor kBarBackground(0x5c, 0x6d, 0x8e);

} // namespace

CGfxOutBarCtrl::CGfxOutBarCtrl(QWidget* parent) : QWidget(parent)
{
    InstallAccessibility();
    setObjectName(QStringLiteral("outBar"));
    setAccessibleName(tr("Navigation bar"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_animTimer.setObjectName(QStringLiteral("outBarAnimationTimer"));
    m_jiggleTimer.setObjectName(QStringLiteral("outBarJiggleTimer"));
    connect(&m_animTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::OnAnimationStep);
    connect(&m_jiggleTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::OnJiggleStep);
}

void CGfxOutBarCtrl::Create(const QRect& rect, int id, std::uint32_t flags)
{
    setGeometry(rect);
    setProperty("controlId", id);
    m_nFlags = flags;
    show();
}

void CGfxOutBarCtrl::SetImageList(const QList<QPixmap>& images, int which)
{
    if (which == LARGE_IMAGES)
        m_largeImages = images;
    else if (which == SMALL_IMAGES)
        m_smallImages = images;
    update();
}

int CGfxOutBarCtrl::AddFolder(const QString& name, std::uint32_t userData)
{
    Folder folder;
    folder.m_strName = name;
    folder.m_nData = userData;
    m_folders.push_back(std::move(folder));
    if (m_focus.m_nFolder < 0)
        m_focus = Entry{true, 0, -1};
    update();
    return static_cast<int>(m_folders.size()) - 1;
}

void CGfxOutBarCtrl::InsertItem(int folder, int index, const QString& text, int image, std::uint32_t userData)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    auto& items = m_folders[static_cast<std::size_t>(folder)].m_items;
    const auto count = static_cast<int>(items.size());
    const int at = (index < 0 || index > count) ? count : index;
    items.insert(items.begin() + at, Item{text, image, userData, QString()});
    update();
}

void CGfxOutBarCtrl::SetItemToolTip(int folder, int index, const QString& text)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    auto& items = m_folders[static_cast<std::size_t>(folder)].m_items;
    if (index >= 0 && index < static_cast<int>(items.size()))
        items[static_cast<std::size_t>(index)].m_strToolTip = text;
}

QString CGfxOutBarCtrl::GetItemToolTip(int folder, int index) const
{
    if (folder < 0 || folder >= GetFolderCount())
        return QString();
    const auto& items = m_folders[static_cast<std::size_t>(folder)].m_items;
    if (index < 0 || index >= static_cast<int>(items.size()))
        return QString();
    return items[static_cast<std::size_t>(index)].m_strToolTip;
}

bool CGfxOutBarCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int item = HitItem(help->pos());
        const QString text = GetItemToolTip(m_nSelFolder, item);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, GetItemRect(item));
        return true;
    }
    return QWidget::event(event);
}

void CGfxOutBarCtrl::SetSelFolder(int folder)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    const int previous = m_nSelFolder;
    m_nSelFolder = folder;
    // The focus stays on the folder's button, which moved; an item of the old folder is gone.
    if (!m_focus.m_bFolder || previous != folder)
        m_focus = Entry{true, folder, -1};
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    m_nSelectedItem = -1;
    m_nHotItem = -1;
    m_nPressedItem = -1;
    if ((m_nFlags & FLAG_ANIMATION) != 0 && previous >= 0 && previous != folder && isVisible()) {
        m_nAnimFrom = previous;
        m_nAnimStep = 0;
        m_animTimer.start(qMax(1, m_nAnimationTickCount));
    }
    update();
    emit OutBarNotify(NAV_FOLDER_CHANGED, folder);
}

void CGfxOutBarCtrl::SetItemText(int index, const QString& text)
{
    if (m_nSelFolder < 0)
        return;
    auto& items = m_folders[static_cast<std::size_t>(m_nSelFolder)].m_items;
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    items[static_cast<std::size_t>(index)].m_strText = text;
    update();
    // A screen reader reads the new label of an item it may have announced already.
    const int child = static_cast<int>(Entries().indexOf(Entry{false, m_nSelFolder, index}));
    if (child >= 0) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
    }
}

void CGfxOutBarCtrl::SetSelectedItem(int index)
{
    m_nSelectedItem = index;
    update();
}

void CGfxOutBarCtrl::AnimateSelectedItem(int intervalMs)
{
    m_nJigglePhase = 0;
    if (intervalMs > 0)
        m_jiggleTimer.start(intervalMs);
    else
        m_jiggleTimer.stop();
    update();
}

int CGfxOutBarCtrl::GetItemCount(int folder) const
{
    if (folder < 0 || folder >= GetFolderCount())
        return 0;
    return static_cast<int>(m_folders[static_cast<std::size_t>(folder)].m_items.size());
}

QString CGfxOutBarCtrl::GetItemText(int folder, int index) const
{
    if (index < 0 || index >= GetItemCount(folder))
        return QString();
    return m_folders[static_cast<std::size_t>(folder)].m_items[static_cast<std::size_t>(index)].m_strText;
}

QPoint CGfxOutBarCtrl::JiggleOffset() const
{
    if (!m_jiggleTimer.isActive())
        return QPoint(0, 0);
    return kJiggleOffsets[static_cast<std::size_t>(m_nJigglePhase) % kJiggleOffsets.size()];
}

int CGfxOutBarCtrl::FolderHeight() const
{
    return fontMetrics().height() + 10;
}

// Folders up to the current one stack at the top, the rest at the bottom.
int CGfxOutBarCtrl::FolderTop(int folder, int selFolder) const
{
    const int fh = FolderHeight();
    if (folder <= selFolder)
        return folder * fh;
    return height() - (GetFolderCount() - folder) * fh;
}

QRect CGfxOutBarCtrl::GetFolderRect(int folder) const
{
    if (folder < 0 || folder >= GetFolderCount())
        return QRect();
    return QRect(0, FolderTop(folder, m_nSelFolder), width(), FolderHeight());
}

QRect CGfxOutBarCtrl::ItemAreaRect() const
{
    const int fh = FolderHeight();
    const int top = (m_nSelFolder + 1) * fh;
    const int bottom = height() - (GetFolderCount() - m_nSelFolder - 1) * fh;
    return QRect(0, top, width(), qMax(0, bottom - top));
}

QRect CGfxOutBarCtrl::IconRect(int index) const
{
    const QRect area = ItemAreaRect();
    if ((m_nFlags & FLAG_SMALL_ICON) != 0)
        return QRect(area.left() + 8, area.top() + ITEM_AREA_MARGIN + index * SMALL_SLOT_HEIGHT + 4, 16, 16);
    return QRect(area.left() + (area.width() - 32) / 2, area.top() + ITEM_AREA_MARGIN + index * LARGE_SLOT_HEIGHT, 32,
                 32);
}

QRect CGfxOutBarCtrl::LabelRect(int index) const
{
    const QRect icon = IconRect(index);
    if ((m_nFlags & FLAG_SMALL_ICON) != 0)
        return QRect(icon.right() + 6, icon.top() - 2, width() - icon.right() - 8, 20);
    return QRect(2, icon.bottom() + 4, width() - 4, fontMetrics().height() + 2);
}

QRect CGfxOutBarCtrl::GetIconRect(int index) const
{
    if (m_nSelFolder < 0 || index < 0 || index >= GetItemCount(m_nSelFolder))
        return QRect();
    return IconRect(index);
}

QRect CGfxOutBarCtrl::GetItemRect(int index) const
{
    if (m_nSelFolder < 0 || index < 0 || index >= GetItemCount(m_nSelFolder))
        return QRect();
    const QFontMetrics fm = fontMetrics();
    const QString text = GetItemText(m_nSelFolder, index);
    QRect label = LabelRect(index);
    const int textWidth = qMin(label.width(), fm.horizontalAdvance(text) + 4);
    if ((m_nFlags & FLAG_SMALL_ICON) == 0)
        label = QRect(label.left() + (label.width() - textWidth) / 2, label.top(), textWidth, label.height());
    else
        label.setWidth(textWidth);
    return IconRect(index).adjusted(-3, -3, 3, 3).united(label);
}

int CGfxOutBarCtrl::HitFolder(const QPoint& pos) const
{
    for (int i = 0; i < GetFolderCount(); ++i)
        if (GetFolderRect(i).contains(pos))
            return i;
    return -1;
}

int CGfxOutBarCtrl::HitItem(const QPoint& pos) const
{
    if (m_animTimer.isActive() || !ItemAreaRect().contains(pos))
        return -1;
    for (int i = 0; i < GetItemCount(m_nSelFolder); ++i)
        if (GetItemRect(i).contains(pos))
            return i;
    return -1;
}

const QList<QPixmap>& CGfxOutBarCtrl::CurrentImages() const
{
    return (m_nFlags & FLAG_SMALL_ICON) != 0 ? m_smallImages : m_largeImages;
}

void CGfxOutBarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBarBackground);

    const int fh = FolderHeight();
    for (int i = 0; i < GetFolderCount(); ++i) {
        int top = FolderTop(i, m_nSelFolder);
        if (m_animTimer.isActive()) {
            // Slide each button from where it stood for the old folder to its new place.
            const int from = FolderTop(i, m_nAnimFrom);
            top = from + (top - from) * m_nAnimStep / ANIMATION_STEPS;
        }
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = QRect(0, top, width(), fh);
        option.text = m_folders[static_cast<std::size_t>(i)].m_strName;
        option.state |= (i == m_nPressedFolder) ? QStyle::State_Sunken : QStyle::State_Raised;
        option.state &= ~QStyle::State_HasFocus;
        if (hasFocus() && m_focus.m_bFolder && m_focus.m_nFolder == i && !m_animTimer.isActive())
            option.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }

    if (m_nSelFolder < 0 || m_animTimer.isActive())
        return;

    painter.setClipRect(ItemAreaRect());
    const QList<QPixmap>& images = CurrentImages();
    const bool bSmall = (m_nFlags & FLAG_SMALL_ICON) != 0;
    const auto& items = m_folders[static_cast<std::size_t>(m_nSelFolder)].m_items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Item& item = items[static_cast<std::size_t>(i)];
        const QRect icon = IconRect(i);
        const QRect frame = icon.adjusted(-3, -3, 3, 3);
        const bool pressed = (i == m_nPressedItem && i == m_nHotItem);
        if (pressed || (i == m_nSelectedItem && (m_nFlags & FLAG_SEL_HIGHLIGHT) != 0))
            qDrawShadePanel(&painter, frame, palette(), true, 1);
        else if (i == m_nHotItem)
            qDrawShadePanel(&painter, frame, palette(), false, 1);

        QPoint at = icon.topLeft();
        if (pressed)
            at += QPoint(1, 1);
        if (i == m_nSelectedItem)
            at += JiggleOffset();
        if (item.m_nImage >= 0 && item.m_nImage < images.size())
            painter.drawPixmap(at, images[item.m_nImage]);

        painter.setPen(Qt::white);
        const int align = bSmall ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignHCenter | Qt::AlignTop);
        painter.drawText(LabelRect(i), align | Qt::TextSingleLine, item.m_strText);

        if (hasFocus() && !m_focus.m_bFolder && m_focus.m_nItem == i) {
            // The dark bar needs a light focus frame; the style's would not show on it.
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter.drawRect(GetItemRect(i).adjusted(-1, -1, 0, 0));
        }
    }
}

void CGfxOutBarCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_nPressedFolder = HitFolder(event->position().toPoint());
    m_nPressedItem = (m_nPressedFolder < 0) ? HitItem(event->position().toPoint()) : -1;
    m_nHotItem = m_nPressedItem;
    update();
}

void CGfxOutBarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int pressedFolder = m_nPressedFolder;
    const int pressedItem = m_nPressedItem;
    m_nPressedFolder = -1;
    m_nPressedItem = -1;
    update();
    if (pressedFolder >= 0 && HitFolder(pos) == pressedFolder) {
        m_focus = Entry{true, pressedFolder, -1};
        SetSelFolder(pressedFolder);
        return;
    }
    if (pressedItem >= 0 && HitItem(pos) == pressedItem) {
        m_focus = Entry{false, m_nSelFolder, pressedItem};
        m_nSelectedItem = pressedItem;
        // Posted, so the command runs only after the bar has finished with this mouse event.
        QMetaObject::invokeMethod(
            this, [this, pressedItem] { emit OutBarNotify(NAV_ITEM_CLICKED, pressedItem); }, Qt::QueuedConnection);
    }
}

void CGfxOutBarCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (HitFolder(pos) >= 0)
        setCursor(HandCursor());
    else
        unsetCursor();
    const int hot = HitItem(pos);
    if (hot != m_nHotItem) {
        m_nHotItem = hot;
        update();
    }
}

void CGfxOutBarCtrl::leaveEvent(QEvent*)
{
    unsetCursor();
    if (m_nHotItem >= 0) {
        m_nHotItem = -1;
        update();
    }
}

void CGfxOutBarCtrl::OnAnimationStep()
{
    if (++m_nAnimStep >= ANIMATION_STEPS)
        m_animTimer.stop();
    update();
}

void CGfxOutBarCtrl::OnJiggleStep()
{
    m_nJigglePhase = (m_nJigglePhase + 1) % static_cast<int>(kJiggleOffsets.size());
    if (m_nSelectedItem >= 0)
        update(IconRect(m_nSelectedItem).adjusted(-2, -2, 2, 2));
}

} // namespace quillmere
