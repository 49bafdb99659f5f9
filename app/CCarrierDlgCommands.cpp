// The commands of the navigation bar and the save step.
#include "app/CCarrierDlg.h"

#include "app/CCancellableSource.h"
#include "app/CHelpWindow.h"
#include "app/CUnlockProgress.h"
#include "app/CWaitCursor.h"
#include "app/OpenErrorText.h"
#include "app/SaveOffer.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CStatusBarCtrl.h"
#include "dialogs/AddWizard.h"
#include "dialogs/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace quillmere {

namespace {

std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

ItemProtection AddedProtection(const AddWizardResult& item)
{
    return item.m_bSeal ? ItemProtection::Sealed : item.m_bStealth ? ItemProtection::Stealth : ItemProtection::Classic;
}

// Why Add refused the item.
QString AddErrorText(CarrierError error)
{
    const char* text = nullptr;
    switch (error) {
    case CarrierError::SourceFileUnreadable:
        // A file that vanished or became unreadable after the wizard checked it is not a space problem.
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "File NOT exist or CAN'T be opened!");
        break;
    case CarrierError::StealthMix:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "hide stealth items in a picture without classic or sealed items");
        break;
    case CarrierError::StealthUnlocked:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "Beside unlocked stealth items only more stealth items can be added.");
        break;
    case CarrierError::StealthPasswordDiffers:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "New stealth items join the unlocked ones only under their password.");
        break;
    case CarrierError::PictureTooFlat:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "The picture is too flat to carry stealth items.");
        break;
    case CarrierError::JpegScansNotKept:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "This progressive JPEG's scans cannot be written back as they are: stealth items "
                                 "hidden in it would be lost on saving.");
        break;
    case CarrierError::StealthPalette:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "A palette picture cannot carry stealth items: its colour numbers cannot take +1 or "
                                 "-1 changes.");
        break;
    default:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "Not enough carrier free space!");
        break;
    }
    return QCoreApplication::translate("quillmere::CCarrierDlg", text);
}

// Asked before saving over a file that another program wrote since it was opened (or last saved).
const char* const kChangedOnDiskQuestion =
    QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                      "This file was changed by another program since it was opened.\n\nDo you want to replace it?");

// Asked before a transparent picture is saved as BMP.
const char* const kTransparencyQuestion = QT_TRANSLATE_NOOP(
    "quillmere::CCarrierDlg", "A BMP file cannot keep this picture's transparency.\n\nDo you want to save it without "
                              "transparency?");

// Asked before a JPEG whose Exif records a location is saved as JPEG: kept unless the user says so.
const char* const kLocationQuestion = QT_TRANSLATE_NOOP(
    "quillmere::CCarrierDlg", "This photo records where it was taken (GPS).\n\nDo you want to remove the location? An "
                              "observer may notice that it was removed.");

// Why a format the save dialog does not offer is refused.
QString SaveRefusalText(SaveRefusal refusal)
{
    const char* text = nullptr;
    switch (refusal) {
    case SaveRefusal::ItemsNeedExactPixels:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "Classic and sealed items need exact pixels, which a JPEG does not keep: save the "
                                 "picture as PNG or BMP.");
        break;
    case SaveRefusal::StealthNeedsJpeg:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "stealth items in a JPEG picture are kept only when it is saved as JPEG");
        break;
    case SaveRefusal::StealthNeedsPng:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "stealth items in a transparent picture are kept only when it is saved as PNG");
        break;
    case SaveRefusal::StealthNeedsSixteenBits:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                 "stealth items in a 16-bit picture are kept only when it is saved as PNG");
        break;
    case SaveRefusal::None:
        text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "Error Saving File!");
        break;
    }
    return QCoreApplication::translate("quillmere::CCarrierDlg", text);
}

// Why a save failed, beneath "Error Saving File!": the reason the command-line tool gives.
QString SaveErrorDetail(CarrierError error)
{
    if (error != CarrierError::StealthNotReadBack)
        return OpenErrorDetail(error);
    const char* text = QT_TRANSLATE_NOOP("quillmere::CCarrierDlg",
                                         "the saved picture was read back and its stealth items did not open as they "
                                         "are: the file was not replaced");
    return QCoreApplication::translate("quillmere::CCarrierDlg", text);
}

