// The item grid's flex-grid roles over the table widget.
#include "controls/CMSFlexGrid.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

using namespace quillmere;

class ControlFlexGridTest : public QObject
{
    Q_OBJECT
private slots:
    void textArrayAddressesHeaderAndRows()
    {
        CMSFlexGrid grid(3);
        grid.SetRows(3);
        QCOMPARE(grid.GetRows(), 3L);
        QCOMPARE(grid.rowCount(), 2);
        for (long i = 0; i < 9; ++i)
            grid.SetTextArray(i, QString::number(i));
        QCOMPARE(grid.horizontalHeaderItem(1)->text(), QStringLiteral("1"));
        QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("3"));
        QCOMPARE(grid.item(1, 2)->text(), QStringLiteral("8"));
        grid.SetTextArray(9, QStringLiteral("past the end"));
        grid.SetTextArray(-1, QStringLiteral("before the start"));
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.GetTextArray(9), QString());

        grid.Clear();
        QCOMPARE(grid.GetRows(), 3L);
        for (long i = 0; i < 9; ++i)
            QCOMPARE(grid.GetTextArray(i), QString());
        // One row never goes below the header.
        grid.SetRows(0);
        QCOMPARE(grid.GetRows(), 1L);
    }

    void columnWidthsAreTwipsAndAlignmentsApply()
    {
        CMSFlexGrid grid(3);
        grid.SetColWidth(0, 1440);
        grid.SetColWidth(1, 3200);
        QCOMPARE(grid.columnWidth(0), grid.logicalDpiX());
        QCOMPARE(grid.columnWidth(1), 3200 * grid.logicalDpiX() / 1440);
        QVERIFY(qAbs(grid.GetColWidth(1) - 3200) < 1440 / grid.logicalDpiX() + 1);

        grid.SetRows(2);
        grid.SetColAlignment(0, 0);
        grid.SetColAlignment(1, 4);
        grid.SetTextArray(3, QStringLiteral("a"));
        grid.SetTextArray(4, QStringLiteral("b"));
        QCOMPARE(Qt::Alignment(grid.item(0, 0)->textAlignment()), Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(Qt::Alignment(grid.item(0, 1)->textAlignment()), Qt::AlignHCenter | Qt::AlignVCenter);
        grid.SetColAlignment(1, 8);
        QCOMPARE(Qt::Alignment(grid.item(0, 1)->textAlignment()), Qt::AlignRight | Qt::AlignBottom);
    }

    void keyDownCarriesVirtualKeyAndShiftState_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("shift");
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << 46 << 0;
        QTest::newRow("shift+delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 46 << 1;
        QTest::newRow("ctrl+delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 46 << 2;
        QTest::newRow("letter") << int(Qt::Key_Q) << int(Qt::NoModifier) << int('Q') << 0;
        QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::AltModifier) << 40 << 4;
    }
    void keyDownCarriesVirtualKeyAndShiftState()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        QFETCH(int, shift);
        CMSFlexGrid grid(3);
        int seenCode = -1;
        int seenShift = -1;
        connect(&grid, &CMSFlexGrid::KeyDown, this, [&](short& keyCode, short shiftState) {
            seenCode = keyCode;
            seenShift = shiftState;
        });
        QTest::keyClick(&grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(seenCode, code);
        QCOMPARE(seenShift, shift);
    }

    void receiverCanSwallowAKey()
    {
        CMSFlexGrid grid(3);
        grid.SetRows(4);
        grid.show();
        grid.setCurrentCell(0, 0);
        connect(&grid, &CMSFlexGrid::KeyDown, this, [](short& keyCode, short) { keyCode = 0; });
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.GetRow(), 1L);
    }

    void rowSelIsTheOtherEndOfTheSelection()
    {
        CMSFlexGrid grid(3);
        grid.SetRows(5);
        grid.show();
        QSignalSpy changes(&grid, &CMSFlexGrid::SelChange);
        QCOMPARE(grid.GetRow(), 1L);
        grid.SetRow(2);
        const int afterMove = changes.count();
        grid.SetRowSel(4);
        QCOMPARE(grid.GetRow(), 2L);
        QCOMPARE(grid.GetRowSel(), 4L);
        QCOMPARE(grid.selectedRanges().first().rowCount(), 3);
        // Shaping the selection from the program is not reported back, so a handler may do it.
        QCOMPARE(changes.count(), afterMove);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid.visualRect(grid.model()->index(2, 0)).center());
        QVERIFY(changes.count() > afterMove);
        QCOMPARE(grid.GetRow(), 3L);
    }

    void doubleClickIsReported()
    {
        CMSFlexGrid grid(3);
        grid.SetRows(2);
        grid.show();
        QSignalSpy spy(&grid, &CMSFlexGrid::DblClick);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                           grid.visualRect(grid.model()->index(0, 0)).center());
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(ControlFlexGridTest)
#include "ControlFlexGridTest.moc"
