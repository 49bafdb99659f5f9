#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quillmere::test {

// Answers modal dialogs for a test. Steps are queued before the code under test
// calls exec(); every ~10 ms the driver looks at QApplication::activeModalWidget(),
// and when it matches the next step, runs that step's handler on it (fill fields,
// click a button). A modal widget nobody handles within the timeout is rejected,
// so no test can hang in exec(); the test then sees AllHandled() false.
class ModalDriver : public QObject
{
    Q_OBJECT
public:
    explicit ModalDriver(int timeoutMs = 5000);
    ~ModalDriver() override;

    // Next modal widget of type T (QDialog, QWizard, QMessageBox, ...).
    template <class T, class F> ModalDriver& On(F handler)
    {
        return AddStep([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                       [handler](QWidget* w) { handler(*qobject_cast<T*>(w)); },
                       QString::fromLatin1(T::staticMetaObject.className()));
    }
    // Next modal widget with this objectName.
    ModalDriver& OnNamed(const QString& objectName, std::function<void(QWidget&)> handler);

    // True when every step ran and no modal widget had to be rejected.
    bool AllHandled() const;
    // What went wrong, for the test's failure message.
    QString Failure() const { return m_strFailure; }
    int StepsDone() const { return m_nDone; }

private:
    struct Step
    {
        std::function<bool(QWidget*)> match;
        std::function<void(QWidget*)> run;
        QString what;
    };

    ModalDriver& AddStep(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> run, QString what);
    void Poll();
    void Fail(const QString& why, QWidget* active);

    QTimer m_timer;
    QElapsedTimer m_waited;
    int m_nTimeoutMs;
    QList<Step> m_steps;
    int m_nDone = 0;
    int m_nRunning = 0;
    QPointer<QWidget> m_pLastHandled;
    QString m_strFailure;
};

} // namespace quillmere::test
