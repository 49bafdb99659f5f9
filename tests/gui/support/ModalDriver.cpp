#include "tests/gui/support/ModalDriver.h"

#include <QApplication>
#include <QDialog>

namespace quillmere::test {

ModalDriver::ModalDriver(int timeoutMs) : m_nTimeoutMs(timeoutMs)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    m_timer.start();
    m_waited.start();
}

ModalDriver::~ModalDriver()
{
    m_timer.stop();
}

ModalDriver& ModalDriver::OnNamed(const QString& objectName, std::function<void(QWidget&)> handler)
{
    return AddStep([objectName](QWidget* w) { return w->objectName() == objectName; },
                   [handler](QWidget* w) { handler(*w); }, objectName);
}

ModalDriver& ModalDriver::AddStep(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> run, QString what)
{
    if (m_steps.size() == m_nDone)
        m_waited.restart();
    m_steps.append(Step{std::move(match), std::move(run), std::move(what)});
    return *this;
}

bool ModalDriver::AllHandled() const
{
    return m_strFailure.isEmpty() && m_nDone == m_steps.size();
}

void ModalDriver::Fail(const QString& why, QWidget* active)
{
    if (m_strFailure.isEmpty())
        m_strFailure = why;
    // Drop the remaining steps: the dialogs they expected will not come in order.
    while (m_steps.size() > m_nDone)
        m_steps.removeLast();
    if (auto* dialog = qobject_cast<QDialog*>(active))
        dialog->reject();
    else if (active)
        active->close();
    m_waited.restart();
}

void ModalDriver::Poll()
{
    QWidget* active = QApplication::activeModalWidget();
    if (!active) {
        if (m_nRunning == 0)
            m_waited.restart();
        return;
    }
    // While a handler is still inside the widget it was given, that widget is not
    // offered again; a new dialog it opened is.
    const bool busyWithThis = m_nRunning > 0 && active == m_pLastHandled;
    if (m_nDone < m_steps.size() && !busyWithThis && m_steps[m_nDone].match(active)) {
        const Step step = m_steps[m_nDone];
        ++m_nDone;
        m_pLastHandled = active;
        m_waited.restart();
        // Run from a posted call, so this poller keeps ticking while the handler
        // sits in a nested exec() of its own.
        QPointer<QWidget> target(active);
        QTimer::singleShot(0, this, [this, step, target]() {
            if (!target)
                return;
            ++m_nRunning;
            step.run(target.data());
            --m_nRunning;
        });
        return;
    }
    if (m_waited.elapsed() < m_nTimeoutMs)
        return;
    const QString name =
        QString::fromLatin1(active->metaObject()->className()) + QLatin1Char('/') + active->objectName();
    if (m_nDone < m_steps.size())
        Fail(QStringLiteral("expected %1, found %2 open").arg(m_steps[m_nDone].what, name), active);
    else
        Fail(QStringLiteral("unexpected modal %1 left open").arg(name), active);
}

} // namespace quillmere::test
