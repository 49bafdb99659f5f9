// What the window says when a picture does not open, and what its progress
// windows show: the reason beneath "Error Open File!", the command-line
// tool's own; Decode's label for every kind of item; Cancel only where it can
// act; a title the window manager can show whole.
#include "tests/gui/MainWindowTestFixture.h"

#include "app/CUnlockProgress.h"
#include "app/OpenErrorText.h"
#include "controls/Resources.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>

#include <functional>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// Runs `progress` over work that waits until `look` has looked at the shown
// dialog from the window's event loop.
void RunShown(CUnlockProgress& progress, CUnlockProgress::CancelMode mode,
              const std::function<void(QProgressDialog&)>& look, int* shown)
{
    QSemaphore gate;
    CUnlockProgress::SetShownHookForTests([&](QProgressDialog& dialog) {
        ++*shown;
        QTimer::singleShot(0, &dialog, [&dialog, &gate, &look] {
            look(dialog);
            gate.release(10);
        });
    });
    // Bounded, so that a failed look cannot leave the worker waiting for ever.
    static_cast<void>(progress.Run([&gate] { static_cast<void>(gate.tryAcquire(1, 20000)); }, mode));
    CUnlockProgress::SetShownHookForTests({});
}

} // namespace

class ReasonsAndProgressTest : public QObject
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

    // The box keeps its text and gives the reason as its detail.
    void openErrorGivesTheReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("12 x 12 PNG") << QStringLiteral("tiny.png")
                                     << QStringLiteral("picture smaller than 16 x 16 pixels");
        QTest::newRow("missing file") << QStringLiteral("missing.bmp") << QStringLiteral("the file cannot be opened");
    }
    void openErrorGivesTheReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        CarrierFiles files;
        const QString path = files.Path(name);
        if (name.endsWith(QStringLiteral(".png"))) {
            QImage tiny(12, 12, QImage::Format_RGB32);
            tiny.fill(Qt::darkCyan);
            QVERIFY(tiny.save(path, "PNG"));
        }
        CCarrierDlg dlg;
        dlg.show();
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        OpenThroughCommand(dlg, path);
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Error Open File!"));
        QCOMPARE(shown[0].detail, reason);
        QVERIFY(!dlg.Carrier().IsLoaded());
    }

    // Every reason the window gives is the command-line tool's, word for word.
    void openReasonsAreTheEnginesOwn()
    {
        int listed = 0;
        for (int e = 0; e <= static_cast<int>(CarrierError::StealthNeedsPng); ++e) {
            const auto error = static_cast<CarrierError>(e);
            const char* source = OpenErrorSource(error);
            if (*source == '\0')
                continue;
            ++listed;
            QCOMPARE(QString::fromUtf8(source), QString::fromUtf8(CarrierErrorText(error)));
            QCOMPARE(OpenErrorDetail(error), QString::fromUtf8(CarrierErrorText(error)));
        }
        QVERIFY(listed > 0);
        QCOMPARE(OpenErrorDetail(CarrierError::TooSmall), QStringLiteral("picture smaller than 16 x 16 pixels"));
    }

    // Decode unlocks classic, sealed and stealth items alike: its label names none of them.
    void decodeLabelFitsEveryItem()
    {
        QWidget parent;
        parent.show();
        CUnlockProgress progress(&parent);
        int shown = 0;
        QString label;
        RunShown(
            progress, CUnlockProgress::CancelMode::Stop,
            [&label](QProgressDialog& dialog) { label = dialog.labelText(); }, &shown);
        QCOMPARE(shown, 1);
        QCOMPARE(label, QStringLiteral("Unlocking items..."));
    }

    // Cancel shows while it can act and goes once the work says it no longer can.
    void cancelShowsOnlyWhereItActs()
    {
        QWidget parent;
        parent.show();
        for (const bool allowedAtFirst : {true, false}) {
            CUnlockProgress progress(&parent, QStringLiteral("Add"), QStringLiteral("Adding notes.txt..."));
            progress.State()->m_bCancelAllowed = allowedAtFirst;
            int shown = 0;
            bool visibleAtFirst = !allowedAtFirst;
            bool visibleLater = true;
            RunShown(
                progress, CUnlockProgress::CancelMode::Stop,
                [&](QProgressDialog& dialog) {
                    auto* cancel = dialog.findChild<QPushButton*>();
                    QVERIFY(cancel != nullptr);
                    visibleAtFirst = cancel->isVisible();
                    QVERIFY(cancel->isEnabled());
                    progress.State()->m_bCancelAllowed = false;
                    QTRY_VERIFY(!cancel->isVisible());
                    visibleLater = cancel->isVisible();
                },
                &shown);
            QCOMPARE(shown, 1);
            QCOMPARE(visibleAtFirst, allowedAtFirst);
            QVERIFY(!visibleLater);
        }
    }

    // A short label must not cut the title: the window is as wide as the caption needs.
    void titleFitsTheWindow()
    {
        QWidget parent;
        parent.show();
        CUnlockProgress progress(&parent, QStringLiteral("Save Bitmap File"), QStringLiteral("Saving a.png..."));
        int shown = 0;
        int width = 0;
        int needed = 0;
        RunShown(
            progress, CUnlockProgress::CancelMode::None,
            [&](QProgressDialog& dialog) {
                width = dialog.width();
                needed = Prompt::CaptionWidth(dialog.font(), dialog.windowTitle());
            },
            &shown);
        QCOMPARE(shown, 1);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }
};

QTEST_MAIN(ReasonsAndProgressTest)
#include "ReasonsAndProgressTest.moc"
