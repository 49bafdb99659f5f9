#include "controls/CMSFlexGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace quillmere {

CMSFlexGrid::CMSFlexGrid(int cols, QWidget* parent)
    : QTableWidget(1, cols, parent), m_alignments(static_cast<std::size_t>(cols), 0)
{
    setObjectName(QStringLiteral("grid"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    // Tab leaves the grid instead of walking its cells: arrows choose rows.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    for (int c = 0; c < cols; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem());

    // The selection model may report a new selection before it moves the current
    // row; telling the owner on both keeps the last word with the current row.
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_bSelecting)
            emit SelChange();
    });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (!m_bSelecting && row != previousRow)
            emit SelChange();
    });
}

void CMSFlexGrid::Clear()
{
    for (int c = 0; c < columnCount(); ++c)
        if (QTableWidgetItem* header = horizontalHeaderItem(c))
            header->setText(QString());
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* cell = item(r, c))
                cell->setText(QString());
}

void CMSFlexGrid::SetRows(long rows)
{
    // The header row always stays.
    setRowCount(static_cast<int>(qMax(1L, rows) - 1));
}

void CMSFlexGrid::SetColWidth(long col, long twips)
{
    if (col < 0 || col >= columnCount())
        return;
    setColumnWidth(static_cast<int>(col), static_cast<int>(twips * logicalDpiX() / 1440));
}

long CMSFlexGrid::GetColWidth(long col) const
{
    if (col < 0 || col >= columnCount() || logicalDpiX() <= 0)
        return 0;
    return static_cast<long>(columnWidth(static_cast<int>(col))) * 1440 / logicalDpiX();
}

Qt::Alignment CMSFlexGrid::ToQtAlignment(short alignment)
{
    // The flex grid's "general" (9) aligns text to the left.
    if (alignment < 0 || alignment > 8)
        return Qt::AlignLeft | Qt::AlignVCenter;
    static const Qt::Alignment kHorizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment kVertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return kHorizontal[alignment / 3] | kVertical[alignment % 3];
}

void CMSFlexGrid::SetColAlignment(long col, short alignment)
{
    if (col < 0 || col >= columnCount())
        return;
    m_alignments[static_cast<std::size_t>(col)] = alignment;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* cell = item(r, static_cast<int>(col)))
            cell->setTextAlignment(ToQtAlignment(alignment));
}

short CMSFlexGrid::GetColAlignment(long col) const
{
    if (col < 0 || col >= columnCount())
        return 0;
    return m_alignments[static_cast<std::size_t>(col)];
}

void CMSFlexGrid::SetTextArray(long index, const QString& text)
{
    const int cols = columnCount();
    if (index < 0 || cols == 0 || index >= GetRows() * cols)
        return;
    const int row = static_cast<int>(index / cols);
    const int col = static_cast<int>(index % cols);
    if (row == 0) {
        horizontalHeaderItem(col)->setText(text);
        return;
    }
    QTableWidgetItem* cell = item(row - 1, col);
    if (cell == nullptr) {
        cell = new QTableWidgetItem();
        cell->setTextAlignment(ToQtAlignment(m_alignments[static_cast<std::size_t>(col)]));
        setItem(row - 1, col, cell);
    }
    cell->setText(text);
}

QString CMSFlexGrid::GetTextArray(long index) const
{
    const int cols = columnCount();
    if (index < 0 || cols == 0 || index >= GetRows() * cols)
        return QString();
    const int row = static_cast<int>(index / cols);
    const int col = static_cast<int>(index % cols);
    const QTableWidgetItem* cell = (row == 0) ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell != nullptr ? cell->text() : QString();
}

long CMSFlexGrid::GetRow() const
{
    const int current = currentRow();
    if (current >= 0)
        return current + 1;
    // Like the flex grid, the first row below the header is current until the user moves.
    return rowCount() > 0 ? 1 : 0;
}

void CMSFlexGrid::SetRow(long row)
{
    if (row < 1 || row >= GetRows())
        return;
    setCurrentCell(static_cast<int>(row - 1), qMax(0, currentColumn()), QItemSelectionModel::NoUpdate);
}

long CMSFlexGrid::GetRowSel() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    const long current = GetRow();
    if (ranges.isEmpty())
        return current;
    const long top = ranges.first().topRow() + 1;
    const long bottom = ranges.last().bottomRow() + 1;
    return (current == top) ? bottom : top;
}

void CMSFlexGrid::SetRowSel(long row)
{
    if (row < 0 || row >= GetRows())
        return;
    SelectRows(GetRow(), row);
}

void CMSFlexGrid::SetRowsSelectable(bool selectable)
{
    m_bSelecting = true;
    if (!selectable)
        clearSelection();
    setSelectionMode(selectable ? QAbstractItemView::ContiguousSelection : QAbstractItemView::NoSelection);
    m_bSelecting = false;
}

void CMSFlexGrid::SelectRows(long first, long last)
{
    if (first > last)
        std::swap(first, last);
    first = qMax(1L, first);
    if (last < first)
        return;
    // Only the selection's shape changes here; callers are not told again.
    m_bSelecting = true;
    clearSelection();
    setRangeSelected(
        QTableWidgetSelectionRange(static_cast<int>(first - 1), 0, static_cast<int>(last - 1), columnCount() - 1),
        true);
    m_bSelecting = false;
}

short CMSFlexGrid::VirtualKey(const QKeyEvent& event)
{
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<short>(key);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

void CMSFlexGrid::keyPressEvent(QKeyEvent* event)
{
    short keyCode = VirtualKey(*event);
    short shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (event->modifiers() & Qt::AltModifier)
        shift |= 4;
    if (keyCode != 0) {
        emit KeyDown(keyCode, shift);
        if (keyCode == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void CMSFlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableWidget::mouseDoubleClickEvent(event);
    emit DblClick();
}

} // namespace quillmere
