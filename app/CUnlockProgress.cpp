#include "app/CUnlockProgress.h"

#include <QApplication>
#include <QProgressDialog>

namespace quillmere {

namespace {

constexpr int kDelayMs = 500;
int g_delayForTests = -1;
std::function<void(QProgressDialog&)> g_shownHook;

} // namespace

CUnlockProgress::CUnlockProgress(QWidget* parent) : m_pParent(parent)
{
    m_timer.start();
}

CUnlockProgress::~CUnlockProgress()
{
    delete m_pDialog.data();
}

int CUnlockProgress::DelayMs()
{
    return g_delayForTests >= 0 ? g_delayForTests : kDelayMs;
}

void CUnlockProgress::SetDelayForTests(int ms)
{
    g_delayForTests = ms;
}

void CUnlockProgress::SetShownHookForTests(std::function<void(QProgressDialog&)> hook)
{
    g_shownHook = std::move(hook);
}

bool CUnlockProgress::Continue(std::size_t done, std::size_t total)
{
    if (!m_bShown && m_timer.elapsed() >= DelayMs()) {
        m_bShown = true;
        auto* dialog =
            new QProgressDialog(tr("Unlocking sealed items..."), tr("Cancel"), 0, static_cast<int>(total), m_pParent);
        dialog->setObjectName(QStringLiteral("unlockProgress"));
        dialog->setWindowTitle(tr("Decode"));
        // The window behind stays painted but takes no commands while this runs.
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        QObject::connect(dialog, &QProgressDialog::canceled, [this] { m_bCancelled = true; });
        m_pDialog = dialog;
        dialog->show();
        if (g_shownHook)
            g_shownHook(*dialog);
    }
    if (!m_pDialog || m_bCancelled) {
        // Paint, but let no click start another command in the middle of this one
        // (nor after Cancel, while the derivations already running end).
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    m_pDialog->setMaximum(static_cast<int>(total));
    m_pDialog->setValue(static_cast<int>(done));
    QCoreApplication::processEvents();
    return !m_bCancelled;
}

} // namespace quillmere