// The save dialog's filter for each format.
QString SaveFilter(CarrierFormat format)
{
    switch (format) {
    case CarrierFormat::Png:
        return QCoreApplication::translate("quillmere::CCarrierDlg", "PNG Picture (*.png)");
    case CarrierFormat::Jpeg:
        return QCoreApplication::translate("quillmere::CCarrierDlg", "JPEG Picture (*.jpg *.jpeg)");
    case CarrierFormat::Bmp:
        break;
    }
    return QCoreApplication::translate("quillmere::CCarrierDlg", "Bitmap File (*.bmp)");
}

// The extension a name for the format gets.
QString FormatSuffix(CarrierFormat format)
{
    switch (format) {
    case CarrierFormat::Png:
        return QStringLiteral("png");
    case CarrierFormat::Jpeg:
        return QStringLiteral("jpg");
    case CarrierFormat::Bmp:
        break;
    }
    return QStringLiteral("bmp");
}

QString FormatName(CarrierFormat format)
{
    switch (format) {
    case CarrierFormat::Png:
        return QStringLiteral("PNG");
    case CarrierFormat::Jpeg:
        return QStringLiteral("JPEG");
    case CarrierFormat::Bmp:
        break;
    }
    return QStringLiteral("BMP");
}

// Shown when the picture is in a format that cannot hold hidden items.
const char* const kUnsupportedFormat =
    QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "Error Open File!\n\nHidden items need a BMP, PNG or JPEG "
                                                "picture; this picture is in another format.");

} // namespace

void CCarrierDlg::OnOutBarNotify(int wParam, int lParam)
{
    if (m_bBusy)
        return;
    if (wParam == CGfxOutBarCtrl::NAV_FOLDER_CHANGED) {
        m_outBar->AnimateSelectedItem(-1);
        ShowPage(lParam == 1 ? 1 : 0);
        return;
    }
    if (wParam == CGfxOutBarCtrl::NAV_ITEM_CLICKED) {
        m_outBar->AnimateSelectedItem(-1);
        const int folder = m_outBar->GetSelFolder();
        if (folder == 0 && lParam == 0)
            OnOpen();
        else if (folder == 0 && lParam == 1)
            OnDecodeOrEncode();
        else if (folder == 0 && lParam == 2)
            OnAdd();
        else if (folder == 0 && lParam == 3)
            OnCheck();
        else if (folder == 1 && lParam == 0)
            OnHelp();
    }
    // Every command, also one that ended early, leaves the grid and the preview current.
    RefreshGrid();
    update();
}

