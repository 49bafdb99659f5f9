// The main window's item grid: unlocking, the free-space figure, selection,
// deleting and reading items back.
#include "tests/gui/MainWindowTestFixture.h"

#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/CShowMessageDlg.h"
#include "tests/common/UnlockCount.h"
#include "tests/gui/support/ModalDriver.h"

#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// Every damaged-item case expects this exact text, with caption Error and a critical icon, whether
// the item is a message or a file and whether it is sealed or not.
const QString kDamaged = QStringLiteral("The information is damaged and CAN'T be read!");

// Runs Decode through the bar with the password typed into the dialog.

void DoubleClickRow(CMSFlexGrid& grid, long row)
{
    // Clicks first so that the row is current before the double click, because the grid acts on
    // the current row; RowCentre gives the point inside the viewport that the row occupies.
    ClickRow(grid, row);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(grid, row));
}

QByteArray Compressible()
{
    // A 22-byte phrase repeated 40 times gives 880 bytes of repeating text, which is the kind of
    // content the data rows label as compressed.
    return QByteArray("All work and no play. ").repeated(40);
}

QByteArray Noise(int size)
{
    // Bytes are zero-initialised and then overwritten, so the result always has exactly `size`
    // bytes.
    QByteArray bytes(size, '\0');
    // A fixed seed makes every run produce the same bytes, so a failing data row can be
    // reproduced.
    quint32 state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Each linear congruential step keeps only the top 8 bits of the 32-bit state, because
        // those vary more than the low bits.
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Flips the low bits of the item's last enciphered block, behind the digest's back.
void DamageItem(CCarrier& carrier, std::uint32_t index)
{
    // One past the item's last stored byte; the loop then alters the 64 bytes just before it.
    const std::uint32_t end = carrier.Item(index).m_nOffset + carrier.ItemSize(index);
    for (std::uint32_t k = end - 64; k < end; ++k)
        carrier.Buffer()[k] ^= 0x03;
}

} // namespace

class MainWindowItemsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before any test slot, so every test's dialogs can find their icons and strings.
    void initTestCase() { InitResources(); }
    // Runs before each test slot, so answers and records left by an earlier test never leak into
    // the next one.
    void init() { Prompt::ResetHooks(); }
    void cleanup()
    {
        // Fails the test if a queued answer was never taken, so each queued answer proves that its
        // prompt really appeared.
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
    }

    void freeSpaceText_data()
    {
        QTest::addColumn<quint64>("used");
        QTest::addColumn<quint64>("free");
        QTest::addColumn<QString>("text");
        // FreeSpaceText shows the free share of used plus free, rounded down: one used and two
        // free gives 200/3 = 66.67, shown as 66%.
        QTest::newRow("nothing listed") << quint64(0) << quint64(5000) << "100%";
        QTest::newRow("one third used, rounded down") << quint64(1) << quint64(2) << "66%";
        // 999 free out of 1000 is 99.9 and shows 99%, so a nearly empty carrier never reads 100%.
        QTest::newRow("a sliver used") << quint64(1) << quint64(999) << "99%";
        // 1 free out of 1000 is 0.1 but shows 1%, so a carrier with any free byte never reads 0%.
        QTest::newRow("a sliver free") << quint64(999) << quint64(1) << "1%";
        QTest::newRow("all used") << quint64(700) << quint64(0) << "0%";
        // Both totals are zero here, and the expected 0% is returned instead of a division by
        // zero.
        QTest::newRow("nothing listed, nothing free") << quint64(0) << quint64(0) << "0%";
        // used x 100 passes 32 bits.
        QTest::newRow("large carrier") << quint64(50000000) << quint64(50000000) << "50%";
        // Used plus free is 4294967295, the largest 32-bit value; 95 free bytes are still above
        // zero, so the text is 1%.
        QTest::newRow("largest buffer") << quint64(4294967200u) << quint64(95) << "1%";
    }
    void freeSpaceText()
    {
        QFETCH(quint64, used);
        QFETCH(quint64, free);
        QFETCH(QString, text);
        // Called on the class, not on an instance, so no window or carrier is needed for these
        // rows.
        QCOMPARE(CCarrierDlg::FreeSpaceText(used, free), text);
    }

    void decodeListsEveryItemOfThePasswordInDirectoryOrder()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("three.bmp"), {{false, "A", "first", "alpha"},
                                                                              {true, "B.txt", "second", "beta"},
                                                                              {false, "C", "third", "alpha"}}));
        // Before any password is entered the grid holds a single blank row, not one row per stored
        // item.
        QCOMPARE(GridTitles(dlg), QStringList({QString()}));
        // Locked items take their room all the same: the free bytes the wizard and the command-line tool tell.
        CCarrier& carrier = dlg.Carrier();
        const QString freeSpace = Label(dlg, "freeSpace")->text();
        // The same formula as FreeSpaceText with integer truncation: free bytes times 100, divided
        // by capacity.
        QCOMPARE(freeSpace, QStringLiteral("%1%").arg(quint64(carrier.FreeBytes()) * 100 / carrier.Capacity()));
        // Three stored items take room even while locked, so the figure must already be below
        // 100%.
        QVERIFY(freeSpace != QStringLiteral("100%"));

        DecodeWith(dlg, QStringLiteral("alpha"));
        QCOMPARE(GridTitles(dlg), QStringList({"A", "C"}));
        // Grid rows map to directory indices; index 1 belongs to B.txt under a different password,
        // so it is skipped.
        QCOMPARE(dlg.RowToItem(), std::vector<int>({0, 2}));
        // Unlocking only reveals items; it does not change the space they already take.
        QCOMPARE(Label(dlg, "freeSpace")->text(), freeSpace);
        // Decoding does not count as an edit, so the carrier is not marked as modified.
        QVERIFY(!carrier.IsModified());

        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // GetTextArray takes flat cell positions, and 4 and 5 hold the date and kind of the first
        // listed row.
        QCOMPARE(dlg.Grid().GetTextArray(4), today);
        QCOMPARE(dlg.Grid().GetTextArray(5), QStringLiteral("Message"));

        // A wrong password changes nothing and says nothing.
        DecodeWith(dlg, QStringLiteral("gamma"));
        QCOMPARE(GridTitles(dlg), QStringList({"A", "C"}));
        DecodeWith(dlg, QStringLiteral("beta"));
        // Unlocks add up across passwords: B.txt joins in its directory position between A and C,
        // and nothing is dropped.
        QCOMPARE(GridTitles(dlg), QStringList({"A", "B.txt", "C"}));
        QCOMPARE(dlg.Grid().GetTextArray(8), QStringLiteral("File"));
        // Neither the wrong password nor the successful unlocks raised a message box.
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    void selectionAlwaysSpansTheCurrentRowOnly()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "A", "a", "password"},
                                                                          {false, "B", "b", "password"},
                                                                          {false, "C", "c", "password"}}));
        DecodeWith(dlg, QStringLiteral("password"));
        CMSFlexGrid& grid = dlg.Grid();
        ClickRow(grid, 1);
        // In a plain table a shift-click from row 1 to row 3 would select three rows; this grid
        // keeps only the current row.
        ClickRow(grid, 3, Qt::ShiftModifier);
        QCOMPARE(grid.selectedRanges().size(), 1);
        QCOMPARE(grid.selectedRanges().first().rowCount(), 1);
        // GetRowSel equals GetRow, the one selected row.
        QCOMPARE(grid.GetRowSel(), grid.GetRow());

        // A selection stretched by the program collapses the same way.
        grid.SetRow(1);
        // Selects rows 0 to 2 directly, without going through a mouse or key event.
        grid.setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 2), true);
        QCOMPARE(grid.GetRowSel(), 1L);
        QCOMPARE(grid.selectedRanges().first().rowCount(), 1);

        // Moving with the keyboard takes the selection along with the current row.
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.GetRow(), 2L);
        QCOMPARE(grid.GetRowSel(), 2L);
    }

    void deleteAsksThenRemovesTheSelectedItem_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("no") << int(QMessageBox::No) << int(Qt::NoModifier) << QStringList({"A", "B", "C"});
        QTest::newRow("yes") << int(QMessageBox::Yes) << int(Qt::NoModifier) << QStringList({"A", "B"});
        QTest::newRow("shift ignored") << int(QMessageBox::Yes) << int(Qt::ShiftModifier) << QStringList({"A", "B"});
    }
    void deleteAsksThenRemovesTheSelectedItem()
    {
        QFETCH(int, answer);
        QFETCH(int, modifiers);
        QFETCH(QStringList, titles);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        // The item locked under "other" sits at directory index 1, so grid rows 1 to 3 map to
        // items 0, 2 and 3, and row 3 is C.
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "A", "a", "password"},
                                                                          {false, "hidden", "h", "other"},
                                                                          {false, "B", "b", "password"},
                                                                          {false, "C", "c", "password"}}));
        DecodeWith(dlg, QStringLiteral("password"));
        CMSFlexGrid& grid = dlg.Grid();
        ClickRow(grid, 3);
        // Queued before the key press because the confirmation is modal and the hook answers it
        // while the key press is still being handled.
        Prompt::QueueMessageAnswer(QMessageBox::StandardButton(answer));
        // The shift row shows that Shift+Delete asks and deletes in the same way as plain Delete.
        QTest::keyClick(&grid, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));

        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Do you really want to delete this information?"));
        QCOMPARE(shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(GridTitles(dlg), titles);
        const bool removed = (answer == QMessageBox::Yes);
        QCOMPARE(dlg.Carrier().IsModified(), removed);
        // After a removal, nav item 1 offers Encode, the save of the modified carrier; with
        // nothing removed it still reads Decode.
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), removed ? QStringLiteral("Encode") : QStringLiteral("Decode"));
        QVERIFY(!dlg.OutBar().IsJiggling());
        // The count of the Decode is gone with the item.
        QCOMPARE(dlg.findChild<CStatusBarCtrl*>()->GetText(1),
                 removed ? QStringLiteral("Item deleted") : QStringLiteral("3 items unlocked"));
        // With No there is nothing further to save or check, and the queue is already empty for
        // cleanup.
        if (!removed)
            return;

        // The locked item survives the deletion and a save.
        const QString saved = files.Path(QStringLiteral("saved.bmp"));
        // Consumed by the save dialog that Encode opens on the next line.
        Prompt::QueueFileAnswer(saved);
        ClickNavItem(dlg, 1);
        CCarrier reopened;
        QVERIFY(reopened.LoadBitmapFile(saved.toStdString()));
        // A and B plus the item locked under "other", which was never listed, give three items.
        QCOMPARE(reopened.ItemCount(), 3u);
        // Exactly one item opens with the other password after the reload, so the deletion removed
        // only C.
        QCOMPARE(test::UnlockCount(reopened, "other"), 1u);
    }

    // Saved under a new name, that file is the one open: the panel names it and the status bar
    // says where it went, in which format.
    void savingShowsTheFileNowOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::newRow("bmp") << QStringLiteral("out1.bmp") << QStringLiteral("Saved as out1.bmp (BMP)");
        QTest::newRow("png") << QStringLiteral("out1.png") << QStringLiteral("Saved as out1.png (PNG)");
    }
    void savingShowsTheFileNowOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, status);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        // The 80 and 60 given here are the dimensions the fileStatus label must report after the
        // save.
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("cover.bmp"),
                                                {{false, "A", "a", "pw"}, {false, "B", "b", "pw"}}, 80, 60));
        DecodeWith(dlg, QStringLiteral("pw"));
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("cover.bmp"));
        ClickRow(dlg.Grid(), 1);
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        // Deleting marks the carrier modified, which makes nav item 1 a save.
        QTest::keyClick(&dlg.Grid(), Qt::Key_Delete);
        // Discards the delete confirmation's record so that it does not count against later
        // checks.
        Prompt::TakeShownMessages();

        const QString saved = files.Path(name);
        Prompt::QueueFileAnswer(saved);
        ClickNavItem(dlg, 1);
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(Label(dlg, "fileName")->text(), name);
        QCOMPARE(Label(dlg, "fileName")->toolTip(), name);
        QCOMPARE(Label(dlg, "fileStatus")->text(), QStringLiteral("80 X 60"));
        QCOMPARE(dlg.findChild<CStatusBarCtrl*>()->GetText(1), status);
        // Once saved the carrier is no longer modified, so the bar item reverts to Decode.
        QCOMPARE(dlg.OutBar().GetItemText(0, 1), QStringLiteral("Decode"));
    }

    void deletingTheOnlyItemLeavesAnEmptyRow()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "only", "x", "password"}}));
        DecodeWith(dlg, QStringLiteral("password"));
        ClickRow(dlg.Grid(), 1);
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        QTest::keyClick(&dlg.Grid(), Qt::Key_Delete);
        // Two rows: the header row and one blank row, the same layout as before any item was
        // listed.
        QCOMPARE(dlg.Grid().GetRows(), 2L);
        QCOMPARE(GridTitles(dlg), QStringList({QString()}));
        QVERIFY(dlg.RowToItem().empty());
        QCOMPARE(dlg.Carrier().ItemCount(), 0u);
        // Free space returns to 100% because nothing stored is left.
        QCOMPARE(Label(dlg, "freeSpace")->text(), QStringLiteral("100%"));
        Prompt::TakeShownMessages();
    }

    void gridIgnoresDeleteAndDoubleClickWithNothingListed()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        CMSFlexGrid& grid = dlg.Grid();
        // Nothing loaded, then a carrier whose items are all locked.
        for (int round = 0; round < 2; ++round) {
            // These answers would be taken by a delete confirmation and a save dialog; the count
            // on the next lines checks that neither appeared.
            Prompt::QueueMessageAnswer(QMessageBox::Yes);
            Prompt::QueueFileAnswer(files.Path(QStringLiteral("out.bin")));
            ClickRow(grid, 1);
            QTest::keyClick(&grid, Qt::Key_Delete);
            QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(grid, 1));
            // Both answers are still pending, so neither Delete nor the double click opened a
            // prompt.
            QCOMPARE(Prompt::PendingAnswers(), 2);
            QVERIFY(Prompt::TakeShownMessages().isEmpty());
            // Clears the unused answers so that the next round, and cleanup, start with an empty
            // queue.
            Prompt::ResetHooks();
            // Round two repeats the same checks on a carrier whose only item is locked under a
            // password that is never entered.
            OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "locked", "x", "password"}}));
        }
        // No file was written in either round.
        QVERIFY(!QFile::exists(files.Path(QStringLiteral("out.bin"))));
        // The locked item was not deleted either.
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);
    }

    // Sealed items read back through the same double click, with the same messages.
    void doubleClickShowsAMessage_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::newRow("classic") << false;
        QTest::newRow("sealed") << true;
    }
    void doubleClickShowsAMessage()
    {
        QFETCH(bool, sealed);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"),
                                                {{false, "Meeting", "line one\nline two\n\nend", "password", sealed}}));
        DecodeWith(dlg, QStringLiteral("password"));
        QString subject;
        QString content;
        ModalDriver driver;
        // The handler runs when the message dialog opens modally; it copies both fields and then
        // accepts, so the double click returns.
        driver.On<CShowMessageDlg>([&](CShowMessageDlg& d) {
            subject = d.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->text();
            content = d.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->toPlainText();
            d.accept();
        });
        DoubleClickRow(dlg.Grid(), 1);
        // Fails with the driver's report if the expected dialog never appeared or a dialog without
        // a handler did.
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(subject, QStringLiteral("Meeting"));
        QCOMPARE(content, QStringLiteral("line one\nline two\n\nend"));
        QVERIFY(!dlg.Carrier().IsModified());
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    void doubleClickWritesAFileBack_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("compressed") << Compressible() << false;
        // Pseudo-random bytes, which the data row names as stored plain rather than compressed.
        QTest::newRow("stored plain") << Noise(300) << false;
        // An empty file must also round-trip to an empty file.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("sealed, compressed") << Compressible() << true;
        QTest::newRow("sealed, stored plain") << Noise(300) << true;
        QTest::newRow("sealed, empty") << QByteArray() << true;
    }
    void doubleClickWritesAFileBack()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, sealed);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(
            dlg, files.WithItems(QStringLiteral("c.bmp"), {{true, "report.dat", content, "password", sealed}}));
        DecodeWith(dlg, QStringLiteral("password"));
        const QString target = files.Path(QStringLiteral("back.dat"));
        // Queue order follows the prompt order: first the save path, then the confirmation that
        // the file was written.
        Prompt::QueueFileAnswer(target);
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        DoubleClickRow(dlg.Grid(), 1);

        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("File saved OK!"));
        QCOMPARE(shown[0].caption, QStringLiteral("Information"));
        QCOMPARE(shown[0].icon, QMessageBox::Information);
        QFile back(target);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), content);
        // Writing an item out does not mark the carrier as modified.
        QVERIFY(!dlg.Carrier().IsModified());
    }

    void fileThatCannotBeWrittenIsReported()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{true, "report.dat", "data", "password"}}));
        DecodeWith(dlg, QStringLiteral("password"));
        // The folder does not exist, so writing the file fails and the error message is shown
        // instead.
        Prompt::QueueFileAnswer(files.Path(QStringLiteral("missing-folder/back.dat")));
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        DoubleClickRow(dlg.Grid(), 1);
        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("CAN'T save the file!"));
        QCOMPARE(shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
    }

    // A sealed item whose authentication fails is damaged like any other: said, nothing written.
    void damagedItemIsReportedNotShownOrWritten_data()
    {
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("message") << false << false;
        QTest::newRow("file") << true << false;
        QTest::newRow("sealed message") << false << true;
        QTest::newRow("sealed file") << true << true;
    }
    void damagedItemIsReportedNotShownOrWritten()
    {
        QFETCH(bool, isFile);
        QFETCH(bool, sealed);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(
            dlg, files.WithItems(QStringLiteral("c.bmp"), {{isFile, "item.txt", Compressible(), "password", sealed}}));
        DecodeWith(dlg, QStringLiteral("password"));
        // Damaged after Decode, so the item is still listed and the failure appears only when it
        // is read.
        DamageItem(dlg.Carrier(), 0);

        const QString target = files.Path(QStringLiteral("back.txt"));
        // A path is queued only for files; because cleanup requires every answer to be used, a
        // file's save prompt must appear before the damage is reported.
        if (isFile)
            Prompt::QueueFileAnswer(target);
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        ModalDriver guard; // no dialog is expected: one that appears is rejected and reported
        DoubleClickRow(dlg.Grid(), 1);
        QVERIFY2(guard.AllHandled(), qPrintable(guard.Failure()));

        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, kDamaged);
        QCOMPARE(shown[0].caption, QStringLiteral("Error"));
        QCOMPARE(shown[0].icon, QMessageBox::Critical);
        // Nothing was created at the chosen path, not even an empty file.
        QVERIFY(!QFile::exists(target));
    }
};

// Generates main, which runs every private slot with init before and cleanup after each one, and
// each _data slot's rows in turn.
QTEST_MAIN(MainWindowItemsTest)
#include "MainWindowItemsTest.moc"
