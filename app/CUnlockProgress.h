#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace quillmere {

// How the window shows engine work that takes a while (opening, adding,
// saving, unlocking): the work runs on a worker thread while this thread keeps
// the windows painted. Until DelayMs() has passed user input waits; then a
// window-modal progress dialog shows, with Cancel where cancelling changes
// nothing, and everything is handled.
class CUnlockProgress
{
    Q_DECLARE_TR_FUNCTIONS(quillmere::CUnlockProgress)

public:
    // What Cancel does: nothing to cancel (no button); raise the flag the work
    // checks and wait for it to end; or return at once, leaving the work to end
    // unobserved (it must then own everything it touches).
    enum class CancelMode
    {
        None,
        Stop,
        Abandon
    };

    // What the worker and the window share; it outlives an abandoned wait.
    struct Shared
    {
        std::atomic<std::size_t> m_nDone{0};
        std::atomic<std::size_t> m_nTotal{0};
        std::atomic<bool> m_bCancelled{false};
        // Cleared by the work once Cancel would no longer change anything.
        std::atomic<bool> m_bCancelAllowed{true};
        std::atomic<bool> m_bFinished{false};
    };

    // Decode's texts.
    explicit CUnlockProgress(QWidget* parent);
    CUnlockProgress(QWidget* parent, const QString& title, const QString& label);
    ~CUnlockProgress();
    CUnlockProgress(const CUnlockProgress&) = delete;
    CUnlockProgress& operator=(const CUnlockProgress&) = delete;

    // Runs `work` on a worker thread and returns when it has ended, or at
    // once after Cancel in Abandon mode. False when the user cancelled.
    [[nodiscard]] bool Run(std::function<void()> work, CancelMode mode);

    // The engine's progress callback, for the work: false once the user cancelled.
    [[nodiscard]] std::function<bool(std::size_t, std::size_t)> ProgressCallback() const;
    [[nodiscard]] const std::shared_ptr<Shared>& State() const { return m_pShared; }
    [[nodiscard]] bool WasShown() const { return m_bShown; }

    // How long work runs before the dialog shows (about half a second).
    static int DelayMs();
    // Test hooks: another delay (negative: back to the usual), and a call when the dialog shows.
    static void SetDelayForTests(int ms);
    static void SetShownHookForTests(std::function<void(QProgressDialog&)> hook);
    // Test hook: called on the worker thread before each piece of work.
    static void SetWorkHookForTests(std::function<void()> hook);

private:
    void ShowDialog(CancelMode mode);

    QWidget* m_pParent;
    QString m_strTitle;
    QString m_strLabel;
    QElapsedTimer m_timer;
    QPointer<QProgressDialog> m_pDialog;
    std::shared_ptr<Shared> m_pShared = std::make_shared<Shared>();
    bool m_bShown = false;
};

} // namespace quillmere
