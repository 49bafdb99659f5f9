// The item grid, the free-space figure, deleting and reading items back.
#include "app/CCarrierDlg.h"

#include "app/CUnlockProgress.h"
#include "app/CWaitCursor.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CMSFlexGrid.h"
#include "controls/CStatusBarCtrl.h"
#include "dialogs/CShowMessageDlg.h"
#include "dialogs/Prompt.h"

#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>

#include <algorithm>

namespace quillmere {

namespace {

// Room a grid cell leaves on each side of its text.
constexpr int kCellPadding = 6;

const char* const kDamagedItem =
    QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "The information is damaged and CAN'T be read!");

// Hands a file item's content on to the file piece by piece.
class CSaveFileSink : public CContentSink
{
public:
    explicit CSaveFileSink(QSaveFile& file) : m_file(file) {}
    bool Write(const std::uint8_t* data, std::size_t size) override
    {
        const auto length = static_cast<qint64>(size);
        return m_file.write(reinterpret_cast<const char*>(data), length) == length;
    }

private:
    QSaveFile& m_file;
};

// Streams a file item into the file: memory stays bounded whatever length the item declares.
bool WriteFileItem(CCarrier& carrier, std::uint32_t index, const QString& path, CarrierError& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    CSaveFileSink sink(file);
    return carrier.ReadItemContent(index, sink, &error) && file.commit();
}

// The stored title of a file item may carry folders; offer only its last component.
QString LastPathComponent(const QString& title)
{
    const int cut = std::max(title.lastIndexOf(QLatin1Char('/')), title.lastIndexOf(QLatin1Char('\\')));
    return title.mid(cut + 1);
}

// Why Delete left the item where it was.
QString DeleteErrorText(CarrierError error, bool stealth)
{
    const char* text = nullptr;
    if (error == CarrierError::OutOfMemory)
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "The item was not deleted: not enough memory.");
    else if (stealth)
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "The item was not deleted: the other stealth items could not be hidden again in "
                                 "this picture.");
    else if (error == CarrierError::RandomUnavailable)
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "The item was not deleted: the system gives no random numbers to wipe its place.");
    else
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "The item was not deleted.");
    return QCoreApplication::translate("quillmere::CCarrierDlg", text);
}

} // namespace

QString CCarrierDlg::ClassText(const HiddenItem& item)
{
    const bool bFile = (item.m_nFlags & ITEM_KIND_MASK) != 0;
    if (item.m_protection == ItemProtection::Sealed)
        return bFile ? tr("File (sealed)") : tr("Message (sealed)");
    if (item.m_protection == ItemProtection::Stealth)
        return bFile ? tr("File (stealth)") : tr("Message (stealth)");
    return bFile ? tr("File") : tr("Message");
}

QString CCarrierDlg::FreeSpaceText(std::uint64_t used, std::uint64_t freeBytes)
{
    // Nothing used and nothing free (a picture too small for any item): no share to speak of.
    if (used + freeBytes == 0)
        return QStringLiteral("0%");
    // Rounded down, so that 100% means nothing at all is taken; but 0% only when nothing is free.
    const std::uint64_t percent = freeBytes * 100 / (used + freeBytes);
    return QStringLiteral("%1%").arg(percent == 0 && freeBytes > 0 ? 1 : percent);
}

void CCarrierDlg::RefreshGrid()
{
    // Every command ends here: the title's marker follows the carrier.
    UpdateTitle();
    m_grid->Clear();
    std::vector<int> rows;
    for (std::uint32_t i = 0; i < m_carrier.ItemCount(); ++i)
        if (m_carrier.Item(i).m_bUnlocked)
            rows.push_back(static_cast<int>(i));
    const long v = static_cast<long>(rows.size());
    m_grid->SetRows(v > 0 ? v + 1 : 2);
    static const long kWidths[] = {3200, 1500, 1250};
    for (long c = 0; c < 3; ++c) {
        m_grid->SetColWidth(c, kWidths[c]);
        m_grid->SetColAlignment(c, 0);
    }
    m_grid->SetTextArray(0, tr("Title"));
    m_grid->SetTextArray(1, tr("Date"));
    m_grid->SetTextArray(2, tr("Class"));

    // The empty row of a grid without items is never drawn as if it were chosen.
    m_grid->SetRowsSelectable(v > 0);
    m_aRowToItem = rows;
    int classWidth = 0; // pixels the longest Class text needs
    for (long k = 0; k < v; ++k) {
        const auto index = static_cast<std::uint32_t>(rows[static_cast<std::size_t>(k)]);
        const HiddenItem& item = m_carrier.Item(index);
        const long r = k + 1;
        m_grid->SetTextArray(3 * r, QString::fromStdString(item.m_strTitle));
        m_grid->SetTextArray(3 * r + 1,
                             QDateTime::fromSecsSinceEpoch(item.m_tTime).toString(QStringLiteral("yyyy-MM-dd")));
        const QString kind = ClassText(item);
        m_grid->SetTextArray(3 * r + 2, kind);
        classWidth = std::max(classWidth, m_grid->fontMetrics().horizontalAdvance(kind));
    }
    // "Message (sealed)" does not fit the Class column's usual width: it grows as far as its text needs.
    const long needed = (classWidth + 2 * kCellPadding) * 1440L / std::max(1, m_grid->logicalDpiX());
    if (needed > kWidths[2])
        m_grid->SetColWidth(2, needed);

    if (!m_carrier.IsLoaded())
        return;
    // Unlocked stealth items take their own room, which the buffer's free bytes say nothing about. Otherwise
    // every item counts, locked or not: the same free bytes as the Add wizard and the command-line tool tell.
    if (m_carrier.StealthUnlocked())
        m_freeSpace->setText(FreeSpaceText(m_carrier.StealthUsedBytes(), m_carrier.StealthFreeBytes()));
    else
        m_freeSpace->setText(FreeSpaceText(m_carrier.Capacity() - std::min(m_carrier.Capacity(), m_carrier.FreeBytes()),
                                           m_carrier.FreeBytes()));
}

