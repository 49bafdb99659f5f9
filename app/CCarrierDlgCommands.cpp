// The commands of the navigation bar and the save step.
#include "app/CCarrierDlg.h"

#include "app/CHelpWindow.h"
#include "app/CWaitCursor.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CStatusBarCtrl.h"
#include "dialogs/AddWizard.h"
#include "dialogs/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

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

// Shown when the picture is in a format that cannot hold hidden items.
const char* const kUnsupportedFormat =
    QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "Error Open File!\n\nHidden items need a lossless BMP or PNG "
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

bool CCarrierDlg::SaveBitmapFile()
{
    // Both formats, the one the carrier came from chosen; the name decides (".png": PNG, else BMP).
    const QStringList filters = {tr("Bitmap File (*.bmp)"), tr("PNG Picture (*.png)")};
    const QString path =
        Prompt::SaveFileAs(this, tr("Save Bitmap File"), filters, m_carrier.Format() == CarrierFormat::Png ? 1 : 0);
    if (path.isEmpty())
        return false;
    const CarrierFormat format = CarrierFormatForPath(LocalPath(path));
    // A BMP has no place for transparency: dropped only when the user says so.
    if (format == CarrierFormat::Bmp && m_carrier.HasAlpha() &&
        Prompt::Message(this, QMessageBox::Warning, tr("Confirm"), tr(kTransparencyQuestion),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // Saving would lose the other program's work: only when the user says so.
    if (m_carrier.ChangedOnDisk(LocalPath(path)) &&
        Prompt::Message(this, QMessageBox::Warning, tr("Confirm"), tr(kChangedOnDiskQuestion),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    bool bSaved = false;
    {
        CWaitCursor wait;
        bSaved = m_carrier.SaveBitmapFile(LocalPath(path), format);
    }
    if (!bSaved) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), tr("Error Saving File!"));
        return false;
    }
    // The saved file is the one open from now on; what the status bar said was about before.
    ShowFileName(path);
    m_statusBar->SetText(1, tr("Saved as %1 (%2)")
                                .arg(QFileInfo(path).fileName(),
                                     format == CarrierFormat::Png ? QStringLiteral("PNG") : QStringLiteral("BMP")));
    return true;
}

void CCarrierDlg::ShowFileName(const QString& path)
{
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

void CCarrierDlg::OpenCarrierFile(const QString& path)
{
    bool bLoaded = false;
    CarrierError error = CarrierError::None;
    {
        CWaitCursor wait;
        bLoaded = m_carrier.LoadBitmapFile(LocalPath(path), &error);
    }
    if (!bLoaded) {
        Prompt::Message(this, QMessageBox::Critical, tr("Error"),
                        error == CarrierError::UnsupportedFormat ? tr(kUnsupportedFormat) : tr("Error Open File!"));
        return;
    }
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
        CarrierError error = CarrierError::None;
        if (m_carrier.FileFits(LocalPath(item.m_strFileName), &error, protection))
            return AddFit::Fits;
        return error == CarrierError::SourceFileUnreadable ? AddFit::Unreadable : AddFit::NoRoom;
    };
    AddStealthOffer stealth;
    stealth.capacity = m_carrier.StealthCapacity();
    stealth.only = m_carrier.StealthUnlocked();
    stealth.mixed = m_carrier.ItemCount() > 0 && !stealth.only;
    AddWizardResult result;
    if (!RunAddWizard(this, m_carrier.FreeBytes(), result, fits, stealth))
        return;

    bool bAdded = false;
    CarrierError error = CarrierError::None;
    {
        // A sealed item derives its key first: a fraction of a second under the busy cursor.
        CWaitCursor wait;
        const ItemProtection protection = AddedProtection(result);
        if (result.m_nType != 0)
            bAdded = m_carrier.AddFile(LocalPath(result.m_strFileName), Utf8(result.m_strPassword), protection, &error);
        else
            bAdded = m_carrier.AddMessage(Utf8(result.m_strSubject), Utf8(result.m_strContent),
                                          Utf8(result.m_strPassword), protection, &error);
    }
    if (!bAdded) {
        // A file that vanished or became unreadable after the wizard checked it is not a space problem.
        Prompt::Message(this, QMessageBox::Critical, tr("Error"), AddErrorText(error));
        return;
    }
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

void CCarrierDlg::OnHelp()
{
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow(this);
    m_helpWindow->ShowContents();
}

} // namespace quillmere
