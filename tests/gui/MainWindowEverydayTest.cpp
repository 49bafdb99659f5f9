// The main window as used every day: the title names the file with the
// unsaved-changes marker, Save As converts between BMP and PNG, keyboard
// shortcuts and the grid's context menu run the commands, and a transparent
// picture shows over a checkerboard.
#include "tests/gui/MainWindowTestFixture.h"

#include "controls/Resources.h"
#include "dialogs/CShowMessageDlg.h"
#include "tests/gui/support/ModalDriver.h"

#include <QMenu>
#include <QShortcut>

using namespace quillmere;
using namespace quillmere::test;

namespace {

QByteArray Head(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
}

// A PNG whose left half is fully transparent red and right half opaque blue.
QString HalfTransparentPng(const CarrierFiles& files, const QString& name, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? QColor(255, 0, 0, 0) : QColor(0, 0, 255, 255));
    const QString path = files.Path(name);
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Sends a shortcut's key sequence to the active window.
void PressShortcut(CCarrierDlg& dlg, const QKeySequence& keys)
{
    const QKeyCombination combination = keys[0];
    QTest::keyClick(&dlg, combination.key(), combination.keyboardModifiers());
    QCoreApplication::processEvents();
}

} // namespace

class MainWindowEverydayTest : public QObject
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

    // The title names the open file and carries the marker exactly while changes are unsaved.
    void titleShowsFileAndUnsavedMarker()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Quillmere"));
        QVERIFY(!dlg.isWindowModified());

        OpenThroughCommand(dlg, files.Plain(QStringLiteral("holiday.bmp")));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("holiday.bmp[*] - Quillmere"));
        QVERIFY(!dlg.isWindowModified());

        QVERIFY(dlg.Carrier().AddMessage("note", "text", "pw"));
        dlg.RefreshGrid();
        QVERIFY(dlg.isWindowModified());

        Prompt::QueueFileAnswer(files.Path(QStringLiteral("saved.png")));
        ClickNavItem(dlg, 1);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("saved.png[*] - Quillmere"));
        QVERIFY(!dlg.isWindowModified());
    }

    // Save As writes an unchanged carrier in the other format, items and all, offering
    // the open file's name; the new file is the one open afterwards.
    void saveAsConvertsBetweenFormats_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("BMP to PNG") << "pic.bmp"
                                    << "pic.png" << QByteArray("\x89P");
        QTest::newRow("PNG to BMP") << "pic.png"
                                    << "back.bmp" << QByteArray("BM");
    }

    void saveAsConvertsBetweenFormats()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, head);
        CarrierFiles files;
        // The items stay locked: only a conversion keeps them without unlocking them.
        const QString bmp =
            files.WithItems(QStringLiteral("pic.bmp"), {{false, "a", "one", "pw"}, {false, "b", "two", "pw"}});
        QString source = bmp;
        if (from.endsWith(QStringLiteral(".png"))) {
            CCarrier carrier;
            QVERIFY(carrier.LoadBitmapFile(bmp.toStdString()));
            source = files.Path(from);
            QVERIFY(carrier.ConvertBitmapFile(source.toStdString(), CarrierFormat::Png));
        }
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        OpenThroughCommand(dlg, source);
        QVERIFY(!dlg.Carrier().IsModified());
        Prompt::TakeProposedNames();
        Prompt::QueueFileAnswer(files.Path(to));
        PressShortcut(dlg, CCarrierDlg::SaveAsKeys());

        QCOMPARE(Prompt::TakeProposedNames(), QStringList({source}));
        QCOMPARE(Head(files.Path(to)), head);
        CCarrier saved;
        QVERIFY(saved.LoadBitmapFile(files.Path(to).toStdString()));
        QVERIFY(saved.DigestValid());
        QCOMPARE(saved.ItemCount(), 2u);
        QCOMPARE(dlg.windowTitle(), to + QStringLiteral("[*] - Quillmere"));
        QCOMPARE(Label(dlg, "fileName")->text(), to);
        QVERIFY(ShownTexts().isEmpty());
    }

    // Ctrl+O opens, Ctrl+S saves only what changed, F1 shows the help; the bar's tooltips name them.
    void shortcutsRunTheCommands()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        Prompt::QueueFileAnswer(files.Plain(QStringLiteral("keys.bmp")));
        PressShortcut(dlg, QKeySequence(Qt::CTRL | Qt::Key_O));
        QVERIFY(dlg.Carrier().IsLoaded());

        // Nothing to save: no file dialog, and no Decode either.
        PressShortcut(dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(Prompt::TakeProposedNames().isEmpty());
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        QVERIFY(dlg.Carrier().AddMessage("note", "text", "pw"));
        Prompt::QueueFileAnswer(files.Path(QStringLiteral("keys-saved.bmp")));
        PressShortcut(dlg, QKeySequence(Qt::CTRL | Qt::Key_S));
        QVERIFY(!dlg.Carrier().IsModified());
        QVERIFY(QFile::exists(files.Path(QStringLiteral("keys-saved.bmp"))));

        PressShortcut(dlg, QKeySequence(Qt::Key_F1));
        QVERIFY(dlg.HelpWindow() != nullptr);
        QVERIFY(dlg.HelpWindow()->isVisible());

        QVERIFY(dlg.OutBar().GetItemToolTip(0, 0).endsWith(QStringLiteral("(Ctrl+O)")));
        QVERIFY(dlg.OutBar().GetItemToolTip(0, 1).endsWith(QStringLiteral("(Ctrl+S)")));
        QVERIFY(dlg.OutBar().GetItemToolTip(1, 0).endsWith(QStringLiteral("(F1)")));
    }

    // A grid row's menu reads the item back, as a double click does, or deletes it.
    void gridRowMenuReadsBackAndDeletes()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("menu.bmp"), 96, 64));
        QVERIFY(dlg.Carrier().AddMessage("first", "one", "pw"));
        QVERIFY(dlg.Carrier().AddMessage("second", "two", "pw"));
        dlg.RefreshGrid();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CMSFlexGrid& grid = dlg.Grid();
        const auto openMenu = [&](int row) -> QMenu* {
            // Grid row r (the header is row 0) is the table's row r - 1.
            const QPoint at(10, grid.rowViewportPosition(row - 1) + grid.rowHeight(row - 1) / 2);
            emit grid.customContextMenuRequested(at);
            auto* menu = dlg.findChild<QMenu*>(QStringLiteral("gridMenu"));
            if (menu != nullptr)
                menu->setObjectName(QString()); // the next look-up finds the next menu
            return menu;
        };

        QMenu* menu = openMenu(2);
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Read Back"));
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Delete"));
        QString shownSubject;
        ModalDriver driver;
        driver.On<CShowMessageDlg>([&](CShowMessageDlg& d) {
            shownSubject = d.m_strSubject;
            d.reject();
        });
        menu->actions()[0]->trigger();
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(shownSubject, QStringLiteral("second"));
        menu->close();

        menu = openMenu(1);
        QVERIFY(menu != nullptr);
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        menu->actions()[1]->trigger();
        QCOMPARE(GridTitles(dlg), QStringList({"second"}));
        menu->close();
    }

    // Transparent parts show the checkerboard, not black and not their hidden colour.
    void transparentPictureShowsOverACheckerboard()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        OpenThroughCommand(dlg, HalfTransparentPng(files, QStringLiteral("clear.png"), 256, 128));
        QVERIFY(dlg.Carrier().HasAlpha());
        const QImage shot = dlg.grab().toImage();
        const QRect drawn = dlg.LastPreviewRect();
        QVERIFY(!drawn.isEmpty());
        // The left half: the two greys of the squares, nothing else (inside the frame's border).
        QSet<QRgb> left;
        const QRect inside = drawn.adjusted(4, 4, -4, -4);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x < drawn.left() + drawn.width() / 2 - 1; ++x)
                left.insert(shot.pixel(x, y) & 0xFFFFFF);
        QCOMPARE(left, QSet<QRgb>({0xFFFFFF, 0xCCCCCC}));
        // The opaque half shows its own colour.
        QCOMPARE(QColor(shot.pixel(drawn.right() - 2, drawn.center().y())), QColor(0, 0, 255));
    }
};

QTEST_MAIN(MainWindowEverydayTest)
#include "MainWindowEverydayTest.moc"
