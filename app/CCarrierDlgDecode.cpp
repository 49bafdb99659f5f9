// Decode: unlocking the items of a password, and what the status bar says about it.
#include "app/CCarrierDlg.h"

#include "app/CUnlockProgress.h"
#include "app/CWaitCursor.h"
#include "carrier/items/ItemLimits.h"
#include "controls/CStatusBarCtrl.h"
#include "dialogs/CPasswordDlg.h"

#include <QStringList>

namespace quillmere {

namespace {

struct LockedReason
{
    std::uint32_t UnlockReport::*m_pCount;
    const char* m_szWhy;
};

// Why sealed items stayed locked, in the report's order; an item under another password is not among them.
const LockedReason kLockedReasons[] = {
    {&UnlockReport::m_nOutOfMemory, QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "not enough memory")},
    {&UnlockReport::m_nTooCostly, QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "more work than this version allows")},
    {&UnlockReport::m_nUnsupported, QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "sealed by a newer version")},
    {&UnlockReport::m_nDamaged, QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "damaged")},
    {&UnlockReport::m_nNotTried, QT_TRANSLATE_NOOP("quillmere::CCarrierDlg", "not tried")},
};

} // namespace

QString CCarrierDlg::DecodeOutcomeText(const UnlockReport& report, CarrierError error, std::size_t passwordBytes)
{
    const std::uint32_t unlocked = report.m_nUnlocked;
    QStringList parts;
    if (unlocked == 0 && passwordBytes > MAX_PASSWORD_BYTES)
        // Typed as it was meant, a classic item's longer password was cut short when the item was hidden.
        parts << tr("No items for this password; classic items take at most %1 characters").arg(MAX_PASSWORD_BYTES);
    else
        parts << (unlocked == 0   ? tr("No items for this password")
                  : unlocked == 1 ? tr("1 item unlocked")
                                  : tr("%1 items unlocked").arg(unlocked));
    for (const LockedReason& reason : kLockedReasons) {
        const std::uint32_t count = report.*reason.m_pCount;
        if (count == 1)
            parts << tr("1 sealed item left locked: %1").arg(tr(reason.m_szWhy));
        else if (count > 1)
            parts << tr("%1 sealed items left locked: %2").arg(count).arg(tr(reason.m_szWhy));
    }
    // The password opens a stealth payload that does not hold together: never other content, but say so.
    if (report.m_nStealthDamaged > 0)
        parts << tr("the stealth items for this password are damaged");
    // Memory ran out where no item was counted for it: say so all the same.
    if (error == CarrierError::OutOfMemory && report.m_nOutOfMemory == 0)
        parts << tr("not enough memory to try every item");
    //: Joins the parts of Decode's outcome in the status bar.
    const QString separator = tr("; ");
    return parts.join(separator);
}

void CCarrierDlg::OnDecode()
{
    CPasswordDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::string password = dlg.m_strPassword.toUtf8().toStdString();
    UnlockReport report;
    CarrierError error = CarrierError::None;
    {
        // The unlock runs on a worker thread; this one keeps the window painted and,
        // after about half a second, shows a progress dialog with Cancel.
        CWaitCursor wait;
        CUnlockProgress progress(this);
        UnlockOptions options;
        options.m_progress = progress.ProgressCallback();
        const CBusy busy(m_bBusy);
        // Should memory run out, the items that did unlock are listed and counted all the same.
        static_cast<void>(
            progress.Run([&] { static_cast<void>(m_carrier.UnlockItems(password, options, report, &error)); },
                         CUnlockProgress::CancelMode::Stop));
    }
    // Cancelled: nothing changed; an earlier outcome would read as this one's.
    if (error == CarrierError::Cancelled) {
        m_statusBar->SetText(1, tr("Decode cancelled"));
        return;
    }
    // No message box, whatever the outcome; the status bar says it quietly.
    m_statusBar->SetText(1, DecodeOutcomeText(report, error, password.size()));
}

} // namespace quillmere
