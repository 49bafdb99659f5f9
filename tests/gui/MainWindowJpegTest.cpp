// JPEG photos in the main window: the wizard preselects stealth items, which
// keep the picture a JPEG, and says what classic or sealed items make of it;
// Save and Save As offer the formats the picture's items survive in and turn
// the others down with the reason; the Check page says what its tests cannot
// see in a JPEG.
#include "tests/gui/MainWindowTestFixture.h"

#include "analysis/PictureAnalysis.h"
#include "controls/Resources.h"
#include "dialogs/CCheckDlg.h"
#include "tests/gui/support/ModalDriver.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWizard>

#include <functional>

using namespace quillmere;
using namespace quillmere::test;

namespace {

const QString kBmpFilter = QStringLiteral("Bitmap File (*.bmp)");
const QString kPngFilter = QStringLiteral("PNG Picture (*.png)");
const QString kJpegFilter = QStringLiteral("JPEG Picture (*.jpg *.jpeg)");
const QString kJpegHint = QStringLiteral(
    "Classic or sealed items make this picture a PNG when saved; careful observers can tell a PNG that was a JPEG.");

// A photograph written as JPEG (or as `format`), large enough for stealth items and the blind tests.
QString JpegPhoto(CarrierFiles& files, const QString& name, const char* format = "JPG")
{
    QImage photo(QStringLiteral(QUILLMERE_PHOTOS_DIR "/butterfly.png"));
    const QString path = files.Path(name);
    if (photo.isNull() || !photo.save(path, format, 90))
        qFatal("cannot write the JPEG photo");
    return path;
}

QByteArray Head(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(8) : QByteArray();
}

QRadioButton* Choice(QWizard& w, const char* name)
{
    return w.findChild<QRadioButton*>(QString::fromLatin1(name));
}

bool Shows(QWizard& w, const char* label)
{
    return w.findChild<QLabel*>(QString::fromLatin1(label))->isVisible();
}

// Runs Add with a message and looks at step 3 without finishing it.
void LookAtStep3(CCarrierDlg& dlg, const std::function<void(QWizard&)>& onStep3)
{
    ModalDriver driver;
    driver.On<QWizard>([&](QWizard& w) {
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(QStringLiteral("plans"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->setPlainText(QStringLiteral("the plan"));
        w.next();
        onStep3(w);
        w.reject();
    });
    ClickNavItem(dlg, 2);
    QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
}

// Answers a save dialog: checks what it offers, then accepts `name` typed into it (empty: cancels).
void AnswerSaveDialog(ModalDriver& driver, const QString& folder, const QStringList& filters, const QString& selected,
                      const QString& name)
{
    driver.On<QFileDialog>([=](QFileDialog& d) {
        d.setDirectory(folder);
        QCOMPARE(d.nameFilters(), filters);
        QCOMPARE(d.selectedNameFilter(), selected);
        QCOMPARE(d.defaultSuffix(), selected == kJpegFilter  ? QStringLiteral("jpg")
                                    : selected == kPngFilter ? QStringLiteral("png")
                                                             : QStringLiteral("bmp"));
        if (name.isEmpty()) {
            d.reject();
            return;
        }
        d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
        static_cast<QDialog&>(d).accept();
    });
}

void SaveAs(CCarrierDlg& dlg)
{
    const QKeyCombination keys = CCarrierDlg::SaveAsKeys()[0];
    QTest::keyClick(&dlg, keys.key(), keys.keyboardModifiers());
    QCoreApplication::processEvents();
}

} // namespace

class MainWindowJpegTest : public QObject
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

    // For a JPEG stealth comes first; classic and sealed stay choosable, with
    // what they make of the picture in the sealing hint's place. A BMP keeps
    // classic first and never shows the JPEG hint.
    void wizardPreselectsStealthForAJpeg_data()
    {
        QTest::addColumn<bool>("jpeg");
        QTest::newRow("JPEG") << true;
        QTest::newRow("BMP") << false;
    }
    void wizardPreselectsStealthForAJpeg()
    {
        QFETCH(bool, jpeg);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, JpegPhoto(files, jpeg ? QStringLiteral("photo.jpg") : QStringLiteral("photo.bmp"),
                                          jpeg ? "JPG" : "BMP"));
        QVERIFY(dlg.Carrier().StealthCapacity() > 0);
        LookAtStep3(dlg, [&](QWizard& w) {
            QCOMPARE(Choice(w, "stealthRadio")->isChecked(), jpeg);
            QCOMPARE(Choice(w, "classicRadio")->isChecked(), !jpeg);
            QVERIFY(Choice(w, "classicRadio")->isEnabled());
            QVERIFY(Choice(w, "sealCheck")->isEnabled());
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("jpegHint"))->text(), kJpegHint);
            QVERIFY(!Shows(w, "jpegHint"));
            QCOMPARE(Shows(w, "stealthHint"), jpeg);
            Choice(w, "classicRadio")->click();
            QCOMPARE(Shows(w, "jpegHint"), jpeg);
            QVERIFY(!Shows(w, "stealthHint"));
            Choice(w, "sealCheck")->click();
            QCOMPARE(Shows(w, "jpegHint"), jpeg);
            QCOMPARE(Shows(w, "sealHint"), !jpeg);
            Choice(w, "stealthRadio")->click();
            QVERIFY(!Shows(w, "jpegHint"));
            QVERIFY(Shows(w, "stealthHint"));
        });
    }

    // A file larger than the JPEG's stealth room: step 2 tells that room, step 3 starts on classic, and stealth
    // chosen all the same is refused on step 3 with the room and the ways out.
    void fileLargerThanTheStealthRoom()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, JpegPhoto(files, QStringLiteral("photo.jpg")));
        const quint64 room = dlg.Carrier().StealthFreeBytes();
        QVERIFY(room > 0 && room + 1000 < dlg.Carrier().FreeBytes());
        const QString big = files.Path(QStringLiteral("big.bin"));
        {
            QFile file(big);
            QByteArray bytes(static_cast<qsizetype>(room + 500), '\0');
            quint32 state = 7;
            for (char& c : bytes) {
                state = state * 1664525u + 1013904223u;
                c = static_cast<char>(state >> 24);
            }
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        bool stayed = false;
        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) {
            w.findChild<QRadioButton*>(QStringLiteral("diskFileRadio"))->setChecked(true);
            w.next();
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("freeSpaceLabel"))->text(),
                     QStringLiteral("The picture has %1 bytes free for stealth items.")
                         .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(room)));
            w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(big);
            w.next();
            QCOMPARE(w.currentId(), 2);
            QVERIFY(Choice(w, "classicRadio")->isChecked());
            QVERIFY(Shows(w, "jpegHint"));
            Choice(w, "stealthRadio")->click();
            w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("otter lantern"));
            w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("otter lantern"));
            Prompt::QueueMessageAnswer(QMessageBox::Ok);
            w.button(QWizard::FinishButton)->click();
            stayed = w.isVisible() && w.currentId() == 2;
            w.reject();
        });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QVERIFY(stayed);
        QCOMPARE(ShownTexts(), QStringList({QStringLiteral("Not enough stealth room: this picture carries stealth "
                                                           "items of up to %1 bytes. Hide a smaller item, or choose "
                                                           "classic or sealed protection, which make the picture a "
                                                           "PNG.")
                                                .arg(room)}));
        QCOMPARE(dlg.Carrier().ItemCount(), 0u);
    }

    // Once classic items are in it the picture is no JPEG any more: the hint has nothing left to warn of.
    void wizardBesideClassicItemsInAJpeg()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, JpegPhoto(files, QStringLiteral("photo.jpg")));
        QVERIFY(dlg.Carrier().AddMessage("m", "text", "password"));
        LookAtStep3(dlg, [&](QWizard& w) {
            QVERIFY(Choice(w, "classicRadio")->isChecked());
            QVERIFY(!Choice(w, "stealthRadio")->isEnabled());
            QVERIFY(!Shows(w, "jpegHint"));
        });
    }

    // An untouched JPEG: Save As offers every format, JPEG chosen, and writes the JPEG again.
    void saveAsKeepsAnUntouchedJpeg()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, JpegPhoto(files, QStringLiteral("photo.jpg")));
        ModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(files.Path(QString()));
            QCOMPARE(d.nameFilters(), QStringList({kBmpFilter, kPngFilter, kJpegFilter}));
            QCOMPARE(d.selectedNameFilter(), kJpegFilter);
            QCOMPARE(d.defaultSuffix(), QStringLiteral("jpg"));
            // Another type changes either of JPEG's extensions, and back.
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(name && types);
            name->setText(QStringLiteral("copy.jpeg"));
            QTest::keyClick(types, Qt::Key_Up);
            QCOMPARE(name->text(), QStringLiteral("copy.png"));
            QCOMPARE(d.defaultSuffix(), QStringLiteral("png"));
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(name->text(), QStringLiteral("copy.jpg"));
            static_cast<QDialog&>(d).accept();
        });
        SaveAs(dlg);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QVERIFY(Head(files.Path(QStringLiteral("copy.jpg"))).startsWith("\xff\xd8\xff"));
        QCOMPARE(StatusText(dlg), QStringLiteral("Saved as copy.jpg (JPEG)"));
    }

    // A photo that records its location keeps it when saved as JPEG unless the user says
    // otherwise at the save; everything else of the file stays either way.
    void saveAsAsksAboutTheLocation()
    {
        CarrierFiles files;
        const QString photo = files.Path(QStringLiteral("photo.jpg"));
        QVERIFY(QFile::copy(QStringLiteral(QUILLMERE_JPEG_DIR "/metadata.jpg"), photo));
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, photo);
        (void)Prompt::TakeShownMessages();
        const QString question = QStringLiteral("This photo records where it was taken (GPS).\n\nDo you want to "
                                                "remove the location? An observer may notice that it was removed.");
        for (const bool remove : {false, true}) {
            const QString copy = files.Path(remove ? QStringLiteral("nowhere.jpg") : QStringLiteral("kept.jpg"));
            Prompt::QueueFileAnswer(copy);
            Prompt::QueueMessageAnswer(remove ? QMessageBox::Yes : QMessageBox::No);
            SaveAs(dlg);
            QCOMPARE(Prompt::PendingAnswers(), 0);
            const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, question);
            QCOMPARE(shown[0].defaultButton, QMessageBox::No);
            QFile original(photo), written(copy);
            QVERIFY(original.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
            const QByteArray before = original.readAll(), after = written.readAll();
            QCOMPARE(after.size(), before.size());
            QCOMPARE(after == before, !remove);
            QVERIFY(after.contains("taken at home"));
        }
    }

    // Classic items in a JPEG: PNG chosen, BMP offered; a name asking for JPEG is
    // turned down with the reason and the dialog comes back with it.
    void classicItemsInAJpegSaveAsPng()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, JpegPhoto(files, QStringLiteral("photo.jpg")));
        QVERIFY(dlg.Carrier().AddMessage("m", "text", "password"));
        const QString folder = files.Path(QString());
        ModalDriver driver;
        AnswerSaveDialog(driver, folder, {kBmpFilter, kPngFilter}, kPngFilter, QStringLiteral("copy.jpg"));
        AnswerSaveDialog(driver, folder, {kBmpFilter, kPngFilter}, kPngFilter, QStringLiteral("copy"));
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        ClickNavItem(dlg, 1);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral("Classic and sealed items need exact pixels, which a JPEG "
                                                          "does not keep: save the picture as PNG or BMP.")});
        // The open file's name is offered as a PNG, then the name turned down as it was typed.
        QCOMPARE(Prompt::TakeProposedNames(),
                 QStringList({files.Path(QStringLiteral("photo.png")), files.Path(QStringLiteral("copy.jpg"))}));
        QVERIFY(!QFile::exists(files.Path(QStringLiteral("copy.jpg"))));
        QVERIFY(Head(files.Path(QStringLiteral("copy.png"))).startsWith("\x89PNG"));
        QVERIFY(!dlg.Carrier().IsModified());
        // The window holds that PNG now: the Check page and the next save see no JPEG.
        QCOMPARE(dlg.Carrier().Format(), CarrierFormat::Png);
        QVERIFY(dlg.Carrier().Jpeg() == nullptr);
        QVERIFY(!InspectCarrier(dlg.Carrier()).jpeg);
    }

    // Stealth items in a JPEG live in its coefficients: JPEG is the one format
    // offered, and a name asking for another is turned down with the reason;
    // saved as JPEG, Decode finds them again.
    void stealthItemsInAJpegStayJpeg()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetStealthCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, JpegPhoto(files, QStringLiteral("photo.jpg")));
        QVERIFY(dlg.Carrier().AddMessage("m", "text", "otter lantern", ItemProtection::Stealth));
        const QString folder = files.Path(QString());
        ModalDriver driver;
        AnswerSaveDialog(driver, folder, {kJpegFilter}, kJpegFilter, QStringLiteral("copy.png"));
        AnswerSaveDialog(driver, folder, {kJpegFilter}, kJpegFilter, QStringLiteral("copy"));
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        SaveAs(dlg);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(ShownTexts(),
                 QStringList{QStringLiteral("stealth items in a JPEG picture are kept only when it is saved as JPEG")});
        QVERIFY(!QFile::exists(files.Path(QStringLiteral("copy.png"))));
        const QString saved = files.Path(QStringLiteral("copy.jpg"));
        QVERIFY(Head(saved).startsWith("\xff\xd8\xff"));
        QCOMPARE(StatusText(dlg), QStringLiteral("Saved as copy.jpg (JPEG)"));
        QVERIFY(!dlg.Carrier().IsModified());

        OpenThroughCommand(dlg, saved);
        QVERIFY(dlg.Carrier().Jpeg() != nullptr);
        DecodeWith(dlg, QStringLiteral("otter lantern"));
        QCOMPARE(GridTitles(dlg), QStringList{QStringLiteral("m")});
        QCOMPARE(GridClasses(dlg), QStringList{QStringLiteral("Message (stealth)")});
        // The room left beside the unlocked item, not a new payload's, in the window and the wizard.
        const CCarrier& carrier = dlg.Carrier();
        QVERIFY(carrier.StealthFreeBytes() < carrier.StealthCapacity());
        QCOMPARE(Label(dlg, "freeSpace")->text(),
                 CCarrierDlg::FreeSpaceText(carrier.StealthUsedBytes(), carrier.StealthFreeBytes()));
        // However small the item, the room is no longer all free.
        QVERIFY(Label(dlg, "freeSpace")->text() != QStringLiteral("100%"));
        LookAtStep3(dlg, [&](QWizard& w) {
            QCOMPARE(Choice(w, "stealthRadio")->text(),
                     QStringLiteral("Stealth, up to %1 bytes").arg(carrier.StealthFreeBytes()));
        });
    }

    // The Check page on a JPEG: the format's findings do not apply, and the
    // note says what the pixel tests cannot see.
    void checkPageOnAJpeg()
    {
        CarrierFiles files;
        CCarrier carrier;
        QVERIFY(carrier.LoadBitmapFile(JpegPhoto(files, QStringLiteral("photo.jpg")).toStdString()));
        // As the window does when it opens a picture: the page analyses pixels.
        QVERIFY(carrier.EnsurePixels() == CarrierError::None);
        CCheckDlg page;
        page.show();
        QVERIFY(page.Check(carrier));
        QTRY_VERIFY_WITH_TIMEOUT(!page.Checking(), 20000);
        const QString findings = page.findChild<QLabel*>(QStringLiteral("findingsLabel"))->text();
        QVERIFY2(findings.startsWith(QStringLiteral(
                     "Quillmere carrier: does not apply to a JPEG; items in pixels need a lossless picture. ")),
                 qPrintable(findings));
        const QString note = page.findChild<QLabel*>(QStringLiteral("verdictNoteLabel"))->text();
        QVERIFY2(note.endsWith(QStringLiteral(" The blind tests ran on the JPEG's decoded pixels, which tell nothing "
                                              "about stealth items in its coefficients.")),
                 qPrintable(note));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("verdictLabel"))->text(),
                 CCheckDlg::VerdictText(page.Outcome().analysis));
    }
};

QTEST_MAIN(MainWindowJpegTest)
#include "MainWindowJpegTest.moc"