bool CCarrierDlg::SettleUnsavedChanges()
{
    if (!m_carrier.IsModified())
        return true;
    const QMessageBox::StandardButton answer =
        Prompt::Message(this, QMessageBox::Information, tr("Save File"), tr(MODIFIED_QUESTION),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return SaveBitmapFile();
    return answer == QMessageBox::No;
}

bool CCarrierDlg::SaveBitmapFile(bool convert)
{
    // The formats the carrier can be saved in, the likeliest chosen; the name decides.
    const SaveOffer offer = SaveOffer::For(m_carrier);
    QStringList filters;
    for (const CarrierFormat offered : offer.formats)
        filters.append(SaveFilter(offered));
    QString proposed = m_strFilePath;
    // The open file's name, unless its extension asks for a format the items do not survive in.
    if (!proposed.isEmpty() && !offer.Offers(CarrierFormatForPath(LocalPath(proposed)))) {
        const QFileInfo info(proposed);
        proposed = info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + FormatSuffix(offer.preselected));
    }
    QString path;
    CarrierFormat format = CarrierFormat::Bmp;
    for (;;) {
        path = Prompt::SaveFileAs(this, tr("Save Bitmap File"), filters, offer.PreselectedIndex(), proposed);
        if (path.isEmpty())
            return false;
        format = CarrierFormatForPath(LocalPath(path));
        // A name typed for a format the items do not survive in: back to the file dialog, saying why.
        if (!offer.Offers(format)) {
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), SaveRefusalText(offer.refusal));
            proposed = path;
            continue;
        }
        // A BMP has no place for transparency: dropped only when the user says so; No
        // (also Enter) goes back to the file dialog for another name or format.
        if (format == CarrierFormat::Bmp && m_carrier.HasAlpha() &&
            Prompt::Message(this, QMessageBox::Warning, tr("Confirm"), tr(kTransparencyQuestion),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            proposed = path;
            continue;
        }
        break;
    }
    // Saving would lose the other program's work: only when the user says so.
    if (m_carrier.ChangedOnDisk(LocalPath(path)) &&
        Prompt::Message(this, QMessageBox::Warning, tr("Confirm"), tr(kChangedOnDiskQuestion),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // Metadata is kept, changed metadata being a fingerprint; a location only when the user says so.
    bool stripLocation = false;
    if (format == CarrierFormat::Jpeg && m_carrier.RecordsLocation())
        stripLocation = Prompt::Message(this, QMessageBox::Question, tr("Confirm"), tr(kLocationQuestion),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    m_carrier.StripLocation(stripLocation);
    bool bSaved = false;
    CarrierError error = CarrierError::None;
    const bool hadAlpha = m_carrier.HasAlpha();
    {
        CWaitCursor wait;
        CUnlockProgress progress(this, tr("Save Bitmap File"), tr("Saving %1...").arg(QFileInfo(path).fileName()));
        const CBusy busy(m_bBusy);
        const std::string target = LocalPath(path);
        static_cast<void>(progress.Run(
            [&] {
                bSaved = convert ? m_carrier.ConvertBitmapFile(target, format, &error)
                                 : m_carrier.SaveBitmapFile(target, format, &error);
            },
            CUnlockProgress::CancelMode::None));
    }
    if (!bSaved) {
        // The engine's own refusal of the format says more than a failure to write.
        const SaveRefusal refusal = error == CarrierError::JpegNeedsExactPixels   ? SaveRefusal::ItemsNeedExactPixels
                                    : error == CarrierError::JpegStealthNeedsJpeg ? SaveRefusal::StealthNeedsJpeg
                                    : error == CarrierError::StealthNeedsPng      ? SaveRefusal::StealthNeedsPng
                                    : error == CarrierError::StealthNeedsSixteenBits
                                        ? SaveRefusal::StealthNeedsSixteenBits
                                        : SaveRefusal::None;
        if (refusal == SaveRefusal::None)
            Prompt::MessageWithDetail(this, QMessageBox::Critical, tr("Error"), SaveRefusalText(refusal),
                                      SaveErrorDetail(error));
        else
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), SaveRefusalText(refusal));
        return false;
    }
    // The saved file is the one open from now on; what the status bar said was about before.
    // Saved as BMP, the picture lost its transparency: the preview shows it without.
    if (hadAlpha != m_carrier.HasAlpha())
        m_preview.Invalidate();
    ShowFileName(path);
    m_statusBar->SetText(1, tr("Saved as %1 (%2)").arg(QFileInfo(path).fileName(), FormatName(format)));
    return true;
}

void CCarrierDlg::ShowFileName(const QString& path)
{
    m_strFilePath = path;
    UpdateTitle();
    m_fileName->setText(QFileInfo(path).fileName());
    // The panel is narrow; the whole name stays one hover away.
    m_fileName->setToolTip(m_fileName->text());
    m_fileStatus->setText(QString::fromStdString(m_carrier.GetSizeText()));
}

void CCarrierDlg::OnOpen()
{
    if (!SettleUnsavedChanges())
        return;
    // Set before the file dialog, so it also stands when the user cancels it.
    SetNavItemText(1, tr("Decode"));
    const QString path = Prompt::OpenBitmapFile(this);
    if (path.isEmpty())
        return;
    OpenCarrierFile(path);
}

void CCarrierDlg::OnOpenDropped(const QString& path)
{
    m_outBar->AnimateSelectedItem(-1);
    // The picture shows on the Actions page, whose item 1 the relabelling concerns.
    if (m_outBar->GetSelFolder() != 0)
        m_outBar->SetSelFolder(0);
    if (SettleUnsavedChanges()) {
        SetNavItemText(1, tr("Decode"));
        OpenCarrierFile(path);
    }
    RefreshGrid();
    update();
}

void CCarrierDlg::OpenAtStart(const QString& path)
{
    // Posted: the window is on the screen before the picture is read or an error shown.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QTimer::singleShot(0, this, [this, absolute] {
        if (m_bBusy)
            return;
        OpenCarrierFile(absolute);
        RefreshGrid();
        update();
    });
}

