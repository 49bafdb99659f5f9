#include "app/CCarrierDlg.h"

#include "app/CHelpWindow.h"
#include "app/WindowPlacement.h"
#include "controls/CBannerLink.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CHyperLink.h"
#include "controls/CMSFlexGrid.h"
#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/DialogUnits.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>

namespace quillmere {

const char* const CCarrierDlg::STATUS_NOTICE =
    QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "Words hidden in plain pictures.");
const char* const CCarrierDlg::MODIFIED_QUESTION =
    QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "File is MODIFIED!\n\nDo you want to save it?");

namespace {

const char* const kHelpNotice = QT_TRANSLATE_NOOP(
    "quillmere::CCarrierDlg", "Hidden items cannot be recovered without their passwords: keep them safe.");

// The navigation bar's flag word: large icons, the folder switch animated,
// no selection highlight (0x40 is passed as well and has no effect).
constexpr std::uint32_t kOutBarFlags = CGfxOutBarCtrl::FLAG_ANIMATION | 0x40;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    return label;
}

} // namespace

// The same keys on every desktop: some platforms' themes define no standard Save As key.
QKeySequence CCarrierDlg::OpenKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_O);
}

QKeySequence CCarrierDlg::SaveKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_S);
}

QKeySequence CCarrierDlg::SaveAsKeys()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
}

QKeySequence CCarrierDlg::HelpKeys()
{
    return QKeySequence(Qt::Key_F1);
}

const QStringList& CCarrierDlg::ActionsPageControls()
{
    static const QStringList kNames = {QStringLiteral("grid"),           QStringLiteral("groupFileInfo"),
                                       QStringLiteral("labelFileName"),  QStringLiteral("labelFileStatus"),
                                       QStringLiteral("labelFreeSpace"), QStringLiteral("fileName"),
                                       QStringLiteral("fileStatus"),     QStringLiteral("freeSpace"),
                                       QStringLiteral("previewFrame")};
    return kNames;
}

const QStringList& CCarrierDlg::HelpPageControls()
{
    static const QStringList kNames = {QStringLiteral("separator"), QStringLiteral("productName"),
                                       QStringLiteral("version"),   QStringLiteral("productIcon"),
                                       QStringLiteral("notice"),    QStringLiteral("banner"),
                                       QStringLiteral("webLink")};
    return kNames;
}

