#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace quillmere;
using quillmere::test::ModalDriver;

namespace {

QString MakeFile(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(file.fileName()));
    return file.fileName();
}

// Types a name into the file dialog's own box and presses its accept button path.
void AcceptWithName(QFileDialog& d, const QString& folder, const QString& name)
{
    d.setDirectory(folder);
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    static_cast<QDialog&>(d).accept();
}

} // namespace

class PromptTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { Prompt::ResetHooks(); }

    void queuedAnswersAreTakenInOrderAndMessagesRecorded()
    {
        Prompt::QueueMessageAnswer(QMessageBox::No);
        Prompt::QueueMessageAnswer(QMessageBox::Cancel);
        Prompt::QueueFileAnswer(QStringLiteral("/a.bmp"));
        Prompt::QueueFileAnswer(QString());
        Prompt::QueueFileAnswer(QStringLiteral("/c.bin"));
        QCOMPARE(Prompt::PendingAnswers(), 5);

        QCOMPARE(
            Prompt::Message(nullptr, QMessageBox::Warning, "Confirm", "Delete?", QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
        QCOMPARE(Prompt::Message(nullptr, QMessageBox::Information, "Save File", "Save?",
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
                 QMessageBox::Cancel);
        QCOMPARE(Prompt::OpenBitmapFile(nullptr), QStringLiteral("/a.bmp"));
        QCOMPARE(Prompt::SaveFile(nullptr, "Save", "Bitmap File (*.bmp)", "bmp", "x.bmp"), QString());
        QCOMPARE(Prompt::OpenFile(nullptr, "Add File", "All Files (*)"), QStringLiteral("/c.bin"));
        QCOMPARE(Prompt::PendingAnswers(), 0);

        const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].text, QStringLiteral("Delete?"));
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(shown[1].caption, QStringLiteral("Save File"));
        QVERIFY(Prompt::TakeShownMessages().isEmpty()); // taking empties the record

        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        Prompt::QueueFileAnswer(QStringLiteral("/x"));
        Prompt::Message(nullptr, QMessageBox::Critical, "Error", "e");
        Prompt::ResetHooks();
        QCOMPARE(Prompt::PendingAnswers(), 0);
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    void unhookedMessageShowsExactBox()
    {
        ModalDriver driver;
        driver.On<QMessageBox>([](QMessageBox& box) {
            QCOMPARE(box.windowTitle(), QStringLiteral("Confirm"));
            QCOMPARE(box.text(), QStringLiteral("Are you sure to delete the selected item?"));
            QCOMPARE(box.icon(), QMessageBox::Warning);
            QCOMPARE(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box.button(QMessageBox::No)->click();
        });
        QCOMPARE(Prompt::Message(nullptr, QMessageBox::Warning, "Confirm", "Are you sure to delete the selected item?",
                                 QMessageBox::Yes | QMessageBox::No),
                 QMessageBox::No);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        // Shown boxes are recorded too, not only hooked ones.
        QCOMPARE(Prompt::TakeShownMessages().size(), 1);
    }

    void escapeAnswersWithTheEscapeButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expected");
        QTest::newRow("OK only") << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("Yes/No/Cancel") << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                       << int(QMessageBox::Cancel);
        QTest::newRow("Yes/No") << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
    }
    void escapeAnswersWithTheEscapeButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, expected);
        ModalDriver driver;
        driver.On<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        QCOMPARE(int(Prompt::Message(nullptr, QMessageBox::Information, "Save File", "q",
                                     QMessageBox::StandardButtons(buttons))),
                 expected);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void openFileReturnsChosenPathOrNothing()
    {
        QTemporaryDir dir;
        const QString file = MakeFile(dir, "data.bin");
        ModalDriver driver;
        driver
            .On<QFileDialog>([&](QFileDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Add File"));
                QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
                QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
                AcceptWithName(d, dir.path(), "data.bin");
            })
            .On<QFileDialog>([](QFileDialog& d) { d.reject(); });
        QCOMPARE(Prompt::OpenFile(nullptr, "Add File", Prompt::AllFilesFilter()), file);
        QVERIFY(Prompt::OpenFile(nullptr, "Add File", Prompt::AllFilesFilter()).isEmpty());
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void saveFileAddsSuffixAndAsksBeforeOverwriting()
    {
        QTemporaryDir dir;
        const QString existing = MakeFile(dir, "old.bmp");
        ModalDriver driver;
        driver
            .On<QFileDialog>([&](QFileDialog& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Save Carrier"));
                QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
                QCOMPARE(d.defaultSuffix(), QStringLiteral("bmp"));
                QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
                QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("start.bmp"));
                AcceptWithName(d, dir.path(), "fresh");
            })
            .On<QFileDialog>([&](QFileDialog& d) {
                AcceptWithName(d, dir.path(), "old.bmp");
                // Refused overwrite: the dialog stays for another choice.
                QVERIFY(d.isVisible());
                AcceptWithName(d, dir.path(), "old.bmp");
            })
            .On<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::No)->click(); })
            .On<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        QCOMPARE(Prompt::SaveFile(nullptr, "Save Carrier", "Bitmap File (*.bmp)", "bmp", "start.bmp"),
                 dir.filePath("fresh.bmp"));
        QCOMPARE(Prompt::SaveFile(nullptr, "Save Carrier", "Bitmap File (*.bmp)", "bmp", QString()), existing);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void messageBoxIsWideEnoughForItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("Information") << "Information"
                                     << "NO file opened!";
        QTest::newRow("Error") << "Error"
                               << "Error Open File!";
        QTest::newRow("Confirm") << "Confirm"
                                 << "Do you really want to delete this information?";
        QTest::newRow("Chinese") << QString::fromUtf8("错误") << QString::fromUtf8("打开文件出错！");
    }
    void messageBoxIsWideEnoughForItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        int width = 0;
        int needed = 0;
        QFont font;
        ModalDriver driver;
        driver.On<QMessageBox>([&](QMessageBox& box) {
            QTRY_VERIFY(box.isVisible());
            width = box.width();
            needed = Prompt::CaptionWidth(box.font(), caption);
            font = box.font();
            QCOMPARE(box.windowTitle(), caption);
            QCOMPARE(box.text(), text);
            box.button(QMessageBox::Ok)->click();
        });
        Prompt::Message(nullptr, QMessageBox::Information, caption, text);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
        // Room for the caption in a bold face and for a window manager's icon and buttons on either side.
        font.setBold(true);
        const QFontMetrics metrics(font);
        QVERIFY(needed >= metrics.horizontalAdvance(caption) + 6 * metrics.height());
    }

    void allFilesShowsItsTextAndListsNamesWithoutADot()
    {
        QTemporaryDir dir;
        MakeFile(dir, "README");
        MakeFile(dir, "notes.txt");
        MakeFile(dir, ".profile");
        ModalDriver driver;
        QStringList listed;
        QString shownFilter;
        driver.On<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(dir.path());
            auto* model = d.findChild<QFileSystemModel*>();
            auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(model && view);
            QTRY_VERIFY(!view->visualRect(model->index(dir.filePath("notes.txt"))).isEmpty());
            const QModelIndex root = view->rootIndex();
            QTest::qWait(100);
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                listed << view->model()->index(r, 0, root).data().toString();
            shownFilter = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
            AcceptWithName(d, dir.path(), "README");
        });
        QCOMPARE(Prompt::OpenFile(nullptr, "Add File", Prompt::AllFilesFilter()), dir.filePath("README"));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(shownFilter, QStringLiteral("All Files (*.*)"));
        listed.sort();
        QCOMPARE(listed, QStringList({"README", "notes.txt"}));
    }

    void fileDialogsShowTheirColumnsInFull_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void fileDialogsShowTheirColumnsInFull()
    {
        QFETCH(bool, save);
        QTemporaryDir dir;
        // Ordinary names and sizes, dated as late in the day and year as dates get wide.
        for (const char* name : {"holiday-2026-harbour-at-dusk.bmp", "route-map.txt", "a.csv"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(187 * 1024 + 300, 'x'));
            file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(23, 32, 46)), QFileDevice::FileModificationTime);
        }
        ModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(dir.path());
            auto* model = d.findChild<QFileSystemModel*>();
            auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            QTRY_VERIFY(!view->visualRect(model->index(dir.filePath("a.csv"))).isEmpty());
            QTest::qWait(50);
            for (int column = 0; column < 4; ++column) {
                const int needed = qMax(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                                        view->header()->sectionSizeHint(column));
                QVERIFY2(
                    view->columnWidth(column) >= needed,
                    qPrintable(
                        QStringLiteral("column %1: %2 < %3").arg(column).arg(view->columnWidth(column)).arg(needed)));
            }
            // Every column lies inside the visible part of the list.
            const QHeaderView* header = view->header();
            QVERIFY(header->sectionViewportPosition(3) + header->sectionSize(3) <= view->viewport()->width());
            // More than a handful of rows fit.
            QVERIFY(view->viewport()->height() >= 12 * static_cast<QAbstractItemView*>(view)->sizeHintForRow(0));
            d.reject();
        });
        if (save)
            Prompt::SaveFile(nullptr, "Save File", Prompt::AllFilesFilter(), QString(), "route-map.txt");
        else
            Prompt::OpenFile(nullptr, "Add File", Prompt::AllFilesFilter());
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void unansweredDialogIsRejectedNotLeftHanging()
    {
        // The tests rely on this: a dialog nobody expected must not block exec() for good.
        QDialog unexpected;
        unexpected.setObjectName(QStringLiteral("unexpected"));
        ModalDriver driver(200);
        driver.On<QFileDialog>([](QFileDialog& d) { d.reject(); });
        QCOMPARE(unexpected.exec(), int(QDialog::Rejected));
        QVERIFY(!driver.AllHandled());
        QVERIFY2(driver.Failure().contains(QStringLiteral("unexpected")), qPrintable(driver.Failure()));
    }
};

QTEST_MAIN(PromptTest)
#include "PromptTest.moc"