void CCarrierDlg::OnGridSelChange()
{
    // The selection always spans just the current row.
    if (m_grid->GetRowSel() != m_grid->GetRow())
        m_grid->SetRowSel(m_grid->GetRow());
}

void CCarrierDlg::OnGridKeyDown(short& keyCode, short)
{
    if (m_bBusy)
        return;
    // Enter reads the item back as a double click does, for those who work without a mouse.
    if (keyCode == CMSFlexGrid::VK_RETURN) {
        OnGridDblClick();
        return;
    }
    if (keyCode != CMSFlexGrid::VK_DELETE)
        return;
    if (!m_carrier.IsLoaded() || m_aRowToItem.empty() || m_grid->GetRowSel() == 0)
        return;
    if (Prompt::Message(this, QMessageBox::Warning, tr("Confirm"), tr("Do you really want to delete this information?"),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const long r = m_grid->GetRowSel();
    if (r < 1 || r > static_cast<long>(m_aRowToItem.size()))
        return;
    const auto index = static_cast<std::uint32_t>(m_aRowToItem[static_cast<std::size_t>(r - 1)]);
    const bool stealth = m_carrier.Item(index).m_protection == ItemProtection::Stealth;
    bool bRemoved = false;
    CarrierError error = CarrierError::None;
    {
        // Removing a stealth item hides the others again under their password, a key derivation and all:
        // off this thread, which keeps the window painted. It is never stopped halfway.
        CWaitCursor wait;
        CUnlockProgress progress(this, tr("Delete"),
                                 tr("Deleting %1...").arg(QString::fromStdString(m_carrier.Item(index).m_strTitle)));
        const CBusy busy(m_bBusy);
        static_cast<void>(
            progress.Run([&] { bRemoved = m_carrier.RemoveItem(index, &error); }, CUnlockProgress::CancelMode::None));
    }
    if (bRemoved) {
        SetNavItemText(1, tr("Encode"));
        // The count of a Decode before no longer matches the list.
        m_statusBar->SetText(1, tr("Item deleted"));
    } else {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), DeleteErrorText(error, stealth));
    }
    RefreshGrid();
    update();
}

void CCarrierDlg::OnGridContextMenu(const QPoint& pos)
{
    if (m_bBusy || !m_carrier.IsLoaded() || m_aRowToItem.empty())
        return;
    // The row under the pointer becomes the selection, as a click would make it.
    // The grid counts its header as row 0; the table beneath it does not.
    const long row = m_grid->rowAt(pos.y()) + 1;
    if (row < 1 || row > static_cast<long>(m_aRowToItem.size()))
        return;
    m_grid->SetRow(row);
    m_grid->SetRowSel(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("gridMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Read Back"), this, &CCarrierDlg::OnGridDblClick);
    QAction* remove = menu->addAction(tr("Delete"), this, [this] {
        short key = CMSFlexGrid::VK_DELETE;
        OnGridKeyDown(key, 0);
    });
    remove->setShortcut(QKeySequence::Delete);
    menu->popup(m_grid->viewport()->mapToGlobal(pos));
}

void CCarrierDlg::OnGridDblClick()
{
    if (m_bBusy || !m_carrier.IsLoaded() || m_aRowToItem.empty())
        return;
    const long r = m_grid->GetRowSel();
    if (r < 1 || r > static_cast<long>(m_aRowToItem.size()))
        return;
    ReadItemBack(m_aRowToItem[static_cast<std::size_t>(r - 1)]);
}

void CCarrierDlg::ReadItemBack(int itemIndex)
{
    const auto index = static_cast<std::uint32_t>(itemIndex);
    const HiddenItem& item = m_carrier.Item(index);
    const QString title = QString::fromStdString(item.m_strTitle);
    const bool bFile = (item.m_nFlags & ITEM_KIND_MASK) != 0;

    if (bFile) {
        const QString path =
            Prompt::SaveFile(this, tr("Save File"), Prompt::AllFilesFilter(), QString(), LastPathComponent(title));
        if (path.isEmpty())
            return;
        CarrierError error = CarrierError::None;
        bool bWritten = false;
        {
            CWaitCursor wait;
            bWritten = WriteFileItem(m_carrier, index, path, error);
        }
        // A damaged item is reported, never written as if it were whole (the partial file is dropped).
        if (error == CarrierError::ItemDamaged)
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr(kDamagedItem));
        else if (!bWritten)
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("CAN'T save the file!"));
        else
            Prompt::Message(this, QMessageBox::Information, tr("Information"), tr("File saved OK!"));
        return;
    }

    std::vector<std::uint8_t> content;
    bool bRead = false;
    {
        CWaitCursor wait;
        bRead = m_carrier.ReadItemContent(index, content);
    }
    // A damaged item is reported, never shown garbled.
    if (!bRead) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr(kDamagedItem));
        return;
    }

    CShowMessageDlg dlg(this);
    dlg.m_strSubject = title;
    // The content is text up to its first zero byte.
    const auto end = std::find(content.begin(), content.end(), std::uint8_t{0});
    dlg.m_strContent =
        QString::fromUtf8(reinterpret_cast<const char*>(content.data()), static_cast<qsizetype>(end - content.begin()));
    dlg.exec();
}

} // namespace quillmere
