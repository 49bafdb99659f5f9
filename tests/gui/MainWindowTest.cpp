// The main window: start-up, pages, the commands of the navigation bar, closing.
#include "tests/gui/MainWindowTestFixture.h"

#include "app/CCarrierApp.h"
#include "app/CHelpWindow.h"
#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/AddWizard.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/DialogUnits.h"
#include "tests/common/UnlockCount.h"
#include "tests/gui/support/ModalDriver.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBrowser>
#include <QWizard>

#include <functional>
#include <memory>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// The exact text of the unsaved-changes question. Both the open tests and the close tests compare
// against it, so a change to the wording must be made in one place.
const QString kModified = QStringLiteral("File is MODIFIED!\n\nDo you want to save it?");

// Drives the wizard through a message item; the driver rejects it if the steps fail.
void AddMessageThroughWizard(QWizard& w, const QString& subject, const QString& content, bool autoEncode)
{
    // Choosing the message kind on step 1 makes step 2 show the subject and content fields that
    // the next lines fill.
    w.findChild<QRadioButton*>(QStringLiteral("instantMessageRadio"))->setChecked(true);
    w.next();
    w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(subject);
    w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->setPlainText(content);
    w.next();
    // A two-letter password is enough here because the item is classic; the stealth tests show
    // that a stealth item needs at least 8 characters.
    w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("pw"));
    w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("pw"));
    // This box decides whether Finish is followed by a save dialog. Callers queue a file answer
    // only when they set it, or the pending-answer check in cleanup fails.
    w.findChild<QCheckBox*>(QStringLiteral("autoEncodeCheck"))->setChecked(autoEncode);
    // Clicking Finish, rather than closing the wizard directly, runs the same path a user takes:
    // the page is validated and the item is added.
    w.button(QWizard::FinishButton)->click();
}

// A loaded carrier with an unsaved item, item 1 relabelled as after an Add.
void MakeModified(CCarrierDlg& dlg, CarrierFiles& files)
{
    // Opening through the command, rather than loading the carrier directly, fills the file labels
    // and the preview as a user's Open would.
    OpenThroughCommand(dlg, files.Plain(QStringLiteral("first.bmp")));
    // Adding on the carrier directly bypasses the wizard, so neither the grid nor the bar label
    // changes. The next two lines do those by hand.
    QVERIFY(dlg.Carrier().AddMessage("unsaved", "text", "pw"));
    // Puts item 1 in the Encode state the window gives it after an Add, so tests can watch when
    // and why it goes back to Decode.
    dlg.OutBar().SetItemText(1, QStringLiteral("Encode"));
    dlg.RefreshGrid();
    QVERIFY(dlg.Carrier().IsModified());
}

} // namespace