CCarrierDlg::CCarrierDlg(QWidget* parent) : QDialog(parent)
{
    InitResources();
    m_hIcon = QIcon(QStringLiteral(":/icons/quillmere.svg"));
    setObjectName(QStringLiteral("carrierDlg"));
    setWindowTitle(QStringLiteral("Quillmere"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    OnCreate();
    OnInitDialog();
    // Title bar on the screen at every scale, whatever the window manager would choose.
    PlaceOnScreen(*this);
}

CCarrierDlg::~CCarrierDlg()
{
    // The help goes with the window that opened it.
    if (m_helpWindow)
        delete m_helpWindow.data();
}

void CCarrierDlg::OnCreate()
{
    const QFont font = DialogUnits::DialogFont();
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.X(351), du.Y(260));

    // The controls of the dialog template.
    m_grid = new CMSFlexGrid(3, this);
    m_grid->setGeometry(du.Rect(81, 114, 269, 133));
    m_groupFileInfo = new QGroupBox(tr("File Information"), this);
    m_groupFileInfo->setObjectName(QStringLiteral("groupFileInfo"));
    m_groupFileInfo->setGeometry(du.Rect(221, 12, 118, 88));
    m_labelFileName = MakeLabel(this, "labelFileName", tr("File Name:"), du.Rect(230, 33, 35, 10));
    m_labelFileStatus = MakeLabel(this, "labelFileStatus", tr("File Status:"), du.Rect(230, 53, 38, 10));
    m_labelFreeSpace = MakeLabel(this, "labelFreeSpace", tr("Free Space:"), du.Rect(230, 73, 39, 10));
    m_fileName = MakeLabel(this, "fileName", QString(), du.Rect(277, 33, 51, 9));
    m_fileStatus = MakeLabel(this, "fileStatus", QString(), du.Rect(277, 53, 51, 9));
    m_freeSpace = MakeLabel(this, "freeSpace", QString(), du.Rect(277, 73, 51, 9));
    m_previewFrame = new QFrame(this);
    m_previewFrame->setObjectName(QStringLiteral("previewFrame"));
    m_previewFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_previewFrame->setGeometry(du.Rect(84, 16, 132, 85));
    m_previewFrame->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_separator = new QFrame(this);
    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_separator->setGeometry(du.Rect(87, 71, 258, 1).adjusted(0, 0, 0, 1));
    m_separator->hide();
    m_productName = MakeLabel(this, "productName", QStringLiteral("Quillmere"), du.Rect(95, 57, 37, 10));
    m_version = MakeLabel(this, "version", tr("Version 3.0"), du.Rect(133, 57, 40, 10));
    m_productIcon = MakeLabel(this, "productIcon", QString(), du.Rect(95, 22, 20, 20));
    m_productIcon->setPixmap(RenderResource(QStringLiteral(":/icons/quillmere.svg"), 32, 32));
    m_productIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notice = MakeLabel(this, "notice", tr(kHelpNotice), du.Rect(98, 224, 245, 10));
    m_banner = new CBannerLink(this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setGeometry(du.Rect(130, 13, 201, 38));
    m_banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    //: The banner picture's file name; a translation names its own picture, with the motto in its language.
    m_banner->setPixmap(RenderResource(QStringLiteral(":/") + tr("banner.svg"), 302, 61));
    m_webLink = new CHyperLink(this);
    m_webLink->setObjectName(QStringLiteral("webLink"));
    m_webLink->setText(QString::fromLatin1(QUILLMERE_WEB_SITE));
    // The address keeps the desktop's font, which may be wider than the dialog's: never cut it off.
    const QRect linkRect = du.Rect(209, 57, 71, 9);
    const QFontMetrics linkMetrics(m_webLink->LinkFont());
    m_webLink->setGeometry(linkRect.left(), linkRect.top(),
                           qMax(linkRect.width(), linkMetrics.horizontalAdvance(m_webLink->text()) + 2),
                           qMax(linkRect.height(), linkMetrics.height()));

    // The navigation bar and its images.
    m_outBar = new CGfxOutBarCtrl(this);
    m_outBar->Create(QRect(QPoint(2, 2), QPoint(119, 399)), 105, kOutBarFlags);
    static const char* const kLarge[] = {"open", "decode", "add", "help", "encode", "delete", "check"};
    for (const char* name : kLarge)
        m_largeImages.append(RenderResource(QStringLiteral(":/nav/%1.svg").arg(QLatin1String(name)), 32, 32));
    static const char* const kSmall[] = {"open", "decode", "add", "help", "encode"};
    for (const char* name : kSmall)
        m_smallImages.append(RenderResource(QStringLiteral(":/nav/%1.svg").arg(QLatin1String(name)), 16, 16));
    m_outBar->SetImageList(m_largeImages, CGfxOutBarCtrl::LARGE_IMAGES);
    m_outBar->SetImageList(m_smallImages, CGfxOutBarCtrl::SMALL_IMAGES);
    m_outBar->m_nAnimationTickCount = 20;

    m_statusBar = new CStatusBarCtrl(this);
    m_statusBar->setGeometry(0, height() - m_statusBar->height(), width(), m_statusBar->height());
    m_statusBar->SetParts({180, 455, -1});
    m_statusBar->SetText(0, tr(STATUS_NOTICE));
}

void CCarrierDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);

    connect(m_grid, &CMSFlexGrid::SelChange, this, &CCarrierDlg::OnGridSelChange);
    connect(m_grid, &CMSFlexGrid::KeyDown, this, &CCarrierDlg::OnGridKeyDown);
    connect(m_grid, &CMSFlexGrid::DblClick, this, &CCarrierDlg::OnGridDblClick);
    connect(m_outBar, &CGfxOutBarCtrl::OutBarNotify, this, &CCarrierDlg::OnOutBarNotify);

    RefreshGrid();

    m_outBar->AddFolder(tr("Actions"), 0);
    m_outBar->AddFolder(tr("Help"), 1);
    m_outBar->InsertItem(1, 0, tr("Help"), 3, 0);
    m_outBar->InsertItem(0, 0, tr("Open"), 0, 0);
    m_outBar->InsertItem(0, 1, tr("Decode"), 1, 0);
    m_outBar->InsertItem(0, 2, tr("Add"), 2, 0);
    m_outBar->InsertItem(0, 3, tr("Check"), 6, 0);
    m_outBar->SetSelFolder(0);
    // Tab runs bar, grid, then the Help page's links; the grid starts with the focus.
    setTabOrder(m_outBar, m_grid);
    setTabOrder(m_grid, m_banner);
    setTabOrder(m_banner, m_webLink);
    m_grid->setFocus();
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &CCarrierDlg::OnGridContextMenu);
    CreateShortcuts();
    UpdateTitle();
}

