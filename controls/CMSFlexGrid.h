#pragma once

#include <QTableWidget>

#include <vector>

namespace quillmere {

// The item grid with the roles of a fixed-header flex grid. Rows are numbered
// as the callers know them: row 0 is the header (the table's horizontal
// header), rows 1.. are the table's rows 0.. . Cells are addressed as
// TextArray(row * cols + col).
class CMSFlexGrid : public QTableWidget
{
    Q_OBJECT
public:
    // Windows virtual-key codes passed with KeyDown.
    static constexpr short VK_RETURN = 13;
    static constexpr short VK_DELETE = 46;

    explicit CMSFlexGrid(int cols, QWidget* parent = nullptr);

    // Empties the text of every cell, header included; rows and columns stay.
    void Clear();
    long GetRows() const { return rowCount() + 1; }
    void SetRows(long rows);
    long GetCols() const { return columnCount(); }
    // Column widths in twips (1/1440 inch), converted with the logical DPI.
    void SetColWidth(long col, long twips);
    long GetColWidth(long col) const;
    // 0 left-top ... 8 right-bottom in steps of three, as the flex grid counts them.
    void SetColAlignment(long col, short alignment);
    short GetColAlignment(long col) const;
    void SetTextArray(long index, const QString& text);
    QString GetTextArray(long index) const;
    // The current row and the other end of the row selection.
    long GetRow() const;
    void SetRow(long row);
    long GetRowSel() const;
    void SetRowSel(long row);
    // Whether rows can be selected (and are drawn selected); off, any selection is cleared.
    void SetRowsSelectable(bool selectable);

signals:
    void DblClick();
    // keyCode may be changed by the receiver; 0 swallows the key.
    void KeyDown(short& keyCode, short shift);
    void SelChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    static Qt::Alignment ToQtAlignment(short alignment);
    static short VirtualKey(const QKeyEvent& event);
    void SelectRows(long first, long last);

    std::vector<short> m_alignments;
    bool m_bSelecting = false;
};

} // namespace quillmere