void CCarrierDlg::OpenCarrierFile(const QString& path)
{
    // Read into a carrier of its own: Cancel leaves the open one as it was, and the
    // reading may go on unobserved after it.
    struct Loading
    {
        CCarrier m_carrier;
        CarrierError m_error = CarrierError::None;
        bool m_bLoaded = false;
    };
    const auto loading = std::make_shared<Loading>();
    // The window's settings carry over to the picture that replaces the open one.
    static_cast<void>(loading->m_carrier.SetSealCosts(m_carrier.SealingCosts()));
    static_cast<void>(loading->m_carrier.SetStealthCosts(m_carrier.StealthCosts()));
    static_cast<void>(loading->m_carrier.SetStealthPayloadLimit(m_carrier.StealthPayloadLimit()));
    static_cast<void>(loading->m_carrier.SetStealthJpegPayloadLimit(m_carrier.StealthJpegPayloadLimit()));
    {
        CWaitCursor wait;
        CUnlockProgress progress(this, tr("Open"), tr("Opening %1...").arg(QFileInfo(path).fileName()));
        const CBusy busy(m_bBusy);
        const bool finished = progress.Run(
            [loading, file = LocalPath(path)] {
                loading->m_bLoaded = loading->m_carrier.LoadBitmapFile(file, &loading->m_error);
                // The window shows the picture: a JPEG's pixels are decoded here, off the window's thread.
                if (loading->m_bLoaded) {
                    loading->m_error = loading->m_carrier.EnsurePixels();
                    loading->m_bLoaded = loading->m_error == CarrierError::None;
                }
                // The panel and the wizard show the stealth room; its first count
                // figures the picture's costs, which takes seconds in a large one.
                if (loading->m_bLoaded)
                    static_cast<void>(loading->m_carrier.StealthCapacity());
            },
            CUnlockProgress::CancelMode::Abandon);
        if (!finished)
            return;
    }
    const CarrierError error = loading->m_error;
    if (!loading->m_bLoaded) {
        if (error == CarrierError::UnsupportedFormat)
            Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr(kUnsupportedFormat));
        else
            Prompt::MessageWithDetail(this, QMessageBox::Critical, tr("Error"), tr("Error Open File!"),
                                      OpenErrorDetail(error));
        return;
    }
    m_carrier = std::move(loading->m_carrier);
    m_preview.Invalidate();
    // What Decode said was about the carrier before.
    m_statusBar->SetText(1, QString());
    ShowFileName(path);
}

void CCarrierDlg::OnDecodeOrEncode()
{
    if (!m_carrier.IsLoaded()) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("No Files OPENED to decode!"));
        return;
    }
    // The role follows the carrier, not the label.
    if (!m_carrier.IsModified())
        OnDecode();
    else if (SaveBitmapFile())
        SetNavItemText(1, tr("Decode"));
}

