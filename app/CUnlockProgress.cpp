#include "app/CUnlockProgress.h"

#include "dialogs/Prompt.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

namespace quillmere {

namespace {

constexpr int kDelayMs = 500;
// How often the waiting thread looks at the work: short enough not to be noticed.
constexpr int kPollMs = 10;
int g_delayForTests = -1;
std::function<void(QProgressDialog&)> g_shownHook;
std::function<void()> g_workHook;

// Cancel shows only while it can act, and stays off once pressed.
void ShowCancel(QProgressDialog& dialog, const CUnlockProgress::Shared& shared)
{
    if (QPushButton* cancel = dialog.findChild<QPushButton*>()) {
        cancel->setVisible(shared.m_bCancelAllowed);
        cancel->setEnabled(!shared.m_bCancelled);
    }
}

int ProgressValue(std::size_t value)
{
    return value > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

} // namespace

CUnlockProgress::CUnlockProgress(QWidget* parent) : CUnlockProgress(parent, tr("Decode"), tr("Unlocking items...")) {}

CUnlockProgress::CUnlockProgress(QWidget* parent, const QString& title, const QString& label)
    : m_pParent(parent), m_strTitle(title), m_strLabel(label)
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

void CUnlockProgress::SetWorkHookForTests(std::function<void()> hook)
{
    g_workHook = std::move(hook);
}

std::function<bool(std::size_t, std::size_t)> CUnlockProgress::ProgressCallback() const
{
    // Called on the worker: it only records, the window thread shows.
    return [shared = m_pShared](std::size_t done, std::size_t total) {
        shared->m_nTotal = total;
        shared->m_nDone = done;
        return !shared->m_bCancelled;
    };
}

void CUnlockProgress::ShowDialog(CancelMode mode)
{
    m_bShown = true;
    auto* dialog =
        new QProgressDialog(m_strLabel, mode == CancelMode::None ? QString() : tr("Cancel"), 0, 0, m_pParent);
    dialog->setObjectName(QStringLiteral("unlockProgress"));
    dialog->setWindowTitle(m_strTitle);
    // The window behind stays painted but takes no commands while this runs.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    if (mode == CancelMode::None) {
        // A save is not stopped halfway: no button, and Escape does nothing.
        dialog->setCancelButton(nullptr);
    }
    // Wide enough that the window manager shows the whole title.
    dialog->setMinimumWidth(qMax(dialog->sizeHint().width(), Prompt::CaptionWidth(dialog->font(), m_strTitle)));
    ShowCancel(*dialog, *m_pShared);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [shared = m_pShared, mode] {
        if (mode != CancelMode::None && shared->m_bCancelAllowed)
            shared->m_bCancelled = true;
    });
    m_pDialog = dialog;
    dialog->show();
    if (g_shownHook)
        g_shownHook(*dialog);
}

bool CUnlockProgress::Run(std::function<void()> work, CancelMode mode)
{
    QThreadPool::globalInstance()->start([shared = m_pShared, work = std::move(work), hook = g_workHook] {
        if (hook)
            hook();
        work();
        shared->m_bFinished = true;
    });

    // Until the delay only painting goes on: no click may start another command meanwhile.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    const auto ended = [this, mode] {
        return m_pShared->m_bFinished || (mode == CancelMode::Abandon && m_pShared->m_bCancelled);
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended() || (!m_pDialog && m_timer.elapsed() >= DelayMs()))
            loop.quit();
        if (!m_pDialog)
            return;
        const std::size_t total = m_pShared->m_nTotal;
        if (total > 0) {
            m_pDialog->setMaximum(ProgressValue(total));
            m_pDialog->setValue(ProgressValue(m_pShared->m_nDone));
        }
        ShowCancel(*m_pDialog, *m_pShared);
    });
    poll.start();
    if (!ended() && m_timer.elapsed() < DelayMs())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!ended()) {
        ShowDialog(mode);
        // After Cancel in Stop mode the dialog stays, its button off, until the work has stopped.
        loop.exec(QEventLoop::AllEvents);
    }
    poll.stop();
    delete m_pDialog.data();
    return !m_pShared->m_bCancelled;
}

} // namespace quillmere
