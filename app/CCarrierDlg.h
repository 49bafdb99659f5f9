#pragma once

#include "app/CCarrierPreview.h"
#include "app/CHelpWindow.h"
#include "carrier/Carrier.h"

#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;

namespace quillmere {

class CBannerLink;
class CGfxOutBarCtrl;
class CHyperLink;
class CMSFlexGrid;
class CStatusBarCtrl;

// The main window: navigation bar, the Actions page (preview, file panel, item
// grid) and the Help page, over the one carrier of the program.
class CCarrierDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCarrierDlg(QWidget* parent = nullptr);
    ~CCarrierDlg() override;

    // Opens the picture once the window shows, as Open does (a failure is reported then).
    void OpenAtStart(const QString& path);

    // The keyboard shortcuts: Open, Encode (save), Save As, Help.
    static QKeySequence OpenKeys();
    static QKeySequence SaveKeys();
    static QKeySequence SaveAsKeys();
    static QKeySequence HelpKeys();

    // Page control lists, by objectName.
    static const QStringList& ActionsPageControls();
    static const QStringList& HelpPageControls();

    // The Class column's text of an item: its kind, and whether it is sealed.
    static QString ClassText(const HiddenItem& item);
    // "%d%%" of the space still free against free plus used space (every item, locked or not), rounded down.
    static QString FreeSpaceText(std::uint64_t used, std::uint64_t freeBytes);

    // Texts of the window.
    static const char* const STATUS_NOTICE;
    static const char* const MODIFIED_QUESTION;

    // Read-back for tests.
    CCarrier& Carrier() { return m_carrier; }
    CGfxOutBarCtrl& OutBar() { return *m_outBar; }
    CMSFlexGrid& Grid() { return *m_grid; }
    const std::vector<int>& RowToItem() const { return m_aRowToItem; }
    CHelpWindow* HelpWindow() const { return m_helpWindow; }
    // The area the preview was last painted into; empty when nothing was painted.
    QRect LastPreviewRect() const { return m_preview.LastRect(); }
    // The picture the preview last painted (null before the first paint after a load).
    const QImage& PreviewImage() const { return m_preview.Image(); }

public slots:
    void OnOutBarNotify(int wParam, int lParam);
    void RefreshGrid();
    void OnGridSelChange();
    void OnGridKeyDown(short& keyCode, short shift);
    void OnGridDblClick();
    // Asks about unsaved changes; closes the window when they are settled.
    void OnClose();
    // Enter and Escape end nothing: the window closes only through OnClose.
    void accept() override {}
    void reject() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Set while a command lets the event loop run in its middle (Decode with
    // its progress): no other command, key, drop or close may start then.
    class CBusy
    {
    public:
        explicit CBusy(bool& busy) : m_bBusy(busy) { m_bBusy = true; }
        ~CBusy() { m_bBusy = false; }
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        bool& m_bBusy;
    };

    void OnCreate();
    void OnInitDialog();
    void ShowPage(int folder);

    // Commands of the navigation bar.
    void OnOpen();
    // A picture dropped on the window opens like Open, without the file dialog.
    void OnOpenDropped(const QString& path);
    void OnDecodeOrEncode();
    void OnDecode();
    void OnAdd();
    // What someone examining the picture would find (its own page).
    void OnCheck();
    void OnHelp();
    // The Open command after its file dialog (also used for a dropped file).
    void OpenCarrierFile(const QString& path);
    // False when the user cancelled the question or the save that followed a Yes.
    bool SettleUnsavedChanges();
    // The save step: asks for a file name (the open file's offered) and writes the carrier.
    // `convert`: as Save As, which writes an unchanged carrier exactly as it was loaded.
    bool SaveBitmapFile(bool convert = false);
    // Save As: the same save under a new name, also for an unchanged carrier.
    void OnSaveAs();
    // A keyboard shortcut runs the Actions page's item as a click on it does.
    void RunActionsItem(int index);
    void CreateShortcuts();
    // The grid row's menu: read back, delete.
    void OnGridContextMenu(const QPoint& pos);
    // The title names the file open, with the platform's unsaved-changes marker.
    void UpdateTitle();
    void ReadItemBack(int itemIndex);
    // The File Information panel names the file now open: the one loaded or last saved.
    void ShowFileName(const QString& path);
    // The status bar's account of a Decode: what it unlocked and why sealed items stayed locked.
    static QString DecodeOutcomeText(const UnlockReport& report, CarrierError error, std::size_t passwordBytes);
    void SetNavItemText(int index, const QString& text);

    std::vector<int> m_aRowToItem; // per grid row (from 1), the directory index of the item it shows
    CStatusBarCtrl* m_statusBar = nullptr;
    CHyperLink* m_webLink = nullptr;
    CBannerLink* m_banner = nullptr;
    QFrame* m_previewFrame = nullptr;
    QLabel* m_fileStatus = nullptr;
    QLabel* m_freeSpace = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_productIcon = nullptr;
    QLabel* m_productName = nullptr;
    QFrame* m_separator = nullptr;
    QLabel* m_labelFreeSpace = nullptr;
    QLabel* m_labelFileStatus = nullptr;
    QLabel* m_labelFileName = nullptr;
    QGroupBox* m_groupFileInfo = nullptr;
    CMSFlexGrid* m_grid = nullptr;
    QIcon m_hIcon;
    CCarrier m_carrier;
    QList<QPixmap> m_smallImages;
    QList<QPixmap> m_largeImages;
    CGfxOutBarCtrl* m_outBar = nullptr;

    CCarrierPreview m_preview;
    QPointer<CHelpWindow> m_helpWindow;
    QString m_strFilePath; // the file open: the one loaded or last saved
    bool m_bBusy = false;
};

} // namespace quillmere
