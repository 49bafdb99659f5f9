#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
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
                QCOMPARE(d.nameFilters(), QStringList{QStringLiteral("All Files (*)")});
                QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
                QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
                AcceptWithName(d, dir.path(), "data.bin");
            })
            .On<QFileDialog>([](QFileDialog& d) { d.reject(); });
        QCOMPARE(Prompt::OpenFile(nullptr, "Add File", "All Files (*)"), file);
        QVERIFY(Prompt::OpenFile(nullptr, "Add File", "All Files (*)").isEmpty());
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
