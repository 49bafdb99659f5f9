// Not a test: times the desktop program's open, add, save and decode on a
// large picture against the command-line tool doing the same, and measures
// the longest time the window's thread went without turning its event loop
// during each. Usage: quillmere_gui_timing WORKDIR QUILLMERE_CLI [SIDE [--open-only]]
// (--open-only: only the open, as for a 7000 x 7000 picture, whose other steps take long).
#include "app/CCarrierDlg.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWizard>

#include <algorithm>
#include <cstdio>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// The same password goes into the password file the command-line tool reads and is typed into the
// wizard and the password dialog, so both sides encrypt and decrypt alike.
const QString kPassword = QStringLiteral("timing-pw");

// The longest time between two turns of the window thread's event loop.
class GapMonitor
{
public:
    // A precise 1 ms timer ticks on the window thread, and each tick records how long it has been
    // since the previous one. If a step blocks the thread for 300 ms, the next tick sees a gap of
    // about 300e6 ns. Ticks only come while the event loop turns, so they measure exactly the
    // stalls.
    GapMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_nMaxGap = std::max(m_nMaxGap, m_clock.nsecsElapsed() - m_nLast);
            m_nLast = m_clock.nsecsElapsed();
        });
        m_clock.start();
        m_timer.start();
    }
    // Call this just before a timed step, so stalls during setup or the previous step are not
    // counted.
    void Reset()
    {
        m_nLast = m_clock.nsecsElapsed();
        m_nMaxGap = 0;
    }
    // This also counts the gap still open since the last tick, so a stall lasting until the
    // measurement ends is not lost. Nanoseconds divided by 1e6 give milliseconds.
    double MaxGapMs() const { return std::max(m_nMaxGap, m_clock.nsecsElapsed() - m_nLast) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nLast = 0;
    qint64 m_nMaxGap = 0;
};

