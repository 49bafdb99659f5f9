// Stealth items in the main window: the wizard offers stealth protection as
// one choice with the picture's capacity, refuses it beside classic items and
// offers nothing else beside unlocked stealth items; the grid marks them, and
// Decode finds them with the password like any other item.
#include "tests/gui/MainWindowTestFixture.h"

#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/CPasswordDlg.h"
#include "tests/common/StealthThatCannotShrink.h"
#include "tests/gui/support/ModalDriver.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWizard>

#include <functional>
#include <random>
#include <string>

using namespace quillmere;
using namespace quillmere::test;

namespace {

const QString kPassword = QStringLiteral("otter lantern");

QString PhotoPath(const char* name)
{
    return QStringLiteral(QUILLMERE_PHOTOS_DIR "/%1.png").arg(QLatin1String(name));
}

// Runs Add with a message; `onStep3` looks at step 3 and may finish it.
void AddMessage(CCarrierDlg& dlg, const std::function<void(QWizard&)>& onStep3)
{
    ModalDriver driver;
    driver.On<QWizard>([&](QWizard& w) {
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(QStringLiteral("plans"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->setPlainText(QStringLiteral("the plan"));
        w.next();
        onStep3(w);
        if (w.isVisible())
            w.reject();
    });
    ClickNavItem(dlg, 2);
    QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
}

QRadioButton* Choice(QWizard& w, const char* name)
{
    return w.findChild<QRadioButton*>(QString::fromLatin1(name));
}

// A photograph with two stealth items under kPassword, hidden by the engine.
QString StealthCarrier(CarrierFiles& files)
{
    CCarrier carrier;
    const QString note = files.Path(QStringLiteral("note.txt"));
    QFile file(note);
    if (!carrier.SetStealthCosts(SEAL_MIN_COSTS) || !carrier.LoadBitmapFile(PhotoPath("rocket").toStdString()) ||
        !file.open(QIODevice::WriteOnly) || file.write("north gate") != 10)
        qFatal("cannot set up the stealth carrier");
    file.close();
    const std::string password = kPassword.toStdString();
    if (!carrier.AddMessage("plans", "the plan", password, ItemProtection::Stealth) ||
        !carrier.AddFile(note.toStdString(), password, ItemProtection::Stealth))
        qFatal("cannot hide stealth items");
    const QString path = files.Path(QStringLiteral("stealth.png"));
    if (!carrier.SaveBitmapFile(path.toStdString(), CarrierFormat::Png))
        qFatal("cannot save the stealth carrier");
    return path;
}

// A photograph whose stealth payload under kPassword is one message of `length` random bytes titled "t".
QString FilledCarrier(CarrierFiles& files, const QString& name, quint64 length)
{
    CCarrier carrier;
    if (!carrier.SetStealthCosts(SEAL_MIN_COSTS) || !carrier.LoadBitmapFile(PhotoPath("rocket").toStdString()))
        qFatal("cannot load the photograph");
    std::mt19937 rng(5);
    std::string content(length, '\0');
    for (char& c : content)
        c = static_cast<char>(rng());
    CarrierError error = CarrierError::None;
    if (!carrier.AddMessage("t", content, kPassword.toStdString(), ItemProtection::Stealth, &error))
        qFatal("cannot hide %llu bytes: %s", static_cast<unsigned long long>(length), CarrierErrorText(error));
    const QString path = files.Path(name);
    if (!carrier.SaveBitmapFile(path.toStdString(), CarrierFormat::Png))
        qFatal("cannot save the stealth carrier");
    return path;
}

// The photograph's stealth capacity at the default limit.
quint64 PhotoCapacity()
{
    CCarrier carrier;
    if (!carrier.LoadBitmapFile(PhotoPath("rocket").toStdString()))
        qFatal("cannot load the photograph");
    return carrier.StealthCapacity();
}

int Percent(const QString& text)
{
    return QStringView(text).chopped(1).toInt();
}

} // namespace

class MainWindowStealthTest : public QObject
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

    // Classic is preselected; stealth shows the picture's capacity and, chosen,
    // its hint; Finish hides a stealth item, which the grid marks.
    void wizardHidesAStealthItem()
    {
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, PhotoPath("rocket"));
        const quint64 capacity = dlg.Carrier().StealthCapacity();
        QVERIFY(capacity > 1000);
        AddMessage(dlg, [&](QWizard& w) {
            QVERIFY(Choice(w, "classicRadio")->isChecked());
            QVERIFY(Choice(w, "sealCheck")->isEnabled());
            QRadioButton* stealth = Choice(w, "stealthRadio");
            QVERIFY(stealth->isEnabled());
            QCOMPARE(stealth->text(), QStringLiteral("Stealth, up to %1 bytes").arg(capacity));
            auto* hint = w.findChild<QLabel*>(QStringLiteral("stealthHint"));
            QVERIFY(!hint->isVisible());
            stealth->click();
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->text(), QStringLiteral("Hiding under a new password replaces any stealth items this "
                                                  "program has not unlocked: their password then finds nothing."));
            // A stealth payload takes the sealed items' password rules.
            w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("short"));
            w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("short"));
            Prompt::QueueMessageAnswer(QMessageBox::Ok);
            w.button(QWizard::FinishButton)->click();
            QCOMPARE(ShownTexts(), QStringList{QStringLiteral(
                                       "A stealth item needs a password of at least 8 characters: anyone who has "
                                       "the picture can try short passwords one after another until one opens it.")});
            w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(kPassword);
            w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(kPassword);
            w.button(QWizard::FinishButton)->click();
        });
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);
        QCOMPARE(dlg.Carrier().Item(0).m_protection, ItemProtection::Stealth);
        QCOMPARE(GridClasses(dlg), QStringList({"Message (stealth)"}));
        QCOMPARE(StatusText(dlg), QStringLiteral("Item added"));
    }

    // Decode finds the stealth payload with its password; another finds nothing.
    // Beside the unlocked items only stealth may be added.
    void decodeFindsStealthItems()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, StealthCarrier(files));
        DecodeWith(dlg, QStringLiteral("wrong words"));
        QCOMPARE(StatusText(dlg), QStringLiteral("No items for this password"));
        QVERIFY(dlg.RowToItem().empty());
        DecodeWith(dlg, kPassword);
        QCOMPARE(StatusText(dlg), QStringLiteral("2 items unlocked"));
        QCOMPARE(GridTitles(dlg), QStringList({"plans", "note.txt"}));
        QCOMPARE(GridClasses(dlg), QStringList({"Message (stealth)", "File (stealth)"}));

        AddMessage(dlg, [&](QWizard& w) {
            QVERIFY(!Choice(w, "classicRadio")->isEnabled());
            QVERIFY(!Choice(w, "sealCheck")->isEnabled());
            QVERIFY(Choice(w, "stealthRadio")->isEnabled());
            QVERIFY(Choice(w, "stealthRadio")->isChecked());
        });
    }

    // With stealth items unlocked the free space is the payload's: a payload of
    // half the capacity leaves about half, and the wizard offers what is left.
    void freeSpaceIsThePayloadsRoom()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, FilledCarrier(files, QStringLiteral("half.png"), PhotoCapacity() / 2));
        DecodeWith(dlg, kPassword);
        QCOMPARE(GridTitles(dlg), QStringList({"t"}));
        const CCarrier& carrier = dlg.Carrier();
        const quint64 free = carrier.StealthFreeBytes();
        QCOMPARE(Label(dlg, "freeSpace")->text(), CCarrierDlg::FreeSpaceText(carrier.StealthUsedBytes(), free));
        const int percent = Percent(Label(dlg, "freeSpace")->text());
        QVERIFY2(percent >= 45 && percent <= 55, qPrintable(Label(dlg, "freeSpace")->text()));

        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) {
            w.next();
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("freeSpaceLabel"))->text(),
                     QStringLiteral("The picture has %1 bytes free for stealth items.")
                         .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(free)));
            w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(QStringLiteral("more"));
            w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->setPlainText(QStringLiteral("x"));
            w.next();
            QCOMPARE(Choice(w, "stealthRadio")->text(), QStringLiteral("Stealth, up to %1 bytes").arg(free));
            w.reject();
        });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    // Beside unlocked stealth items step 3 asks for their password; another one is refused over step 3, which
    // keeps the message for the right password.
    void anotherStealthPasswordStaysOnStep3()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, StealthCarrier(files));
        DecodeWith(dlg, kPassword);
        QCOMPARE(GridTitles(dlg), QStringList({"plans", "note.txt"}));
        bool stayed = false;
        AddMessage(dlg, [&](QWizard& w) {
            QVERIFY(Choice(w, "stealthRadio")->isChecked());
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("stealthHint"))->text(),
                     QStringLiteral("New stealth items join the unlocked ones: use the password that unlocked them."));
            const auto enter = [&](const QString& password) {
                w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
                w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(password);
                w.button(QWizard::FinishButton)->click();
            };
            Prompt::QueueMessageAnswer(QMessageBox::Ok);
            enter(QStringLiteral("another password"));
            QCOMPARE(ShownTexts(),
                     QStringList({"New stealth items join the unlocked ones only under their password."}));
            stayed = w.isVisible() && w.currentId() == 2;
            enter(kPassword);
        });
        QVERIFY(stayed);
        QVERIFY(ShownTexts().isEmpty());
        QCOMPARE(GridTitles(dlg), QStringList({"plans", "note.txt", "plans"}));
        QVERIFY(dlg.Carrier().IsModified());
    }

    // Deleting a stealth item hides the others again; when that fails the item stays and the window says why.
    void deleteSaysWhyTheItemStayed()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        const QString path = files.Path(QStringLiteral("cannot-shrink.bmp"));
        QVERIFY(test::WriteStealthThatCannotShrink(path.toStdString(), kPassword.toStdString()));
        OpenThroughCommand(dlg, path);
        DecodeWith(dlg, kPassword);
        ClickRow(dlg.Grid(), 1);
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        QTest::keyClick(&dlg.Grid(), Qt::Key_Delete);
        QCOMPARE(ShownTexts(), QStringList({"Do you really want to delete this information?",
                                            "The item was not deleted: the other stealth items could not be hidden "
                                            "again in this picture."}));
        QCOMPARE(GridTitles(dlg), QStringList({"a", "b"}));
        QVERIFY(!dlg.Carrier().IsModified());
    }

    // A picture too small for any stealth item: the choice says so instead of offering 0 bytes.
    void stealthWithoutRoomSaysWhy()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("tiny.bmp"), 16, 16));
        QCOMPARE(dlg.Carrier().StealthRefusal(), CarrierError::PictureTooFlat);
        AddMessage(dlg, [&](QWizard& w) {
            QRadioButton* stealth = Choice(w, "stealthRadio");
            QVERIFY(!stealth->isEnabled());
            QCOMPARE(stealth->text(), QStringLiteral("Stealth: this picture is too flat or too small"));
            QVERIFY(Choice(w, "classicRadio")->isChecked());
        });
    }

    // A payload that fills the picture leaves nothing free, however little the grid lists.
    void fullPayloadLeavesNothingFree()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, FilledCarrier(files, QStringLiteral("full.png"), PhotoCapacity() - 1));
        DecodeWith(dlg, kPassword);
        QCOMPARE(GridTitles(dlg), QStringList({"t"}));
        QCOMPARE(dlg.Carrier().StealthRefusal(), CarrierError::NotEnoughSpace);
        QCOMPARE(Label(dlg, "freeSpace")->text(), QStringLiteral("0%"));
    }

    // Beside classic items stealth is refused, with the reason under the choices.
    void stealthRefusedBesideClassicItems()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "a", "x", "password"}}, 96, 64));
        AddMessage(dlg, [&](QWizard& w) {
            QVERIFY(Choice(w, "classicRadio")->isChecked());
            QRadioButton* stealth = Choice(w, "stealthRadio");
            QVERIFY(!stealth->isEnabled());
            QCOMPARE(stealth->text(), QStringLiteral("Stealth"));
            auto* hint = w.findChild<QLabel*>(QStringLiteral("stealthHint"));
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->text(), QStringLiteral("hide stealth items in a picture without classic or sealed items"));
            // Sealing shows its own hint in that place.
            Choice(w, "sealCheck")->click();
            QVERIFY(!hint->isVisible());
        });
    }
};

QTEST_MAIN(MainWindowStealthTest)
#include "MainWindowStealthTest.moc"