// Each slot builds its own window. init and cleanup reset the Prompt hooks, so answers queued in
// one test never reach the prompts of another.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    void init() { Prompt::ResetHooks(); }
    void cleanup()
    {
        // Every queued answer must have been used. An expected prompt that never appeared leaves
        // an answer pending and fails the test here.
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
    }

    // Checks the window as it first appears: a fixed size, the Actions folder selected, an empty
    // panel, a header-only grid and a three-part status bar.
    void startsOnActionsWithEmptyPanelAndGrid()
    {
        CCarrierDlg dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Quillmere"));
        // The expected size is computed from dialog units of the dialog font, so it follows the
        // platform's font metrics rather than fixed pixels.
        const DialogUnits du(DialogUnits::DialogFont());
        QCOMPARE(dlg.size(), QSize(du.X(351), du.Y(260)));
        // Equal minimum and maximum sizes mean the window cannot be resized. The next line checks
        // that it offers no maximise button either.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));

        CGfxOutBarCtrl& bar = dlg.OutBar();
        QCOMPARE(bar.GetSelFolder(), 0);
        QCOMPARE(bar.geometry(), QRect(QPoint(2, 2), QPoint(119, 399)));
        // Two folders: 0 holds the actions Open, Decode and Add, and 1 holds Help. Later tests
        // click them by these indices.
        QCOMPARE(bar.GetFolderCount(), 2);
        const QStringList actions = {bar.GetItemText(0, 0), bar.GetItemText(0, 1), bar.GetItemText(0, 2)};
        QCOMPARE(actions, QStringList({"Open", "Decode", "Add"}));
        QCOMPARE(bar.GetItemText(1, 0), QStringLiteral("Help"));
        QVERIFY(!bar.IsJiggling());

        for (const char* name : {"fileName", "fileStatus", "freeSpace"})
            QVERIFY2(Label(dlg, name)->text().isEmpty(), name);
        CMSFlexGrid& grid = dlg.Grid();
        // Two rows: the header and one blank data row. That is why the title list on the next line
        // but two holds one empty string rather than none.
        QCOMPARE(grid.GetRows(), 2L);
        // GetTextArray indexes cells row by row, so indices 0 to 2 are the three header cells.
        QCOMPARE(QStringList({grid.GetTextArray(0), grid.GetTextArray(1), grid.GetTextArray(2)}),
                 QStringList({"Title", "Date", "Class"}));
        QCOMPARE(GridTitles(dlg), QStringList({QString()}));
        QVERIFY(dlg.RowToItem().empty());
        QCOMPARE(dlg.LastPreviewRect(), QRect());

        auto* status = dlg.findChild<CStatusBarCtrl*>();
        QVERIFY(status);
        QCOMPARE(status->GetParts(), 3);
        // The status parts start at fixed pixel offsets of 180 and 455. The first part carries the
        // notice text checked next.
        QCOMPARE(status->GetRect(1).left(), 180);
        QCOMPARE(status->GetRect(2).left(), 455);
        QCOMPARE(status->GetText(0), QString::fromLatin1(CCarrierDlg::STATUS_NOTICE));
        // The status bar sits flush on the window's bottom edge.
        QCOMPARE(status->geometry().bottom(), dlg.height() - 1);
    }

    // Switching folders shows only that folder's controls, and it must leave the grid and the
    // free-space label exactly as they were.
    void foldersSwitchPagesWithoutRefreshingTheGrid()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        for (const QString& name : CCarrierDlg::ActionsPageControls())
            QVERIFY2(dlg.findChild<QWidget*>(name)->isVisible(), qPrintable(name));
        for (const QString& name : CCarrierDlg::HelpPageControls())
            QVERIFY2(!dlg.findChild<QWidget*>(name)->isVisible(), qPrintable(name));

        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"),
                                                {{false, "one", "first", "pw"}, {false, "two", "second", "pw"}}));
        // Read after the open so that the comparison at the end proves coming back to Actions did
        // not recompute the label.
        const QString freeSpace = Label(dlg, "freeSpace")->text();
        QVERIFY(freeSpace != QStringLiteral("100%"));
        // Unlock behind the grid's back: only a refresh would list the items.
        QCOMPARE(test::UnlockCount(dlg.Carrier(), "pw"), 2u);

        // Folder 1 is Help: every Actions control must be hidden and every Help control shown.
        ClickNavFolder(dlg, 1);
        QCOMPARE(dlg.OutBar().GetSelFolder(), 1);
        for (const QString& name : CCarrierDlg::ActionsPageControls())
            QVERIFY2(!dlg.findChild<QWidget*>(name)->isVisible(), qPrintable(name));
        for (const QString& name : CCarrierDlg::HelpPageControls())
            QVERIFY2(dlg.findChild<QWidget*>(name)->isVisible(), qPrintable(name));

        ClickNavFolder(dlg, 0);
        QCOMPARE(dlg.OutBar().GetSelFolder(), 0);
        QVERIFY(dlg.Grid().isVisible());
        // Still one empty title: the two items unlocked behind the grid's back stay unlisted, so
        // the folder switch did not refresh the grid.
        QCOMPARE(GridTitles(dlg), QStringList({QString()}));
        QCOMPARE(Label(dlg, "freeSpace")->text(), freeSpace);
    }

    // The preview takes from the picture only the pixels the frame shows, the right way round: a large
    // picture costs the window's thread no more than a small one.
    void previewSamplesOnlyWhatTheFrameShows()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        const QColor quadrants[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        // A 1600 x 1200 picture in four 800 x 600 quadrants. For q the x offset is q % 2 * 800 and
        // the y offset is q / 2 * 600. That gives q=0 red at the top left, 1 green at the top
        // right, 2 blue at the bottom left and 3 white at the bottom right.
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int q = 0; q < 4; ++q)
            QPainter(&image).fillRect(q % 2 * 800, q / 2 * 600, 800, 600, quadrants[q]);
        const QString path = files.Path(QStringLiteral("large.bmp"));
        QVERIFY(image.save(path, "BMP"));
        OpenThroughCommand(dlg, path);

        const QImage shot = dlg.grab().toImage();
        const QRect painted = dlg.LastPreviewRect();
        QVERIFY(!painted.isEmpty());
        // The preview image has the size of the painted rectangle, not 1600 x 1200. The window
        // keeps only as many pixels as the frame shows.
        QCOMPARE(dlg.PreviewImage().size(), painted.size());
        // Sampling 4 pixels inside the edges keeps each point within one quadrant, away from
        // borders where scaling may blend neighbouring colours.
        const QRect inside = painted.adjusted(4, 4, -4, -4);
        const QPoint corners[] = {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()};
        // The corners follow the same order as the quadrants, so a preview that is mirrored or
        // upside down fails on the first wrong colour.
        for (int q = 0; q < 4; ++q)
            QCOMPARE(shot.pixelColor(corners[q]), quadrants[q]);
    }

    void previewIsPaintedOnlyOnTheActionsPage()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        // 100 x 50 in the frame: the picture fills the frame's width and is centred vertically.
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("magenta.bmp"), 100, 50, QColor(255, 0, 255)));
        const QRect frame = dlg.findChild<QWidget*>(QStringLiteral("previewFrame"))->geometry();
        const QPoint inside = frame.center();

        QImage shot = dlg.grab().toImage();
        const QRect painted = dlg.LastPreviewRect();
        QCOMPARE(painted.left(), frame.left());
        QCOMPARE(painted.width(), frame.width());
        // The picture is centred vertically: the top and bottom margins may differ by at most one
        // pixel, for when the leftover height is odd and cannot split evenly.
        QVERIFY(qAbs(painted.top() - frame.top() - (frame.bottom() - painted.bottom())) <= 1);
        QCOMPARE(shot.pixelColor(inside), QColor(255, 0, 255));

        ClickNavFolder(dlg, 1);
        shot = dlg.grab().toImage();
        // On the Help page the frame's centre no longer shows magenta, because the preview is not
        // painted there.
        QVERIFY(shot.pixelColor(inside) != QColor(255, 0, 255));

        ClickNavFolder(dlg, 0);
        shot = dlg.grab().toImage();
        // Back on Actions the preview is painted again without reopening the file.
        QCOMPARE(shot.pixelColor(inside), QColor(255, 0, 255));
    }

    void openLoadsOrReportsTheFailure()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        // A file with a picture's extension but text inside, so the extension alone must not make
        // the open succeed.
        const QString notBmp = files.Path(QStringLiteral("notes.bmp"));
        QFile file(notBmp);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        file.close();

        // The Ok is queued before the command because the hooks answer the error box at once
        // instead of waiting on a modal dialog.
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        OpenThroughCommand(dlg, notBmp);
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Error Open File!"));
        QCOMPARE(shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
        // A failed first open leaves no carrier loaded and the file name label blank.
        QVERIFY(!dlg.Carrier().IsLoaded());
        QVERIFY(Label(dlg, "fileName")->text().isEmpty());

        OpenThroughCommand(dlg, files.Plain(QStringLiteral("pic.bmp"), 64, 48));
        QVERIFY(ShownTexts().isEmpty());
        QVERIFY(dlg.Carrier().IsLoaded());
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("pic.bmp"));
        // The status label shows width and height as "W X H". A blank picture with nothing hidden
        // shows 100% free on the next line.
        QCOMPARE(Label(dlg, "fileStatus")->text(), QStringLiteral("64 X 48"));
        QCOMPARE(Label(dlg, "freeSpace")->text(), QStringLiteral("100%"));

        // A failed load keeps the carrier and the panel it had.
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        OpenThroughCommand(dlg, notBmp);
        QCOMPARE(ShownTexts(), QStringList({"Error Open File!"}));
        QVERIFY(dlg.Carrier().IsLoaded());
        // Still 64 pixels wide: the failed second open did not replace or clear the picture loaded
        // before it.
        QCOMPARE(dlg.Carrier().Width(), 64);
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("pic.bmp"));
    }

    void openAsksAboutUnsavedChanges_data()
    {
        // Answers to the save question are queued in order. The file answers feed the save dialog
        // first and then the open dialog, as each appears.
        QTest::addColumn<QList<int>>("answers"); // message answers, in order
        QTest::addColumn<QStringList>("fileAnswers");
        QTest::addColumn<bool>("stillModified");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("savedCopy");

        // Cancel stops everything before any file dialog, so no file answer is queued and the
        // label stays Encode.
        QTest::newRow("cancel") << QList<int>{QMessageBox::Cancel} << QStringList() << true << "Encode"
                                << "first.bmp" << false;
        // No relabels item 1 Decode even though the open dialog is cancelled and the carrier keeps
        // its changes.
        QTest::newRow("no, then cancel the file dialog")
            << QList<int>{QMessageBox::No} << QStringList({""}) << true << "Decode"
            << "first.bmp" << false;
        QTest::newRow("no, then open") << QList<int>{QMessageBox::No} << QStringList({"second.bmp"}) << false
                                       << "Decode"
                                       << "second.bmp" << false;
        // Yes uses two file answers: saved.bmp for the save, then second.bmp for the open. The
        // saved copy must exist and hold the one item.
        QTest::newRow("yes, then save and open")
            << QList<int>{QMessageBox::Yes} << QStringList({"saved.bmp", "second.bmp"}) << false << "Decode"
            << "second.bmp" << true;
        // Yes followed by a cancelled save stops before the open dialog, so one file answer is
        // enough and the label stays Encode.
        QTest::newRow("yes, then cancel the save")
            << QList<int>{QMessageBox::Yes} << QStringList({""}) << true << "Encode"
            << "first.bmp" << false;
    }
    void openAsksAboutUnsavedChanges()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, fileAnswers);
        QFETCH(bool, stillModified);
        QFETCH(QString, label);
        QFETCH(QString, fileName);
        QFETCH(bool, savedCopy);

        CarrierFiles files;
        // second.bmp is created in advance so the rows that open it have a real picture to load.
        files.Plain(QStringLiteral("second.bmp"));
        CCarrierDlg dlg;
        dlg.show();
        MakeModified(dlg, files);
        // Drops the prompts recorded during setup, so the count below covers only what the Open
        // command shows.
        Prompt::TakeShownMessages();

        for (int answer : answers)
            Prompt::QueueMessageAnswer(QMessageBox::StandardButton(answer));
        for (const QString& name : fileAnswers)
            Prompt::QueueFileAnswer(name.isEmpty() ? QString() : files.Path(name));
        ClickNavItem(dlg, 0);

        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        // Exactly one message: the save question. File dialogs are answered from their own queue
        // and are not recorded here.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, kModified);
        QCOMPARE(shown[0].caption, QStringLiteral("Save File"));
        QCOMPARE(shown[0].icon, QMessageBox::Information);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(dlg.Carrier().IsModified(), stillModified);
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), label);
        QCOMPARE(Label(dlg, "fileName")->text(), fileName);
        QCOMPARE(QFile::exists(files.Path(QStringLiteral("saved.bmp"))), savedCopy);
        if (savedCopy) {
            // Reloading the saved copy from disk proves the unsaved message was actually written
            // into it.
            CCarrier reopened;
            QVERIFY(reopened.LoadBitmapFile(files.Path(QStringLiteral("saved.bmp")).toStdString()));
            QCOMPARE(reopened.ItemCount(), 1u);
        }
    }

    // Item 1 encodes or decodes according to whether the carrier has changes, whatever its label
    // says.
    void itemOneRoleFollowsTheCarrierNotItsLabel()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        MakeModified(dlg, files);
        // "No" and a cancelled file dialog: the label says Decode, the carrier still has changes.
        Prompt::QueueMessageAnswer(QMessageBox::No);
        Prompt::QueueFileAnswer(QString());
        ClickNavItem(dlg, 0);
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Decode"));

        // The label reads Decode, but the carrier still has changes, so item 1 encodes: it asks
        // for a save path and writes the picture.
        Prompt::QueueFileAnswer(files.Path(QStringLiteral("encoded.bmp")));
        ClickNavItem(dlg, 1);
        QVERIFY(QFile::exists(files.Path(QStringLiteral("encoded.bmp"))));
        QVERIFY(!dlg.Carrier().IsModified());
        // After the save the carrier is clean and the label is Decode, so label and role agree
        // again.
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Decode"));

        // Labelled Encode on a clean carrier, the item decodes: it asks for a password.
        dlg.OutBar().SetItemText(1, QStringLiteral("Encode"));
        // The driver takes the password dialog that the decode opens. Rejecting it ends the decode
        // without any message prompt.
        ModalDriver driver;
        driver.On<CPasswordDlg>([](CPasswordDlg& d) { d.reject(); });
        ClickNavItem(dlg, 1);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(Prompt::PendingAnswers(), 0);
    }

    void failedSaveIsReportedAndKeepsTheChanges()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        MakeModified(dlg, files);
        // A path inside a folder that does not exist, so writing the picture fails.
        Prompt::QueueFileAnswer(files.Path(QStringLiteral("no-such-folder/out.bmp")));
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        ClickNavItem(dlg, 1);
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Error Saving File!"));
        // The detail field carries the reason below the main error text.
        QCOMPARE(shown[0].detail, QStringLiteral("writing the file failed"));
        QCOMPARE(shown[0].caption, QStringLiteral("Error"));
        // The changes and the Encode label are kept, so the user can retry the save.
        QVERIFY(dlg.Carrier().IsModified());
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Encode"));
    }

    void commandsWithoutAPictureExplainThemselves_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        // The item indices are 1 for Decode, 2 for Add and 3 for the check command. Decode reports
        // a Critical error, while the other two only inform.
        QTest::newRow("decode") << 1 << "No Files OPENED to decode!"
                                << "Error" << int(QMessageBox::Critical);
        QTest::newRow("add") << 2 << "NO file opened!"
                             << "Information" << int(QMessageBox::Information);
        QTest::newRow("check") << 3 << "NO file opened!"
                               << "Information" << int(QMessageBox::Information);
    }
    void commandsWithoutAPictureExplainThemselves()
    {
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        CCarrierDlg dlg;
        dlg.show();
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        ClickNavItem(dlg, item);
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, text);
        QCOMPARE(shown[0].caption, caption);
        QCOMPARE(int(shown[0].icon), icon);
        // Every such prompt offers a single Ok button.
        QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void addListsTheItemAndJigglesEncode_data()
    {
        QTest::addColumn<bool>("autoEncode");
        QTest::addColumn<QString>("saveAs"); // empty: the save is cancelled
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("jiggling");
        // The jiggle on Encode stops only when the automatic encode actually saved. A cancelled
        // save keeps the item unsaved and the prompt to encode in place.
        QTest::newRow("no automatic encode") << false << QString() << "Encode" << true;
        QTest::newRow("automatic encode, save cancelled") << true << QString() << "Encode" << true;
        QTest::newRow("automatic encode, saved") << true << "auto.bmp"
                                                 << "Decode" << false;
    }
    void addListsTheItemAndJigglesEncode()
    {
        QFETCH(bool, autoEncode);
        QFETCH(QString, saveAs);
        QFETCH(QString, label);
        QFETCH(bool, jiggling);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("pic.bmp")));
        // The save dialog opens only with automatic encoding, so a file answer is queued only
        // then. An empty saveAs queues a cancelled dialog.
        if (autoEncode)
            Prompt::QueueFileAnswer(saveAs.isEmpty() ? QString() : files.Path(saveAs));

        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) { AddMessageThroughWizard(w, "greeting", "hello there", autoEncode); });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));

        QCOMPARE(GridTitles(dlg), QStringList({"greeting"}));
        // With three columns, cell 5 is row 1, column 2: the Class column of the first item.
        QCOMPARE(dlg.Grid().GetTextArray(5), QStringLiteral("Message"));
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), label);
        QCOMPARE(dlg.OutBar().IsJiggling(), jiggling);
        if (jiggling) {
            // The jiggle runs every 200 ms on item 1, the Encode command, which is also selected.
            QCOMPARE(dlg.OutBar().JiggleInterval(), 200);
            QCOMPARE(dlg.OutBar().GetSelectedItem(), 1);
        }
        // The carrier is modified exactly when no file was saved.
        QCOMPARE(dlg.Carrier().IsModified(), saveAs.isEmpty());
        QVERIFY(Label(dlg, "freeSpace")->text() != QStringLiteral("100%"));

        // The next click in the bar stops the jiggle, whatever it runs.
        Prompt::QueueMessageAnswer(QMessageBox::Cancel);
        if (!dlg.Carrier().IsModified())
            Prompt::QueueFileAnswer(QString());
        ClickNavItem(dlg, 0);
        QVERIFY(!dlg.OutBar().IsJiggling());
        // Clears the Cancel queued for the clean case, which no prompt used, so cleanup's
        // pending-answer check still passes.
        Prompt::ResetHooks();
    }

    void addFileThroughTheWizardHidesItsBytes()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("pic.bmp"), 96, 64));
        // 40 bytes: 37 of text including the newline, then the raw bytes 1, 2 and 255. The
        // comparison at the end therefore covers bytes that are not text.
        const QByteArray bytes("route: north gate, then the old mill\n\x01\x02\xff", 40);
        const QString source = files.Path(QStringLiteral("route.txt"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }

        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) {
            w.findChild<QRadioButton*>(QStringLiteral("diskFileRadio"))->setChecked(true);
            w.next();
            w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(source);
            w.next();
            w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("key"));
            w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("key"));
            w.button(QWizard::FinishButton)->click();
        });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));

        QCOMPARE(GridTitles(dlg), QStringList({"route.txt"}));
        QCOMPARE(dlg.Grid().GetTextArray(5), QStringLiteral("File"));
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Encode"));
        QVERIFY(dlg.OutBar().IsJiggling());
        QCOMPARE(dlg.OutBar().GetSelectedItem(), 1);
        QVERIFY(dlg.Carrier().IsModified());
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);
        // Masking keeps only the kind bits of the flags, so other flag bits do not affect the
        // comparison.
        QCOMPARE(dlg.Carrier().Item(0).m_nFlags & ITEM_KIND_MASK, ITEM_KIND_FILE);
        std::vector<std::uint8_t> content;
        // Reads the stored content back out of the carrier, to compare it byte for byte with the
        // source file.
        QVERIFY(dlg.Carrier().ReadItemContent(0, content));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(content.data()), int(content.size())), bytes);
    }

    void addThatDoesNotFitIsRefusedOnStep2_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("side");        // the carrier is side x side pixels
        QTest::addColumn<QByteArray>("item"); // message text or file bytes
        QTest::addColumn<bool>("fits");
        // Random text does not compress: far more than a 16 x 16 picture's 172 free bytes.
        QByteArray noise;
        for (int i = 0; i < 600; ++i)
            noise += char('!' + (i * 7919 + i / 3) % 90);
        // 900 KiB from a linear congruential generator. Only the top byte of each state is used,
        // since the low bits of such a generator cycle quickly.
        QByteArray random(900 * 1024, '\0');
        std::uint32_t state = 12345;
        for (char& c : random) {
            state = state * 1103515245u + 12345u;
            c = char(state >> 24);
        }
        QTest::newRow("message") << false << 16 << noise << false;
        // 900 KiB for a 46 KB picture, as a first-time user tried it.
        QTest::newRow("file") << true << 124 << random << false;
        // Larger than the free space, but it compresses to a fraction of it.
        QTest::newRow("compressible file") << true << 124 << QByteArray(200 * 1024, 'a') << true;
    }
    void addThatDoesNotFitIsRefusedOnStep2()
    {
        QFETCH(bool, file);
        QFETCH(int, side);
        QFETCH(QByteArray, item);
        QFETCH(bool, fits);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("small.bmp"), side, side));
        const QString source = files.Path(QStringLiteral("item.bin"));
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(item) == item.size());
        out.close();

        // Stays -1 unless the wizard handler runs, so a wizard that never opened cannot pass as
        // either step.
        int stepAfterNext = -1;
        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) {
            w.findChild<QRadioButton*>(file ? QStringLiteral("diskFileRadio") : QStringLiteral("instantMessageRadio"))
                ->setChecked(true);
            w.next();
            if (file) {
                w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(source);
            } else {
                w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(QStringLiteral("big"));
                w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->setPlainText(QString::fromLatin1(item));
            }
            // The Ok is queued only when a refusal is expected. An unused answer would fail
            // cleanup.
            if (!fits)
                Prompt::QueueMessageAnswer(QMessageBox::Ok);
            w.button(QWizard::NextButton)->click();
            // A refused step 2 leaves the wizard on page 1; an item that fits moves it on to page
            // 2.
            stepAfterNext = w.currentId();
            // Whatever was typed is still there.
            if (file)
                QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->text(), source);
            else
                QCOMPARE(w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->toPlainText().size(),
                         item.size());
            w.reject();
        });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(stepAfterNext, fits ? 2 : 1);
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        if (fits) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Not enough carrier free space!"));
            QCOMPARE(shown[0].caption, QStringLiteral("Error"));
            QCOMPARE(shown[0].icon, QMessageBox::Critical);
        }
        // Every row rejects the wizard, even the one that fits, so nothing is added and the label
        // stays Decode.
        QCOMPARE(dlg.Carrier().ItemCount(), 0u);
        QVERIFY(!dlg.Carrier().IsModified());
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Decode"));
    }

    void helpOpensAtItsContentsAndGoesWithTheWindow()
    {
        // A QPointer becomes null when its object is destroyed. The check after the scope proves
        // the help window went with the main window.
        QPointer<CHelpWindow> help;
        {
            CCarrierDlg dlg;
            dlg.show();
            ClickNavFolder(dlg, 1);
            ClickNavItem(dlg, 0);
            help = dlg.HelpWindow();
            QVERIFY(help);
            QVERIFY(help->isVisible());
            // The help opens at its fixed source, and the following lines check that it shows the
            // contents section.
            QCOMPARE(help->Browser()->source(), QUrl(QString::fromLatin1(CHelpWindow::HELP_SOURCE)));
            const QString text = help->Browser()->toPlainText();
            QVERIFY(text.contains(QStringLiteral("Contents")));
            QVERIFY(text.contains(QStringLiteral("ECB")));
            QVERIFY(text.contains(QStringLiteral("checksum, not a signature")));
            // Nothing else changes.
            QCOMPARE(dlg.OutBar().GetSelFolder(), 1);
            QVERIFY(Prompt::TakeShownMessages().isEmpty());
        }
        QVERIFY(help.isNull());
    }

    void enterAndEscapeDoNotCloseTheWindow()
    {
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The keys go both to the window and to the grid, since a dialog would normally close on
        // Escape, or accept on Return or Enter.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&dlg, key);
            QTest::keyClick(&dlg.Grid(), key);
        }
        QVERIFY(dlg.isVisible());
        // The result is still 0: neither accept nor reject ran.
        QCOMPARE(dlg.result(), 0);
    }

    void closingAsksOnlyAboutUnsavedChanges_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs"); // queued only after Yes
        QTest::addColumn<bool>("closes");
        // A clean carrier is closed without a question. Its answer of 0 is never queued.
        QTest::newRow("clean: asks nothing") << false << 0 << QString() << true;
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << QString() << false;
        QTest::newRow("no") << true << int(QMessageBox::No) << QString() << true;
        QTest::newRow("yes, saved") << true << int(QMessageBox::Yes) << "closing.bmp" << true;
        QTest::newRow("yes, save cancelled") << true << int(QMessageBox::Yes) << QString() << false;
    }
    void closingAsksOnlyAboutUnsavedChanges()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, closes);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        if (modified) {
            MakeModified(dlg, files);
            Prompt::QueueMessageAnswer(QMessageBox::StandardButton(answer));
            // Only Yes leads to a save dialog, so only then is a file answer queued. An empty
            // saveAs queues a cancelled dialog.
            if (answer == QMessageBox::Yes)
                Prompt::QueueFileAnswer(saveAs.isEmpty() ? QString() : files.Path(saveAs));
        }
        // Clears the prompts recorded during setup, so the count below covers only the close.
        Prompt::TakeShownMessages();
        dlg.close();

        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), modified ? 1 : 0);
        if (modified)
            QCOMPARE(shown[0].text, kModified);
        QCOMPARE(dlg.isVisible(), !closes);
        if (closes)
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        if (!closes)
            QVERIFY(dlg.Carrier().IsModified());
        if (!saveAs.isEmpty())
            QVERIFY(QFile::exists(files.Path(saveAs)));
    }

    void clickWithoutACommandOnlyRefreshes()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "one", "x", "pw"}}));
        QCOMPARE(test::UnlockCount(dlg.Carrier(), "pw"), 1u);
        // Item 7 runs no command: the click only refreshes the grid. The item unlocked behind its
        // back appears, with no prompt and the label unchanged.
        dlg.OnOutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 7);
        QCOMPARE(GridTitles(dlg), QStringList({"one"}));
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Decode"));
    }

    void fatalBigIntegerFailureIsShownBeforeTheEnd()
    {
        // The fatal error box goes through the same Prompt hooks, so its Ok is queued in advance.
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        CCarrierApp::ShowFatalError("\xe9\x99\xa4\xe6\x95\xb0\xe4\xb8\xba\xe9\x9b\xb6");
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        // Caption and text are compared as UTF-8, so text outside Latin-1 must reach the message
        // box unchanged.
        QCOMPARE(shown[0].caption, QString::fromUtf8("\xe9\x94\x99\xe8\xaf\xaf"));
        QCOMPARE(shown[0].text, QString::fromUtf8("\xe9\x99\xa4\xe6\x95\xb0\xe4\xb8\xba\xe9\x9b\xb6"));
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
    }

    void droppedBitmapOpensLikeOpen()
    {
        CarrierFiles files;
        const QString path = files.Plain(QStringLiteral("dropped.bmp"), 32, 20);
        CCarrierDlg dlg;
        dlg.show();
        // Starting on the Help folder shows that a drop switches the window back to the Actions
        // folder.
        ClickNavFolder(dlg, 1);

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        // The drag-enter event is sent and must be accepted first; the drop follows as its own
        // event.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &drop);

        QVERIFY(dlg.Carrier().IsLoaded());
        QCOMPARE(dlg.OutBar().GetSelFolder(), 0);
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("dropped.bmp"));
        QCOMPARE(Label(dlg, "fileStatus")->text(), QStringLiteral("32 X 20"));

        // A JPEG photo is taken too: its decoded pixels are the buffer.
        QMimeData photo;
        photo.setUrls({QUrl::fromLocalFile(QStringLiteral(QUILLMERE_JPEG_DIR "/q75-420.jpg"))});
        QDragEnterEvent enterPhoto(QPoint(200, 200), Qt::CopyAction, &photo, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &enterPhoto);
        QVERIFY(enterPhoto.isAccepted());
        QDropEvent dropPhoto(QPointF(200, 200), Qt::CopyAction, &photo, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &dropPhoto);
        // QTRY_COMPARE retries for a while, so the check also holds if the photo's load finishes
        // after sendEvent returns.
        QTRY_COMPARE(Label(dlg, "fileName")->text(), QStringLiteral("q75-420.jpg"));
        QCOMPARE(dlg.Carrier().Format(), CarrierFormat::Jpeg);

        // Anything but one picture file is refused at the door.
        QMimeData text;
        text.setUrls({QUrl::fromLocalFile(files.Path(QStringLiteral("notes.txt")))});
        QDragEnterEvent refused(QPoint(200, 200), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event afterwards could only come from the window's
        // handler.
        refused.setAccepted(false);
        QCoreApplication::sendEvent(&dlg, &refused);
        QVERIFY(!refused.isAccepted());
    }
};

// QTEST_MAIN creates the application object and runs every private slot in turn.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