void CCarrierDlg::OnAdd()
{
    if (!m_carrier.IsLoaded()) {
        Prompt::Message(this, QMessageBox::Information, tr("Information"), tr("NO file opened!"));
        return;
    }
    // Step 2 asks the engine whether the item fits, before the password is typed.
    const AddFitCheck fits = [this](const AddWizardResult& item) {
        CWaitCursor wait;
        ItemProtection protection = AddedProtection(item);
        // Step 2 asks about the default protection, which beside unlocked stealth items is stealth.
        if (protection == ItemProtection::Classic && m_carrier.StealthUnlocked())
            protection = ItemProtection::Stealth;
        if (item.m_nType == 0)
            return m_carrier.MessageFits(Utf8(item.m_strSubject), Utf8(item.m_strContent), protection) ? AddFit::Fits
                                                                                                       : AddFit::NoRoom;
        // A file may be read and compressed to tell: off this thread, over the wizard.
        CarrierError error = CarrierError::None;
        bool bFits = false;
        CUnlockProgress progress(QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget()
                                                                              : this,
                                 tr("Add"), tr("Reading %1...").arg(QFileInfo(item.m_strFileName).fileName()));
        const std::string file = LocalPath(item.m_strFileName);
        static_cast<void>(progress.Run([&] { bFits = m_carrier.FileFits(file, &error, protection); },
                                       CUnlockProgress::CancelMode::None));
        if (bFits)
            return AddFit::Fits;
        return error == CarrierError::SourceFileUnreadable ? AddFit::Unreadable : AddFit::NoRoom;
    };
    AddStealthOffer stealth;
    // Beside unlocked stealth items: the room they leave, which is also what step 2 tells. A picture the
    // stealth hide refuses (too flat, say) offers no room at all.
    const CarrierError stealthRefusal = m_carrier.StealthRefusal();
    stealth.capacity = stealthRefusal == CarrierError::None ? m_carrier.StealthFreeBytes() : 0;
    stealth.only = m_carrier.StealthUnlocked();
    stealth.mixed = stealthRefusal == CarrierError::StealthMix;
    stealth.scansNotKept = stealthRefusal == CarrierError::JpegScansNotKept;
    stealth.palette = stealthRefusal == CarrierError::StealthPalette;
    // Step 3 preselects stealth for a JPEG, which it keeps one, when the item fits the stealth room; step 2
    // tells that room and asks about classic room, the larger.
    stealth.jpeg = m_carrier.Jpeg() != nullptr && m_carrier.ItemCount() == 0;
    // Nothing found: stealth items under a password never typed here may be there, and any new item replaces them.
    stealth.unseen = m_carrier.ItemCount() == 0;
    // The item is added on Finish, over the wizard: a refusal leaves the user on step 3 with everything typed.
    const AddCommit commit = [this](const AddWizardResult& item) {
        bool bAdded = false;
        CarrierError error = CarrierError::None;
        {
            // Reading and compressing a file, or deriving a sealed item's key, runs off this thread;
            // Cancel stops the reading, and the carrier stays as it was.
            CWaitCursor wait;
            const ItemProtection protection = AddedProtection(item);
            const QString title = item.m_nType != 0 ? QFileInfo(item.m_strFileName).fileName() : item.m_strSubject;
            CUnlockProgress progress(QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget()
                                                                                  : this,
                                     tr("Add"), tr("Adding %1...").arg(title));
            const CBusy busy(m_bBusy);
            const std::string password = Utf8(item.m_strPassword);
            const std::shared_ptr<CUnlockProgress::Shared>& state = progress.State();
            const auto add = [&] {
                if (item.m_nType == 0) {
                    state->m_bCancelAllowed = false;
                    bAdded = m_carrier.AddMessage(Utf8(item.m_strSubject), Utf8(item.m_strContent), password,
                                                  protection, &error);
                    return;
                }
                CInputFile file;
                error = file.OpenStream(LocalPath(item.m_strFileName));
                if (error != CarrierError::None)
                    return;
                CCancellableSource source(file, state->m_bCancelled, state->m_bCancelAllowed);
                bAdded = m_carrier.AddFile(source, Utf8(title), password, protection, &error);
            };
            static_cast<void>(progress.Run(add, CUnlockProgress::CancelMode::Stop));
        }
        // Cancelled while the file was read: nothing was added.
        if (error == CarrierError::Cancelled)
            return AddOutcome{AddOutcome::Kind::Cancelled, QString()};
        if (!bAdded)
            return AddOutcome{AddOutcome::Kind::Refused, AddErrorText(error)};
        return AddOutcome{AddOutcome::Kind::Added, QString()};
    };
    AddWizardResult result;
    if (!RunAddWizard(this, m_carrier.FreeBytes(), result, fits, stealth, commit))
        return;

    // The count of a Decode before no longer matches the list.
    m_statusBar->SetText(1, tr("Item added"));
    if (result.m_bAutoEncode && SaveBitmapFile()) {
        SetNavItemText(1, tr("Decode"));
        return;
    }
    // Unsaved: make the Encode item move until the user does something in the bar.
    SetNavItemText(1, tr("Encode"));
    m_outBar->SetSelectedItem(1);
    m_outBar->AnimateSelectedItem(200);
}

void CCarrierDlg::OnSaveAs()
{
    if (m_bBusy)
        return;
    if (!m_carrier.IsLoaded()) {
        Prompt::Message(this, QMessageBox::Information, tr("Information"), tr("NO file opened!"));
        return;
    }
    m_outBar->AnimateSelectedItem(-1);
    // The relabelling below concerns the Actions page's item.
    if (m_outBar->GetSelFolder() != 0)
        m_outBar->SetSelFolder(0);
    if (SaveBitmapFile(true))
        SetNavItemText(1, tr("Decode"));
    RefreshGrid();
    update();
}

void CCarrierDlg::OnHelp()
{
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow(this);
    m_helpWindow->ShowContents();
}

} // namespace quillmere
