// The navigation bar: posted item clicks, immediate folder notifications, the jiggle, the cursor.
#include "controls/CGfxOutBarCtrl.h"
#include "controls/Resources.h"

#include <QAccessible>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace quillmere;

namespace {

// A 32 x 32 image whose every pixel differs from its neighbours, so a shift shows.
QPixmap Pattern()
{
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelColor(x, y, QColor(x * 8, y * 8, (x * 5 + y * 3) % 256));
    return QPixmap::fromImage(image);
}

// Two folders: "Actions" with three items, "Help" with one, like the main window's.
void Fill(CGfxOutBarCtrl& bar, std::uint32_t flags = 0x140)
{
    bar.Create(QRect(2, 2, 118, 398), 105, flags);
    bar.SetImageList({Pattern(), Pattern(), Pattern(), Pattern()}, CGfxOutBarCtrl::LARGE_IMAGES);
    bar.AddFolder(QStringLiteral("Actions"), 0);
    bar.AddFolder(QStringLiteral("Help"), 1);
    bar.InsertItem(1, 0, QStringLiteral("Help"), 3, 0);
    bar.InsertItem(0, 0, QStringLiteral("Open"), 0, 0);
    bar.InsertItem(0, 1, QStringLiteral("Decode"), 1, 0);
    bar.InsertItem(0, 2, QStringLiteral("Add"), 2, 0);
    bar.SetSelFolder(0);
}

QStringList ChildNames(QAccessibleInterface* iface)
{
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

} // namespace

class ControlOutBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }

    void itemClickIsPostedAfterTheMouseHandling()
    {
        QWidget parent;
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QSignalSpy spy(&bar, &CGfxOutBarCtrl::OutBarNotify);
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetItemRect(2).center());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(bar.GetSelectedItem(), 2);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), CGfxOutBarCtrl::NAV_ITEM_CLICKED);
        QCOMPARE(spy[0][1].toInt(), 2);
    }

    void releaseAwayFromThePressedItemClicksNothing()
    {
        QWidget parent;
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QSignalSpy spy(&bar, &CGfxOutBarCtrl::OutBarNotify);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetItemRect(0).center());
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetItemRect(1).center());
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetItemRect(1).center());
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, bar.GetItemRect(2).bottom() + 40));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void folderSelectionNotifiesAtOnceEvenWhenCurrent()
    {
        QWidget parent;
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QSignalSpy spy(&bar, &CGfxOutBarCtrl::OutBarNotify);
        bar.SetSelectedItem(1);
        bar.SetSelFolder(0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), CGfxOutBarCtrl::NAV_FOLDER_CHANGED);
        QCOMPARE(spy[0][1].toInt(), 0);
        QCOMPARE(bar.GetSelectedItem(), -1);

        // Folders after the current one stack at the bottom; choosing one moves it up.
        QCOMPARE(bar.GetFolderRect(1).bottom(), bar.height() - 1);
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetFolderRect(1).center());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[1][1].toInt(), 1);
        QCOMPARE(bar.GetSelFolder(), 1);
        QCOMPARE(bar.GetFolderRect(1).top(), bar.GetFolderRect(0).bottom() + 1);

        // The switch is animated; items take clicks again once it has finished.
        QVERIFY(bar.IsFolderAnimating());
        QTRY_VERIFY(!bar.IsFolderAnimating());
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetItemRect(0).center());
        QTRY_COMPARE(spy.count(), 3);
        QCOMPARE(spy[2][0].toInt(), CGfxOutBarCtrl::NAV_ITEM_CLICKED);
        QCOMPARE(spy[2][1].toInt(), 0);
    }

    void setItemTextChangesTheCurrentFolderOnly()
    {
        CGfxOutBarCtrl bar;
        Fill(bar);
        QString text = QStringLiteral("Encode");
        bar.SetItemText(1, text);
        text[0] = QLatin1Char('X');
        QCOMPARE(bar.GetItemText(0, 1), QStringLiteral("Encode"));
        bar.SetSelFolder(1);
        bar.SetItemText(1, QStringLiteral("Decode"));
        bar.SetItemText(0, QStringLiteral("Manual"));
        QCOMPARE(bar.GetItemText(0, 1), QStringLiteral("Encode"));
        QCOMPARE(bar.GetItemText(1, 0), QStringLiteral("Manual"));
    }

    void jiggleMovesTheSelectedImageByOnePixel()
    {
        QWidget parent;
        parent.resize(130, 410);
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        bar.SetSelectedItem(1);
        const QImage still = bar.grab().toImage();

        bar.AnimateSelectedItem(20);
        QVERIFY(bar.IsJiggling());
        QCOMPARE(bar.JiggleInterval(), 20);
        QTRY_COMPARE(bar.JiggleOffset(), QPoint(1, 0));
        const QImage moved = bar.grab().toImage();
        // Inside the icon the picture is the still one moved one pixel to the right.
        const QRect icon = bar.GetIconRect(1);
        QCOMPARE(icon.size(), QSize(32, 32));
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left() + 1; x <= icon.right(); ++x)
                QCOMPARE(moved.pixel(x, y), still.pixel(x - 1, y));
        // Other items stay where they are.
        const QRect other = bar.GetItemRect(0);
        QCOMPARE(moved.copy(other), still.copy(other));

        for (int stop : {0, -1}) {
            bar.AnimateSelectedItem(200);
            QCOMPARE(bar.JiggleInterval(), 200);
            bar.AnimateSelectedItem(stop);
            QVERIFY(!bar.IsJiggling());
            QCOMPARE(bar.JiggleOffset(), QPoint(0, 0));
        }
    }

    void jiggleStaysWithinOnePixel()
    {
        CGfxOutBarCtrl bar;
        Fill(bar);
        bar.SetSelectedItem(1);
        bar.AnimateSelectedItem(5);
        QSet<QPair<int, int>> seen;
        QElapsedTimer timer;
        timer.start();
        // Until every phase was seen, with room for a loaded machine.
        while (seen.size() < 4 && timer.elapsed() < 5000) {
            QTest::qWait(2);
            const QPoint offset = bar.JiggleOffset();
            QVERIFY(offset.x() >= 0 && offset.x() <= 1 && offset.y() >= 0 && offset.y() <= 1);
            seen.insert({offset.x(), offset.y()});
        }
        QCOMPARE(seen.size(), 4);
    }

    void keyboardMovesThroughFoldersAndItemsAndRunsThem()
    {
        QWidget parent;
        parent.resize(130, 410);
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(bar.focusPolicy(), Qt::StrongFocus);
        bar.setFocus();
        QSignalSpy spy(&bar, &CGfxOutBarCtrl::OutBarNotify);
        const QImage unfocused = [&] {
            bar.clearFocus();
            return bar.grab().toImage();
        }();
        bar.setFocus();
        QVERIFY(bar.hasFocus());

        // Top to bottom: the Actions button, its three items, the Help button.
        using Entry = CGfxOutBarCtrl::Entry;
        QCOMPARE(bar.FocusEntry(), (Entry{true, 0, -1}));
        QTest::keyClick(&bar, Qt::Key_Down);
        QCOMPARE(bar.FocusEntry(), (Entry{false, 0, 0}));
        QTest::keyClick(&bar, Qt::Key_Right);
        QTest::keyClick(&bar, Qt::Key_Down);
        QCOMPARE(bar.FocusEntry(), (Entry{false, 0, 2}));
        // The focused item shows a frame that is not there without the focus.
        QVERIFY(bar.grab().toImage().copy(bar.GetItemRect(2).adjusted(-1, -1, 1, 1)) !=
                unfocused.copy(bar.GetItemRect(2).adjusted(-1, -1, 1, 1)));
        QTest::keyClick(&bar, Qt::Key_Up);
        QCOMPARE(bar.FocusEntry(), (Entry{false, 0, 1}));

        // Enter and Space run the item as a click does: posted, the item selected.
        QTest::keyClick(&bar, Qt::Key_Return);
        QCOMPARE(bar.GetSelectedItem(), 1);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), CGfxOutBarCtrl::NAV_ITEM_CLICKED);
        QCOMPARE(spy[0][1].toInt(), 1);
        QTest::keyClick(&bar, Qt::Key_Space);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy[1][1].toInt(), 1);

        // On a folder button they switch folders; the focus stays on that button.
        QTest::keyClick(&bar, Qt::Key_End);
        QCOMPARE(bar.FocusEntry(), (Entry{true, 1, -1}));
        QTest::keyClick(&bar, Qt::Key_Enter);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy[2][0].toInt(), CGfxOutBarCtrl::NAV_FOLDER_CHANGED);
        QCOMPARE(spy[2][1].toInt(), 1);
        QCOMPARE(bar.FocusEntry(), (Entry{true, 1, -1}));
        QTRY_VERIFY(!bar.IsFolderAnimating());
        QTest::keyClick(&bar, Qt::Key_Down);
        QCOMPARE(bar.FocusEntry(), (Entry{false, 1, 0}));
        QTest::keyClick(&bar, Qt::Key_Down); // the last entry: stays
        QCOMPARE(bar.FocusEntry(), (Entry{false, 1, 0}));
        QTest::keyClick(&bar, Qt::Key_Return);
        QTRY_COMPARE(spy.count(), 4);
        QCOMPARE(spy[3][1].toInt(), 0);
        QTest::keyClick(&bar, Qt::Key_Home);
        QCOMPARE(bar.FocusEntry(), (Entry{true, 0, -1}));
    }

    void screenReadersSeeFoldersAndItems()
    {
        QWidget parent;
        parent.resize(130, 410);
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&bar);
        QVERIFY(iface && iface->isValid());
        QCOMPARE(iface->role(), QAccessible::Pane);
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
        QCOMPARE(ChildNames(iface), QStringList({"Actions", "Open", "Decode", "Add", "Help"}));

        // "Open, button"; the folders are page tabs, the current one selected.
        QAccessibleInterface* open = iface->child(1);
        QCOMPARE(open->role(), QAccessible::Button);
        QCOMPARE(open->parent(), iface);
        QCOMPARE(iface->indexOfChild(open), 1);
        QCOMPARE(iface->child(1), open); // the same interface every time
        QCOMPARE(iface->child(0)->role(), QAccessible::PageTab);
        QVERIFY(iface->child(0)->state().selected);
        QVERIFY(!iface->child(4)->state().selected);
        QCOMPARE(open->rect(), QRect(bar.mapToGlobal(bar.GetItemRect(0).topLeft()), bar.GetItemRect(0).size()));
        QCOMPARE(iface->childAt(open->rect().center().x(), open->rect().center().y()), open);

        // A renamed item reads its new name.
        bar.SetItemText(1, QStringLiteral("Encode"));
        QCOMPARE(iface->child(2)->text(QAccessible::Name), QStringLiteral("Encode"));

        // Pressing through the interface does what a click does.
        QSignalSpy spy(&bar, &CGfxOutBarCtrl::OutBarNotify);
        QAccessibleActionInterface* action = iface->child(3)->actionInterface();
        QVERIFY(action);
        QCOMPARE(action->actionNames(), QStringList({QAccessibleActionInterface::pressAction()}));
        action->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][1].toInt(), 2);
        iface->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(bar.GetSelFolder(), 1);
        QCOMPARE(ChildNames(iface), QStringList({"Actions", "Help", "Help"}));
        QCOMPARE(iface->child(2)->role(), QAccessible::Button);
        QVERIFY(iface->child(1)->state().selected);

        // The keyboard focus is where a screen reader looks for it (the offscreen test platform has no
        // accessibility bridge, so the focus events themselves cannot be watched here).
        parent.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&parent));
        bar.setFocus();
        QTRY_VERIFY(!bar.IsFolderAnimating());
        QVERIFY(iface->child(1)->state().focused);
        QTest::keyClick(&bar, Qt::Key_Down);
        QVERIFY(!iface->child(1)->state().focused);
        QVERIFY(iface->child(2)->state().focused);
        QCOMPARE(iface->focusChild(), iface->child(2));
    }

    void handCursorOverTheFolderButtons()
    {
        QWidget parent;
        CGfxOutBarCtrl bar(&parent);
        Fill(bar);
        parent.show();
        QTest::mouseMove(&bar, bar.GetFolderRect(1).center());
        QCOMPARE(bar.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(bar.cursor().hotSpot(), QPoint(6, 0));
        QCOMPARE(bar.cursor().pixmap().size(), QSize(32, 32));
        QTest::mouseMove(&bar, bar.GetItemRect(0).center());
        QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(ControlOutBarTest)
#include "ControlOutBarTest.moc"
