// The Check page: opened from the Actions folder, it shows the analysis's
// verdict while the window keeps painting; a newer check wins over an older
// one, and a page closed mid-check leaves a worker that ends on its own.
#include "tests/gui/MainWindowTestFixture.h"

#include "analysis/PictureAnalysis.h"
#include "controls/Resources.h"
#include "dialogs/CCheckDlg.h"
#include "tests/gui/support/ModalDriver.h"

#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>

#include <array>
#include <memory>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// Holds each check's worker (by its number on the page) until the test lets it go.
class WorkerGates
{
public:
    WorkerGates()
    {
        CCheckDlg::SetWorkerGate([this](int generation) {
            if (generation >= 1 && generation <= static_cast<int>(m_gates.size()))
                // Bounded, so that a failed test cannot leave a worker waiting for ever.
                (void)m_gates[static_cast<std::size_t>(generation - 1)].tryAcquire(1, 20000);
        });
    }
    ~WorkerGates()
    {
        for (QSemaphore& gate : m_gates)
            gate.release(10);
        CCheckDlg::SetWorkerGate({});
        QTRY_COMPARE(CCheckDlg::RunningChecks(), 0);
    }
    WorkerGates(const WorkerGates&) = delete;
    WorkerGates& operator=(const WorkerGates&) = delete;

    void Open(int generation) { m_gates[static_cast<std::size_t>(generation - 1)].release(); }

private:
    std::array<QSemaphore, 4> m_gates;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget& widget) : m_widget(widget) { m_widget.installEventFilter(this); }
    ~PaintCounter() override { m_widget.removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    [[nodiscard]] int Count() const { return m_nCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Paint)
            ++m_nCount;
        return false;
    }

private:
    QWidget& m_widget;
    int m_nCount = 0;
};

QString Text(QWidget& page, const char* name)
{
    return page.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

QString PhotoPath(const char* name)
{
    return QStringLiteral(QUILLMERE_PHOTOS_DIR "/%1.png").arg(QLatin1String(name));
}

// A carrier of one classic item that fills most of a 96 x 64 picture (6144 pixels, enough to judge).
QString ClassicCarrier(CarrierFiles& files)
{
    return files.WithItems(QStringLiteral("classic.bmp"), {{false, "note", QByteArray(9000, 'x'), "password"}}, 96, 64);
}

} // namespace

class CheckPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    void init() { Prompt::ResetHooks(); }
    void cleanup()
    {
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
    }

    // Check in the Actions folder opens the page; while the worker is held the
    // page says so and the event loop keeps turning; then the verdict is the
    // analysis's own, with the picture and both bit planes shown.
    void checkFromTheActionsFolder_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("classic carrier") << QString() << QStringLiteral("Quillmere items found (certain)");
        QTest::newRow("plain photo") << PhotoPath("rocket") << QStringLiteral("Nothing found by these tests");
    }
    void checkFromTheActionsFolder()
    {
        QFETCH(QString, picture);
        QFETCH(QString, verdict);
        CarrierFiles files;
        if (picture.isEmpty())
            picture = ClassicCarrier(files);
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, picture);
        QVERIFY(dlg.Carrier().IsLoaded());
        QCOMPARE(dlg.OutBar().GetItemText(0, 3), QStringLiteral("Check"));

        PictureAnalysis expected;
        QVERIFY(AnalysePicture(dlg.Carrier(), expected));
        QCOMPARE(CCheckDlg::VerdictText(expected), verdict);

        WorkerGates gates;
        ModalDriver driver(30000);
        driver.On<CCheckDlg>([&](CCheckDlg& page) {
            QVERIFY(page.Checking());
            QCOMPARE(Text(page, "verdictLabel"), QStringLiteral("Checking…"));
            QVERIFY(page.findChild<QProgressBar*>(QStringLiteral("checkProgress"))->isVisible());
            // Timers fire and the main window repaints while the worker is held.
            int ticks = 0;
            QTimer ticker;
            connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
            ticker.start(1);
            PaintCounter paints(dlg);
            dlg.update();
            QTRY_VERIFY(ticks >= 5);
            QTRY_VERIFY(paints.Count() > 0);
            QVERIFY(page.Checking());
            gates.Open(1);
            QTRY_VERIFY_WITH_TIMEOUT(!page.Checking(), 20000);
            QCOMPARE(Text(page, "verdictLabel"), verdict);
            QCOMPARE(Text(page, "verdictNoteLabel"), QString::fromStdString(quillmere::VerdictNote(expected)));
            QVERIFY(!page.findChild<QProgressBar*>(QStringLiteral("checkProgress"))->isVisible());
            for (const char* view : {"pictureView", "lowestPlaneView", "secondPlaneView"})
                QVERIFY2(!page.findChild<QLabel*>(QString::fromLatin1(view))->pixmap().isNull(), view);
            page.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        });
        ClickNavItem(dlg, 3);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(driver.StepsDone(), 1);
    }

    // A picture under 4096 pixels without items: the analysis's "too small to judge".
    void tooSmallPicture()
    {
        CarrierFiles files;
        CCarrier carrier;
        QVERIFY(carrier.LoadBitmapFile(files.Plain(QStringLiteral("small.bmp"), 64, 63).toStdString()));
        CCheckDlg page;
        page.show();
        QVERIFY(page.Check(carrier));
        QTRY_VERIFY(!page.Checking());
        QCOMPARE(Text(page, "verdictLabel"), QStringLiteral("Too small to judge"));
        QCOMPARE(Text(page, "verdictNoteLabel"),
                 QStringLiteral("The blind tests need a picture of at least 4096 pixels; this one has fewer."));
        QVERIFY(!page.Outcome().analysis.blind.judged);
    }

    // An untouched photo: the findings say plainly that no items were found
    // (nothing that reads as damage), and the chart and the HCF figures come
    // with a word on what they measure and which way reads as written.
    void plainPhotoIsExplained()
    {
        CCarrier photo;
        QVERIFY(photo.LoadBitmapFile(PhotoPath("rocket").toStdString()));
        CCheckDlg page;
        page.show();
        QVERIFY(page.Check(photo));
        QTRY_VERIFY_WITH_TIMEOUT(!page.Checking(), 20000);
        const QString findings = Text(page, "findingsLabel");
        QVERIFY2(findings.startsWith(QStringLiteral("Quillmere carrier: no classic or sealed Quillmere items found")),
                 qPrintable(findings));
        QVERIFY2(!findings.contains(QStringLiteral("does not match")), qPrintable(findings));
        const QString chart = Text(page, "chartNoteLabel");
        QVERIFY2(chart.contains(QStringLiteral("the longer a bar, the more the picture looks written")),
                 qPrintable(chart));
        QVERIFY(!Text(page, "hcfLabel").isEmpty());
        const QString hcf = Text(page, "hcfNoteLabel");
        QVERIFY2(hcf.contains(QStringLiteral("falls when noise is added")), qPrintable(hcf));

        // Too small to judge: no chart to explain.
        CarrierFiles files;
        CCarrier small;
        QVERIFY(small.LoadBitmapFile(files.Plain(QStringLiteral("small.bmp"), 64, 63).toStdString()));
        QVERIFY(page.Check(small));
        QTRY_VERIFY(!page.Checking());
        QVERIFY(Text(page, "chartNoteLabel").isEmpty());
        QVERIFY(Text(page, "hcfNoteLabel").isEmpty());
    }

    // Every verdict is a headline: it starts with a capital letter.
    void verdictsAreHeadlines()
    {
        for (const AnalysisVerdict verdict : {AnalysisVerdict::ItemsFound, AnalysisVerdict::DataLikely,
                                              AnalysisVerdict::TooSmall, AnalysisVerdict::NothingFound}) {
            PictureAnalysis analysis;
            analysis.verdict = verdict;
            analysis.blind.estimatedUsedFraction = 0.4;
            const QString text = CCheckDlg::VerdictText(analysis);
            QVERIFY2(!text.isEmpty() && text.at(0).isUpper(), qPrintable(text));
        }
    }

    // The older check finishes last, yet the page keeps the newer one's verdict.
    void newerCheckSupersedesOlder()
    {
        CarrierFiles files;
        CCarrier classic;
        QVERIFY(classic.LoadBitmapFile(ClassicCarrier(files).toStdString()));
        CCarrier photo;
        QVERIFY(photo.LoadBitmapFile(PhotoPath("rocket").toStdString()));
        WorkerGates gates;
        CCheckDlg page;
        page.show();
        int shown = 0;
        connect(&page, &CCheckDlg::Checked, [&shown] { ++shown; });
        QVERIFY(page.Check(classic));
        QVERIFY(page.Check(photo));
        gates.Open(2);
        QTRY_COMPARE(shown, 1);
        QCOMPARE(Text(page, "verdictLabel"), QStringLiteral("Nothing found by these tests"));
        gates.Open(1);
        QTRY_COMPARE(CCheckDlg::RunningChecks(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shown, 1);
        QCOMPARE(Text(page, "verdictLabel"), QStringLiteral("Nothing found by these tests"));
        QVERIFY(!page.Outcome().analysis.findings.carrier);
    }

    // Closing the page while its worker runs: the worker finishes on its own copy, and nothing is shown.
    void closingWhileCheckingIsSafe()
    {
        CCarrier photo;
        QVERIFY(photo.LoadBitmapFile(PhotoPath("rocket").toStdString()));
        WorkerGates gates;
        auto page = std::make_unique<CCheckDlg>();
        page->show();
        QVERIFY(page->Check(photo));
        QCOMPARE(CCheckDlg::RunningChecks(), 1);
        page.reset();
        gates.Open(1);
        QTRY_COMPARE(CCheckDlg::RunningChecks(), 0);
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(CheckPageTest)
#include "CheckPageTest.moc"
