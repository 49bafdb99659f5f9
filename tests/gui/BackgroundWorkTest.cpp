// Open, Add, save and Delete run their engine work off the window's thread: the window
// keeps turning its event loop, a window-modal progress dialog shows past the
// delay (with Cancel where cancelling changes nothing), and Cancel leaves the
// carrier as it was.
#include "tests/gui/MainWindowTestFixture.h"

#include "app/CUnlockProgress.h"
#include "controls/Resources.h"
#include "tests/gui/support/ModalDriver.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWizard>

#include <atomic>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// Holds the worker at the start of its work until the test lets it go, so
// that what the window does meanwhile is seen for certain.
class WorkGate
{
public:
    // `held`: which run of the worker (counted from 1) waits; the others go at once.
    explicit WorkGate(int held)
    {
        CUnlockProgress::SetWorkHookForTests([this, held] {
            m_workerThread = QThread::currentThread();
            if (++m_nRuns == held)
                m_gate.acquire();
        });
    }
    ~WorkGate() { CUnlockProgress::SetWorkHookForTests({}); }
    WorkGate(const WorkGate&) = delete;
    WorkGate& operator=(const WorkGate&) = delete;

    void Release() { m_gate.release(); }
    QThread* WorkerThread() const { return m_workerThread; }

private:
    QSemaphore m_gate;
    std::atomic<int> m_nRuns{0};
    std::atomic<QThread*> m_workerThread{nullptr};
};

struct ShownProgress
{
    int m_nShown = 0;
    QString m_strTitle;
    QString m_strLabel;
    bool m_bWindowModal = false;
    bool m_bHasCancel = false;
    int m_nTicksBefore = 0;
};

// Records the dialog; `then` runs on it from the event loop.
void WatchProgress(ShownProgress& shown, const int& ticks, std::function<void(QProgressDialog&)> then)
{
    CUnlockProgress::SetShownHookForTests([&shown, &ticks, then](QProgressDialog& progress) {
        ++shown.m_nShown;
        shown.m_strTitle = progress.windowTitle();
        shown.m_strLabel = progress.labelText();
        shown.m_bWindowModal = progress.windowModality() == Qt::WindowModal;
        shown.m_bHasCancel = progress.findChild<QPushButton*>() != nullptr;
        shown.m_nTicksBefore = ticks;
        QTimer::singleShot(0, &progress, [&progress, then] { then(progress); });
    });
}

} // namespace

class BackgroundWorkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    void init()
    {
        Prompt::ResetHooks();
        CUnlockProgress::SetDelayForTests(0);
    }
    void cleanup()
    {
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
        CUnlockProgress::SetDelayForTests(-1);
        CUnlockProgress::SetShownHookForTests({});
    }

    // While the picture is read on a worker, the window's timers keep firing and the
    // progress dialog shows over the window with Cancel; the picture then opens.
    void openRunsOffTheWindowThread()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        const QString path = files.Plain(QStringLiteral("photo.bmp"), 80, 60);
        WorkGate gate(1);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(1);
        ShownProgress shown;
        bool loadedWhileShown = true;
        WatchProgress(shown, ticks, [&](QProgressDialog&) {
            loadedWhileShown = dlg.Carrier().IsLoaded();
            // The event loop turns while the worker is held: the ticker goes on.
            QTRY_VERIFY(ticks > shown.m_nTicksBefore + 3);
            gate.Release();
        });
        OpenThroughCommand(dlg, path);
        ticker.stop();

        QCOMPARE(shown.m_nShown, 1);
        QCOMPARE(shown.m_strTitle, QStringLiteral("Open"));
        QCOMPARE(shown.m_strLabel, QStringLiteral("Opening photo.bmp..."));
        QVERIFY(shown.m_bWindowModal);
        QVERIFY(shown.m_bHasCancel);
        QVERIFY(!loadedWhileShown);
        QVERIFY(gate.WorkerThread() != nullptr && gate.WorkerThread() != QThread::currentThread());
        QVERIFY(dlg.Carrier().IsLoaded());
        QCOMPARE(dlg.Carrier().Width(), 80);
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("photo.bmp"));
        QVERIFY(dlg.findChildren<QProgressDialog*>().isEmpty());
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    // Cancel returns at once and keeps the carrier that was open, items and all; the
    // reading, left to end on its own, changes nothing when it does.
    void cancelledOpenKeepsTheOpenCarrier()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        const QString first = files.WithItems(QStringLiteral("first.bmp"), {{false, "note", "text", "pw"}});
        OpenThroughCommand(dlg, first);
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);

        WorkGate gate(1);
        int ticks = 0;
        ShownProgress shown;
        WatchProgress(shown, ticks, [](QProgressDialog& progress) { progress.findChild<QPushButton*>()->click(); });
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("second.bmp"), 90, 70));
        QCOMPARE(shown.m_nShown, 1);
        gate.Release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        QCOMPARE(dlg.Carrier().Width(), 64);
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("first.bmp"));
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        QVERIFY(dlg.findChildren<QProgressDialog*>().isEmpty());
    }

    // A save shows its progress without Cancel: it is never stopped halfway.
    void saveShowsProgressWithoutCancel()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("pic.bmp")));
        QVERIFY(dlg.Carrier().AddMessage("subject", "text", "pw"));
        WorkGate gate(1);
        int ticks = 0;
        ShownProgress shown;
        WatchProgress(shown, ticks, [&](QProgressDialog&) { gate.Release(); });
        const QString target = files.Path(QStringLiteral("saved.png"));
        Prompt::QueueFileAnswer(target);
        ClickNavItem(dlg, 1);

        QCOMPARE(shown.m_nShown, 1);
        QCOMPARE(shown.m_strTitle, QStringLiteral("Save Bitmap File"));
        QCOMPARE(shown.m_strLabel, QStringLiteral("Saving saved.png..."));
        QVERIFY(shown.m_bWindowModal);
        QVERIFY(!shown.m_bHasCancel);
        QVERIFY(!dlg.Carrier().IsModified());
        CCarrier reloaded;
        QVERIFY(reloaded.LoadBitmapFile(target.toStdString()));
        QCOMPARE(reloaded.Format(), CarrierFormat::Png);
        QCOMPARE(reloaded.ItemCount(), 1u);
    }

    // Delete, which for a stealth item derives a key, runs on a worker with its progress, never cancelled.
    void deleteRunsOffTheWindowThread()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "only", "x", "password"}}));
        DecodeWith(dlg, QStringLiteral("password"));
        WorkGate gate(1);
        int ticks = 0;
        ShownProgress shown;
        bool removedWhileShown = true;
        WatchProgress(shown, ticks, [&](QProgressDialog&) {
            removedWhileShown = dlg.Carrier().ItemCount() == 0;
            gate.Release();
        });
        ClickRow(dlg.Grid(), 1);
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        QTest::keyClick(&dlg.Grid(), Qt::Key_Delete);

        QCOMPARE(shown.m_nShown, 1);
        QCOMPARE(shown.m_strTitle, QStringLiteral("Delete"));
        QCOMPARE(shown.m_strLabel, QStringLiteral("Deleting only..."));
        QVERIFY(shown.m_bWindowModal);
        QVERIFY(!shown.m_bHasCancel);
        QVERIFY(!removedWhileShown);
        QVERIFY(gate.WorkerThread() != nullptr && gate.WorkerThread() != QThread::currentThread());
        QCOMPARE(dlg.Carrier().ItemCount(), 0u);
        QCOMPARE(StatusText(dlg), QStringLiteral("Item deleted"));
        QCOMPARE(ShownTexts(), QStringList({"Do you really want to delete this information?"}));
    }

    // Cancel while a file is read for Add: nothing is hidden and the carrier stays unchanged.
    void cancelledAddHidesNothing()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("pic.bmp"), 96, 64));
        const QString source = files.Path(QStringLiteral("notes.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(200, 'n')) == 200);
        }
        // Run 1 is the wizard's fit check, run 2 the add itself.
        WorkGate gate(2);
        int ticks = 0;
        ShownProgress shown;
        WatchProgress(shown, ticks, [&](QProgressDialog& progress) {
            if (progress.windowTitle() == QStringLiteral("Add") && shown.m_strLabel.startsWith("Adding")) {
                progress.findChild<QPushButton*>()->click();
                gate.Release();
            }
        });
        bool stayed = false;
        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) {
            w.findChild<QRadioButton*>(QStringLiteral("diskFileRadio"))->setChecked(true);
            w.next();
            w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(source);
            w.next();
            w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("key"));
            w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("key"));
            w.button(QWizard::FinishButton)->click();
            // Back on step 3 with everything typed; the user may try again or leave.
            stayed = w.isVisible() && w.currentId() == 2;
            w.reject();
        });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));

        QVERIFY(stayed);
        QCOMPARE(shown.m_strLabel, QStringLiteral("Adding notes.txt..."));
        QVERIFY(shown.m_bHasCancel);
        QCOMPARE(dlg.Carrier().ItemCount(), 0u);
        QVERIFY(!dlg.Carrier().IsModified());
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }
};

QTEST_MAIN(BackgroundWorkTest)
#include "BackgroundWorkTest.moc"
