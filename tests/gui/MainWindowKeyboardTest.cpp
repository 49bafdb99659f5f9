// The main window without a mouse: every command from the keyboard, what Decode
// says in the status bar, and how the grid looks with nothing listed.
#include "tests/gui/MainWindowTestFixture.h"

#include "app/CHelpWindow.h"
#include "controls/CBannerLink.h"
#include "controls/CHyperLink.h"
#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/CShowMessageDlg.h"
#include "tests/gui/support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWizard>

using namespace quillmere;
using namespace quillmere::test;

namespace {

using Entry = CGfxOutBarCtrl::Entry;

// Gives the bar the keyboard focus the way a user does: Tab from the grid, backwards.
void FocusBar(CCarrierDlg& dlg)
{
    // The window must be active before synthetic keys reach it. QTRY_COMPARE waits because focus
    // changes can arrive later. Backtab from the grid has to land on the bar, so the bar must sit
    // just before the grid in the tab chain.
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.Grid().setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &dlg.Grid());
    QTest::keyClick(&dlg.Grid(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), &dlg.OutBar());
}

// Moves the bar's focus to the entry with arrow keys only, then presses Enter.
void RunByKeyboard(CCarrierDlg& dlg, const Entry& target)
{
    CGfxOutBarCtrl& bar = dlg.OutBar();
    // Keys are sent only once the bar has finished any folder animation.
    QTRY_VERIFY(!bar.IsFolderAnimating());
    // Home puts the focus on the first entry, so every walk starts from the same place. The loop
    // presses Down at most ten times, so a target further down fails the QVERIFY below.
    QTest::keyClick(&bar, Qt::Key_Home);
    for (int i = 0; i < 10 && !(bar.FocusEntry() == target); ++i)
        QTest::keyClick(&bar, Qt::Key_Down);
    QVERIFY(bar.FocusEntry() == target);
    QTest::keyClick(&bar, Qt::Key_Return);
    // Lets the work that Enter started run before the caller checks its results.
    QCoreApplication::processEvents();
}

// Takes the URLs that QDesktopServices would open and only counts them. Open must stay a slot,
// because setUrlHandler names it as a string.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    int m_nOpened = 0;
public slots:
    void Open(const QUrl&) { ++m_nOpened; }
};

} // namespace

class MainWindowKeyboardTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    // Each test starts with no preset answers for file dialogs or message boxes.
    void init() { Prompt::ResetHooks(); }
    void cleanup()
    {
        // A queued answer that was never taken means a dialog the test expected never appeared.
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
    }

    void everyCommandRunsFromTheKeyboard()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        FocusBar(dlg);

        // Open: the file dialog's answer is preset; the rest is keys.
        Prompt::QueueFileAnswer(files.Plain(QStringLiteral("keys.bmp")));
        // Entry{false, 0, 0} is item 0 of folder 0, the Open command; the preset path answers its
        // file dialog.
        RunByKeyboard(dlg, Entry{false, 0, 0});
        QTRY_VERIFY(dlg.Carrier().IsLoaded());

        // Add: the wizard driven by typing, Tab and Enter.
        ModalDriver addDriver;
        // The handler runs on the wizard once it shows; AllHandled below confirms that it ran.
        addDriver.On<QWizard>([](QWizard& w) {
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // Return on the focused widget presses Next on page 0. QTRY_COMPARE waits for page id
            // 1.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // step 1: Next
            QTRY_COMPARE(w.currentId(), 1);
            auto* subject = w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"));
            subject->setFocus();
            QTest::keyClicks(subject, "typed");
            QTest::keyClick(subject, Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), "by keys");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to Next
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(w.currentId(), 2);
            auto* password = w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
            password->setFocus();
            QTest::keyClicks(password, "pw");
            // The second "pw" goes into the field after the password, the confirmation.
            QTest::keyClick(password, Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), "pw");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Finish, the default button
        });
        RunByKeyboard(dlg, Entry{false, 0, 2});
        QVERIFY2(addDriver.AllHandled(), qPrintable(addDriver.Failure()));
        QCOMPARE(GridTitles(dlg), QStringList({"typed"}));
        // After an Add, item 1 of folder 0 reads "Encode", which is the entry run next.
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Encode"));

        // Encode: the save dialog's answer is preset.
        const QString saved = files.Path(QStringLiteral("saved.bmp"));
        Prompt::QueueFileAnswer(saved);
        RunByKeyboard(dlg, Entry{false, 0, 1});
        QVERIFY(QFile::exists(saved));
        // Saving through Encode clears the modified flag.
        QVERIFY(!dlg.Carrier().IsModified());

        // The grid: Enter reads the item back, Delete removes it.
        ModalDriver readDriver;
        QString shown;
        readDriver.On<CShowMessageDlg>([&](CShowMessageDlg& d) {
            shown = d.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->toPlainText();
            // Escape closes the viewer once its content has been copied out.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.OutBar().setFocus();
        // Tab from the bar reaches the grid; Down then moves to row 0, and Return opens that item
        // in a CShowMessageDlg.
        QTest::keyClick(&dlg.OutBar(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &dlg.Grid());
        QTest::keyClick(&dlg.Grid(), Qt::Key_Down);
        QTest::keyClick(&dlg.Grid(), Qt::Key_Return);
        QVERIFY2(readDriver.AllHandled(), qPrintable(readDriver.Failure()));
        QCOMPARE(shown, QStringLiteral("by keys"));
        // Delete asks a question first; the preset Yes lets the removal go ahead, leaving zero
        // items.
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        QTest::keyClick(&dlg.Grid(), Qt::Key_Delete);
        QCOMPARE(dlg.Carrier().ItemCount(), 0u);

        // Decode (after reopening the saved picture): the password typed, Enter presses OK.
        Prompt::QueueMessageAnswer(QMessageBox::No);
        Prompt::QueueFileAnswer(saved);
        QTest::keyClick(&dlg.Grid(), Qt::Key_Backtab);
        RunByKeyboard(dlg, Entry{false, 0, 0});
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);
        ModalDriver decodeDriver;
        decodeDriver.On<CPasswordDlg>([](CPasswordDlg& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
            QTest::keyClicks(edit, "pw");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // On the freshly opened file, this same slot runs Decode, which asks for the password that
        // the handler types.
        RunByKeyboard(dlg, Entry{false, 0, 1});
        QVERIFY2(decodeDriver.AllHandled(), qPrintable(decodeDriver.Failure()));
        QCOMPARE(GridTitles(dlg), QStringList({"typed"}));

        // Help: the Help folder's button, then its item.
        RunByKeyboard(dlg, Entry{true, 1, -1});
        QCOMPARE(dlg.OutBar().GetSelFolder(), 1);
        RunByKeyboard(dlg, Entry{false, 1, 0});
        QVERIFY(dlg.HelpWindow() && dlg.HelpWindow()->isVisible());
        dlg.HelpWindow()->close();

        // The links on the Help page: Tab reaches them, Enter opens the web site.
        UrlCatcher catcher;
        // Sends https URLs to the catcher instead of a browser. The handler is removed before the
        // count is compared, so a failing comparison does not leave it in place.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.OutBar().setFocus();
        // In the tab order the banner link follows the bar and the hyperlink follows the banner.
        // Each Return opens one URL, so the total is 2.
        QTest::keyClick(&dlg.OutBar(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.findChild<CBannerLink*>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.findChild<CHyperLink*>());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.m_nOpened, 2);
        QVERIFY(ShownTexts().contains(QString::fromLatin1(CCarrierDlg::MODIFIED_QUESTION)));
    }

    void decodeSaysTheOutcomeInTheStatusBar_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        // The carrier below holds two items under "pw" and one under "other", so each password
        // gives a known count; "wrong" matches none.
        QTest::newRow("two items") << "pw"
                                   << "2 items unlocked";
        QTest::newRow("one item") << "other"
                                  << "1 item unlocked";
        QTest::newRow("wrong password") << "wrong"
                                        << "No items for this password";
    }
    void decodeSaysTheOutcomeInTheStatusBar()
    {
        QFETCH(QString, password);
        QFETCH(QString, status);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "one", "1", "pw"},
                                                                          {false, "two", "2", "pw"},
                                                                          {false, "three", "3", "other"}}));
        // A newly opened picture starts with an empty status line.
        QVERIFY(StatusText(dlg).isEmpty());
        ModalDriver driver;
        driver.On<CPasswordDlg>([&](CPasswordDlg& d) {
            d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
            d.accept();
        });
        // Nav item 1 runs Decode; the handler fills in the password and accepts.
        ClickNavItem(dlg, 1);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(StatusText(dlg), status);
        // Still no message box, whatever the outcome.
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        // Another picture: the line spoke of the old one.
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("other.bmp")));
        QVERIFY(StatusText(dlg).isEmpty());
    }

    void emptyGridRowIsNotDrawnSelected()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "one", "1", "pw"}}));
        CMSFlexGrid& grid = dlg.Grid();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        grid.setFocus();
        // Row 0 exists while its only item is still locked. Neither Down nor a click on it may
        // select it.
        QTest::keyClick(&grid, Qt::Key_Down);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid.visualRect(grid.model()->index(0, 0)).center());
        QVERIFY(grid.selectionModel()->selectedIndexes().isEmpty());
        // Nothing of the row is painted in the highlight colour.
        const QRect row = grid.visualRect(grid.model()->index(0, 0)).united(grid.visualRect(grid.model()->index(0, 2)));
        const QImage shot = grid.viewport()->grab().toImage();
        const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
        int highlighted = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                highlighted += QColor(shot.pixel(x, y)) == highlight;
        QCOMPARE(highlighted, 0);

        // Once items are listed, rows are chosen as before.
        ModalDriver driver;
        driver.On<CPasswordDlg>([](CPasswordDlg& d) {
            d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("pw"));
            d.accept();
        });
        // Decoding with "pw" lists the item; after that, a click on row 0 selects exactly one row.
        ClickNavItem(dlg, 1);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid.visualRect(grid.model()->index(0, 0)).center());
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    }
};

QTEST_MAIN(MainWindowKeyboardTest)
#include "MainWindowKeyboardTest.moc"