// A photograph-like picture: smooth shapes with sensor noise.
void MakePicture(const QString& path, int side)
{
    // Red rises along x, green along y, and blue along the diagonal. Each channel gets the same
    // noise n in [-4, 4]. The fixed seed makes the picture identical for a given side in every
    // run.
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int n = static_cast<int>(rng.bounded(9)) - 4;
            // Clamping keeps noisy edge pixels in range. For example, x = 0 with n = -4 gives -4,
            // which becomes 0.
            const int r = std::clamp((x * 255 / side + n), 0, 255);
            const int g = std::clamp((y * 255 / side + n), 0, 255);
            const int b = std::clamp(((x + y) * 127 / side + n), 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
}

// 10 MB that compress somewhat, as documents do.
void MakeBigFile(const QString& path)
{
    // The file is 10,000,000 bytes. About one byte in four (bounded(4) == 0) is fully random and
    // the rest are one of 16 letters from 'a', so the data compresses only partly. The fixed seed
    // 7 makes it repeatable.
    QByteArray bytes(10 * 1000 * 1000, '\0');
    QRandomGenerator rng(7);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(rng.bounded(4) == 0 ? rng.bounded(256) : 'a' + rng.bounded(16));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Returns the wall time in ms, including process start-up. A run that takes more than 600000 ms
// (ten minutes) or exits nonzero aborts the program with the tool's stderr.
double RunCli(const QString& cli, const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(cli, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(cli), qPrintable(arguments.join(' ')),
               process.readAllStandardError().constData());
    return clock.nsecsElapsed() / 1e6;
}

// Clicks the centre of item index in the window's navigation bar, then processes events so that
// work posted by the click runs before returning. As main uses them, 0 opens, 2 adds, and 1 saves,
// or decodes after a reopen.
void ClickNav(CCarrierDlg& dlg, int index)
{
    CGfxOutBarCtrl& bar = dlg.OutBar();
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetItemRect(index).center());
    QCoreApplication::processEvents();
}

// The times start at 1e300 so the first std::min takes the measured value. The gap starts at 0
// because rounds keep its maximum.
struct Step
{
    const char* m_szName;
    double m_gui = 1e300;
    double m_cli = 1e300;
    double m_gap = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitResources();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WORKDIR QUILLMERE_CLI [SIDE [--open-only]]\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString cli = QString::fromLocal8Bit(argv[2]);
    // The default side is 4000. A side that is not a number gives atoi's 0.
    const int side = argc > 3 ? std::atoi(argv[3]) : 4000;
    const bool openOnly = argc > 4 && qstrcmp(argv[4], "--open-only") == 0;
    const QString picture = dir.filePath(QStringLiteral("photo.png"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    const QString passwordFile = dir.filePath(QStringLiteral("password"));
    MakePicture(picture, side);
    if (!openOnly)
        MakeBigFile(big);
    {
        // The password is written with a trailing newline, as a line of text.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(kPassword.toUtf8() + '\n') < 0)
            qFatal("cannot write the password file");
    }

    Step open{"open"}, add{"add 10 MB"}, save{"save PNG"}, saveAs{"save as PNG"}, decode{"decode"};
    // The command-line tool's best time per command; its steps are differences of these.
    double info = 1e300, hide = 1e300, infoHidden = 1e300, convert = 1e300, list = 1e300;
    // Each step keeps its best (minimum) time over the rounds and its worst (maximum) gap.
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        // info: open; hide: open + add + save; on the carrier hide wrote, convert: open + save
        // (unchanged, as Save As) and list: open + decode.
        const QString hidden = dir.filePath(QStringLiteral("cli-hidden.png"));
        const QString converted = dir.filePath(QStringLiteral("cli-converted.png"));
        // info on the plain picture only opens it, so its time stands for the tool's open.
        info = std::min(info, RunCli(cli, {QStringLiteral("info"), picture}));
        open.m_cli = info;
        if (openOnly) {
            // In open-only mode each round times one GUI open and then closes the window. It skips
            // the tool's other commands and the large file.
            CCarrierDlg dlg;
            dlg.show();
            GapMonitor gaps;
            QTest::qWait(50);
            gaps.Reset();
            QElapsedTimer clock;
            clock.start();
            Prompt::QueueFileAnswer(picture);
            ClickNav(dlg, 0);
            // The first paint of the picture belongs to the open.
            dlg.repaint();
            open.m_gui = std::min(open.m_gui, clock.nsecsElapsed() / 1e6);
            open.m_gap = std::max(open.m_gap, gaps.MaxGapMs());
            if (!dlg.Carrier().IsLoaded())
                qFatal("the picture did not open");
            // Closing through the QDialog reference ends the window with result 0 before the next
            // round builds a new one.
            QDialog& base = dlg;
            base.done(0);
            // This skips the add, save, decode and save-as steps for this round.
            continue;
        }
        hide = std::min(hide,
                        RunCli(cli, {QStringLiteral("hide"), picture, QStringLiteral("-o"), hidden,
                                     QStringLiteral("--file"), big, QStringLiteral("--password-file"), passwordFile}));
        infoHidden = std::min(infoHidden, RunCli(cli, {QStringLiteral("info"), hidden}));
        convert = std::min(convert, RunCli(cli, {QStringLiteral("convert"), hidden, QStringLiteral("-o"), converted}));
        list = std::min(list,
                        RunCli(cli, {QStringLiteral("list"), hidden, QStringLiteral("--password-file"), passwordFile}));
        open.m_cli = info;
        // Subtracting the open of the hidden carrier leaves only the save. For example, convert
        // 900 ms and infoHidden 300 ms give 600 ms.
        saveAs.m_cli = convert - infoHidden;
        // Saving after an add also stores the count and digest; the tool's convert does not.
        save.m_cli = convert - infoHidden;
        // Hide minus open minus save leaves the add. For example, hide 2000, info 300 and a save
        // of 600 give 1100 ms.
        add.m_cli = hide - info - (convert - infoHidden);
        // List minus the open of the same carrier leaves the decode.
        decode.m_cli = list - infoHidden;

        CCarrierDlg dlg;
        dlg.show();
        // Shortcuts reach the active window only.
        if (!QTest::qWaitForWindowActive(&dlg))
            qFatal("the window did not become active");
        GapMonitor gaps;
        QElapsedTimer clock;
        // Waiting 50 ms lets pending events settle before the gap monitor is reset and the clock
        // starts. Each step then keeps its best time and worst gap.
        const auto timed = [&](Step& step, const std::function<void()>& run) {
            QTest::qWait(50);
            gaps.Reset();
            clock.start();
            run();
            step.m_gui = std::min(step.m_gui, clock.nsecsElapsed() / 1e6);
            step.m_gap = std::max(step.m_gap, gaps.MaxGapMs());
        };
        timed(open, [&] {
            Prompt::QueueFileAnswer(picture);
            ClickNav(dlg, 0);
        });
        if (!dlg.Carrier().IsLoaded())
            qFatal("the picture did not open");
        {
            // The wizard is answered at once; what it shows before is not the engine's time.
            ModalDriver driver(600000);
            // The ten-minute timeout keeps the driver from rejecting the wizard while the add
            // runs. The handler picks a disk file, enters its path and the password twice, then
            // finishes.
            driver.On<QWizard>([&](QWizard& w) {
                w.findChild<QRadioButton*>(QStringLiteral("diskFileRadio"))->setChecked(true);
                w.next();
                w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(big);
                w.next();
                w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(kPassword);
                w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(kPassword);
                w.button(QWizard::FinishButton)->click();
            });
            // The timed add includes the wizard being answered through the driver's posted
            // handler.
            timed(add, [&] { ClickNav(dlg, 2); });
            // Exactly one item must be stored, and the driver must have run its step without
            // rejecting any modal widget.
            if (!driver.AllHandled() || dlg.Carrier().ItemCount() != 1)
                qFatal("the file was not added: %s", qPrintable(driver.Failure()));
        }
        const QString saved = dir.filePath(QStringLiteral("gui-saved.png"));
        timed(save, [&] {
            Prompt::QueueFileAnswer(saved);
            ClickNav(dlg, 1);
        });
        // A carrier still marked modified means the save did not finish.
        if (dlg.Carrier().IsModified())
            qFatal("the carrier was not saved");
        // The saved file is reopened untimed, so the decode that follows works on what the GUI
        // wrote.
        Prompt::QueueFileAnswer(saved);
        ClickNav(dlg, 0);
        {
            ModalDriver driver(600000);
            // The handler types the password and presses OK, letting the decode unlock the item.
            driver.On<CPasswordDlg>([&](CPasswordDlg& d) {
                d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(kPassword);
                d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
            });
            timed(decode, [&] { ClickNav(dlg, 1); });
            // Item 0 is the only item, as checked after the add.
            if (!dlg.Carrier().Item(0).m_bUnlocked)
                qFatal("decode did not unlock the item");
        }
        const QString guiConverted = dir.filePath(QStringLiteral("gui-converted.png"));
        // Save As is started by emitting the shortcut's activated signal directly, which needs no
        // key event. If the shortcut is absent, nothing is saved.
        timed(saveAs, [&] {
            Prompt::QueueFileAnswer(guiConverted);
            // As the shortcut does (no key needs the focus here).
            if (auto* shortcut = dlg.findChild<QShortcut*>(QStringLiteral("saveAsShortcut")))
                emit shortcut->activated();
        });
        // A build without Save As leaves the answer queued: that step is then not measured.
        if (Prompt::PendingAnswers() != 0 || !QFile::exists(guiConverted)) {
            // Clearing the unused queued answer keeps it from answering a later prompt. A GUI time
            // of 0 then shows a ratio of 0.
            Prompt::ResetHooks();
            saveAs.m_gui = 0;
        }
        QDialog& base = dlg;
        base.done(0);
    }
    std::printf("%dx%d picture, best of %d; a step of the command-line tool is a difference of its commands' best "
                "times\n",
                side, side, rounds);
    std::printf("%-10s %10s %10s %8s %16s\n", "step", "GUI ms", "CLI ms", "GUI/CLI", "longest gap ms");
    // Every step prints its best GUI and CLI times, their ratio and the longest gap. In open-only
    // mode only the open is printed.
    for (const Step* step : {&open, &add, &save, &saveAs, &decode}) {
        if (openOnly && step != &open)
            continue;
        std::printf("%-10s %10.0f %10.0f %8.2f %16.0f\n", step->m_szName, step->m_gui, step->m_cli,
                    step->m_gui / step->m_cli, step->m_gap);
    }
    return 0;
}
