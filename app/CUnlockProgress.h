#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <cstddef>
#include <functional>

class QProgressDialog;
class QWidget;

namespace quillmere {

// How Decode shows an unlock that takes a while: the engine derives the keys
// of sealed items on worker threads and calls this on the window's thread in
// between. Until DelayMs() has passed only the window's painting goes on
// (user input waits); then a modal progress dialog with Cancel shows, and
// everything is handled. Cancel makes the unlock stop and keep nothing.
class CUnlockProgress
{
    Q_DECLARE_TR_FUNCTIONS(quillmere::CUnlockProgress)

public:
    explicit CUnlockProgress(QWidget* parent);
    ~CUnlockProgress();
    CUnlockProgress(const CUnlockProgress&) = delete;
    CUnlockProgress& operator=(const CUnlockProgress&) = delete;

    // The engine's progress callback: false once the user cancelled.
    [[nodiscard]] bool Continue(std::size_t done, std::size_t total);
    [[nodiscard]] bool WasShown() const { return m_bShown; }

    // How long an unlock runs before the dialog shows (about half a second).
    static int DelayMs();
    // Test hooks: another delay (negative: back to the usual), and a call when the dialog shows.
    static void SetDelayForTests(int ms);
    static void SetShownHookForTests(std::function<void(QProgressDialog&)> hook);

private:
    QWidget* m_pParent;
    QElapsedTimer m_timer;
    QPointer<QProgressDialog> m_pDialog;
    bool m_bShown = false;
    bool m_bCancelled = false;
};

} // namespace quillmere