void CCarrierDlg::CreateShortcuts()
{
    const auto add = [this](const QKeySequence& keys, const char* name, auto run) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(QString::fromLatin1(name));
        connect(shortcut, &QShortcut::activated, this, run);
    };
    add(OpenKeys(), "openShortcut", [this] { RunActionsItem(0); });
    // Saves what changed; with nothing to save it does nothing (it never starts a Decode).
    add(SaveKeys(), "saveShortcut", [this] {
        if (m_carrier.IsModified())
            RunActionsItem(1);
    });
    add(SaveAsKeys(), "saveAsShortcut", [this] { OnSaveAs(); });
    add(HelpKeys(), "helpShortcut", [this] {
        if (!m_bBusy)
            OnHelp();
    });
    const auto keys = [](QKeySequence::StandardKey key) {
        return QKeySequence(key).toString(QKeySequence::NativeText);
    };
    m_outBar->SetItemToolTip(0, 0, tr("Open a picture (%1)").arg(keys(QKeySequence::Open)));
    m_outBar->SetItemToolTip(
        0, 1, tr("Decode the items of a password; Encode saves the changes (%1)").arg(keys(QKeySequence::Save)));
    m_outBar->SetItemToolTip(0, 2, tr("Add a message or a file"));
    m_outBar->SetItemToolTip(1, 0, tr("Show the help (%1)").arg(keys(QKeySequence::HelpContents)));
}

void CCarrierDlg::RunActionsItem(int index)
{
    if (m_bBusy)
        return;
    if (m_outBar->GetSelFolder() != 0)
        m_outBar->SetSelFolder(0);
    OnOutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, index);
}

void CCarrierDlg::UpdateTitle()
{
    // "name[*] - Quillmere": the window system shows the marker while changes are unsaved.
    if (m_strFilePath.isEmpty() || !m_carrier.IsLoaded())
        setWindowTitle(QStringLiteral("Quillmere"));
    else
        setWindowTitle(QStringLiteral("%1[*] - Quillmere").arg(QFileInfo(m_strFilePath).fileName()));
    setWindowModified(m_carrier.IsModified());
}

void CCarrierDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Over the picture: Save As, the one command that has no item in the bar.
    if (m_bBusy || !m_carrier.IsLoaded() || m_outBar->GetSelFolder() != 0 ||
        !m_previewFrame->geometry().contains(event->pos()))
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("previewMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* saveAs = menu->addAction(tr("Save As..."), this, &CCarrierDlg::OnSaveAs);
    saveAs->setShortcut(SaveAsKeys());
    menu->popup(event->globalPos());
}

void CCarrierDlg::ShowPage(int folder)
{
    const bool help = (folder == 1);
    for (const QString& name : ActionsPageControls())
        if (auto* control = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
            control->setVisible(!help);
    for (const QString& name : HelpPageControls())
        if (auto* control = findChild<QWidget*>(name, Qt::FindDirectChildrenOnly))
            control->setVisible(help);
    update();
}

void CCarrierDlg::SetNavItemText(int index, const QString& text)
{
    m_outBar->SetItemText(index, text);
}

void CCarrierDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (isMinimized() || m_outBar == nullptr || m_outBar->GetSelFolder() != 0)
        return;
    QPainter painter(this);
    m_preview.Draw(painter, m_carrier, m_previewFrame->geometry());
}

void CCarrierDlg::closeEvent(QCloseEvent* event)
{
    // Closing is decided by OnClose alone; it ends the dialog itself when it may.
    event->ignore();
    OnClose();
}

void CCarrierDlg::OnClose()
{
    if (m_bBusy || !SettleUnsavedChanges())
        return;
    QDialog::done(QDialog::Accepted);
}

namespace {

QString DroppedBitmap(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return QString();
    // Offered by name; once dropped, the file's first bytes decide how it is read.
    const QString path = url.toLocalFile();
    for (const char* suffix : {".bmp", ".png", ".jpg", ".jpeg"}) {
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return path;
    }
    return QString();
}

} // namespace

void CCarrierDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedBitmap(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CCarrierDlg::dropEvent(QDropEvent* event)
{
    const QString path = DroppedBitmap(event->mimeData());
    if (m_bBusy || path.isEmpty())
        return;
    event->acceptProposedAction();
    OnOpenDropped(path);
}

} // namespace quillmere
