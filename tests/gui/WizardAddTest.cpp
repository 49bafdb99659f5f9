/*
 * Drives the Add wizard through its three pages with simulated clicks and keys, checking titles,
 * buttons, the checks each page makes, the messages it shows and the result it fills. Run installs
 * a ModalDriver handler that performs a test's steps while RunAddWizard's modal loop is open,
 * closes the wizard if the steps stop early, and returns whether it finished; optional fit,
 * stealth and commit callbacks let a test answer the wizard's questions about room and adding.
 * Error boxes go through Prompt: a test queues an Ok answer before the click that raises one, then
 * ExpectError takes the recorded message. AddPage3 and CAddPage2 are also built alone to test
 * hints and field limits.
 */
#include "dialogs/AddPage3.h"
#include "dialogs/AddWizard.h"
#include "dialogs/CAddPage1.h"
#include "dialogs/CAddPage2.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWizard>
#include <QtTest>

#include <functional>

using namespace quillmere;
using quillmere::test::ModalDriver;

namespace {

// Looks a widget up by object name anywhere under parent; a missing one ends the whole run with
// qFatal, so callers use the pointer without checking it.
template <class T> T* Child(QWidget& parent, const char* name)
{
    // findChild searches the whole tree, so a field on a page that is not current is still found,
    // which some tests rely on.
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Sends one key event per character, with Key_unknown and the character as its text, so any
// character, non-ASCII included, reaches the widget as typed input and passes through the widget's
// own input checks; an empty text sends nothing.
void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A hidden or disabled button fails the test before any click. QVERIFY returns from Click only, so
// the calling steps go on and Run closes the wizard afterwards.
void Click(QWizard& w, QWizard::WizardButton which)
{
    QAbstractButton* button = w.button(which);
    QVERIFY(button->isVisible() && button->isEnabled());
    button->click();
}

// Takes every message recorded since the last take, so exactly one box must have been shown; it
// must carry the given text, the "Error" caption, the critical icon and only an Ok button.
void ExpectError(const QString& text)
{
    const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, text);
    QCOMPARE(shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(shown[0].icon, QMessageBox::Critical);
    QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Runs the wizard with one handler that drives it through all its steps.
bool Run(const std::function<void(QWizard&)>& steps, AddWizardResult& result, quint64 freeBytes = 1000,
         const AddFitCheck& fits = {}, const AddStealthOffer& stealth = {}, const AddCommit& commit = {})
{
    ModalDriver driver;
    // The handler runs when the wizard is shown modally, inside RunAddWizard below.
    driver.On<QWizard>([&](QWizard& w) {
        steps(w);
        // A handler that failed part-way leaves the wizard open: close it.
        if (w.isVisible())
            w.reject();
    });
    // RunAddWizard returns only after the handler has finished and the wizard has closed;
    // freeBytes is 1000 unless a test gives another value.
    const bool finished = RunAddWizard(nullptr, freeBytes, result, fits, stealth, commit);
    // A driver expectation that was never met is only reported as a warning here; tests that must
    // see every dialog check AllHandled themselves.
    if (!driver.AllHandled())
        qWarning("%s", qPrintable(driver.Failure()));
    return finished;
}

// Step 3's protection: sealed, or back to classic (a choice, not a check box to untick).
void ChooseSealed(QWidget& page, bool sealed)
{
    // setChecked on the radio button rather than a click: the protection choices are exclusive, so
    // checking classicRadio also clears sealCheck.
    page.findChild<QRadioButton*>(sealed ? QStringLiteral("sealCheck") : QStringLiteral("classicRadio"))
        ->setChecked(true);
}

} // namespace

class WizardAddTest : public QObject
{
    Q_OBJECT
private slots:
    // Prompt starts each test with its hooks reset, so no answer or message leaks in from an
    // earlier test.
    void init() { Prompt::ResetHooks(); }
    // Every answer a test queued must have been used by a box by the end of the test.
    void cleanup() { QCOMPARE(Prompt::PendingAnswers(), 0); }

    void walksThroughStepsWithTheirButtonsAndTitles()
    {
        AddWizardResult result;
        const bool finished = Run(
            [](QWizard& w) {
                // Page 0 is the choice of kind, with instant message checked by default and only
                // Next and Cancel usable.
                QCOMPARE(w.currentId(), 0);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 1 -- Select Type"));
                QVERIFY(Child<QRadioButton>(w, "instantMessageRadio")->isChecked());
                QVERIFY(!Child<QRadioButton>(w, "diskFileRadio")->isChecked());
                QVERIFY(!w.button(QWizard::BackButton)->isEnabled());
                QVERIFY(!w.button(QWizard::FinishButton)->isVisible());
                QVERIFY(!w.button(QWizard::HelpButton)->isVisible());
                QVERIFY(w.button(QWizard::CancelButton)->isEnabled());
                Click(w, QWizard::NextButton);

                QCOMPARE(w.currentId(), 1);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 2 -- Instant Message"));
                QVERIFY(w.button(QWizard::BackButton)->isEnabled());
                QVERIFY(!w.button(QWizard::FinishButton)->isVisible());
                QVERIFY(Child<QLineEdit>(w, "subjectEdit")->isVisible());
                QVERIFY(Child<QLineEdit>(w, "subjectEdit")->text().isEmpty());
                QVERIFY(!Child<QLineEdit>(w, "filePathEdit")->isVisible());
                // The 12345 free bytes given to Run are shown with a thousands separator.
                QCOMPARE(Child<QLabel>(w, "freeSpaceLabel")->text(),
                         QStringLiteral("The picture has 12,345 bytes free."));
                TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("Hello"));
                QTest::keyClicks(Child<QPlainTextEdit>(w, "contentEdit"), "line one");
                // Return inside the plain text edit starts a new line instead of pressing Next, so
                // the content becomes "line one\nline two".
                QTest::keyClick(Child<QPlainTextEdit>(w, "contentEdit"), Qt::Key_Return);
                QTest::keyClicks(Child<QPlainTextEdit>(w, "contentEdit"), "line two");
                Click(w, QWizard::NextButton);

                QCOMPARE(w.currentId(), 2);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 3 -- Set Password"));
                QVERIFY(w.button(QWizard::BackButton)->isEnabled());
                QVERIFY(w.button(QWizard::FinishButton)->isVisible());
                QVERIFY(!w.button(QWizard::NextButton)->isVisible());
                QCOMPARE(Child<QLineEdit>(w, "passwordEdit")->echoMode(), QLineEdit::Password);
                QCOMPARE(Child<QLineEdit>(w, "confirmEdit")->echoMode(), QLineEdit::Password);
                QVERIFY(!Child<QCheckBox>(w, "autoEncodeCheck")->isChecked());
                QTest::keyClicks(Child<QLineEdit>(w, "passwordEdit"), "pw");
                QTest::keyClicks(Child<QLineEdit>(w, "confirmEdit"), "pw");
                Child<QCheckBox>(w, "autoEncodeCheck")->click();

                // Back to step 2 restores its title.
                Click(w, QWizard::BackButton);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 2 -- Instant Message"));
                // Going back and forward again keeps what step 3 held: the result still has the
                // password and auto-encode set there.
                Click(w, QWizard::NextButton);
                Click(w, QWizard::FinishButton);
            },
            result, 12345);
        QVERIFY(finished);
        // Type 0 is an instant message; the disk-file tests below expect 1.
        QCOMPARE(result.m_nType, 0);
        QCOMPARE(result.m_strSubject, QStringLiteral("Hello"));
        QCOMPARE(result.m_strContent, QStringLiteral("line one\nline two"));
        QVERIFY(result.m_strFileName.isEmpty());
        QCOMPARE(result.m_strPassword, QStringLiteral("pw"));
        QVERIFY(result.m_bAutoEncode);
        // Classic protection is the default on step 3, so an item finished without a protection
        // choice is not sealed.
        QVERIFY(!result.m_bSeal);
    }

    // Each row names the page, by id, on which Cancel is clicked.
    void cancelFromAnyStepAddsNothing_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("step 1") << 0;
        QTest::newRow("step 2") << 1;
        QTest::newRow("step 3") << 2;
    }
    void cancelFromAnyStepAddsNothing()
    {
        QFETCH(int, step);
        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                // The subject is typed while page 0 is current, since Child finds fields on every
                // page; without it Next on page 1 would stop at the empty-subject check before
                // reaching step 3.
                TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("s"));
                while (w.currentId() < step)
                    Click(w, QWizard::NextButton);
                QCOMPARE(w.currentId(), step);
                Click(w, QWizard::CancelButton);
                // Cancel closes the wizard at once, from any page, and RunAddWizard then reports
                // that nothing was finished.
                QVERIFY(!w.isVisible());
            },
            result);
        QVERIFY(!finished);
    }

    void emptySubjectStaysOnStep2()
    {
        AddWizardResult result;
        Run(
            [](QWizard& w) {
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QPlainTextEdit>(w, "contentEdit"), "kept content");
                // The answer is queued before the click, because the error box opens and must
                // close within that click.
                Prompt::QueueMessageAnswer(QMessageBox::Ok);
                Click(w, QWizard::NextButton);
                ExpectError(QStringLiteral("Subject CAN'T be empty!"));
                QCOMPARE(w.currentId(), 1);
                // The refused Next keeps page 1 as it was, including the content typed before.
                QCOMPARE(Child<QPlainTextEdit>(w, "contentEdit")->toPlainText(), QStringLiteral("kept content"));
                // Blanks are a subject; nothing is trimmed.
                QTest::keyClicks(Child<QLineEdit>(w, "subjectEdit"), "  ");
                Click(w, QWizard::NextButton);
                QCOMPARE(w.currentId(), 2);
                // The two-blank subject passes without any box being shown.
                QVERIFY(Prompt::TakeShownMessages().isEmpty());
            },
            result);
    }

    void emptyContentIsAccepted()
    {
        AddWizardResult result;
        QVERIFY(Run(
            [](QWizard& w) {
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QLineEdit>(w, "subjectEdit"), "only a subject");
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QLineEdit>(w, "passwordEdit"), "p");
                QTest::keyClicks(Child<QLineEdit>(w, "confirmEdit"), "p");
                Click(w, QWizard::FinishButton);
            },
            result));
        QCOMPARE(result.m_strSubject, QStringLiteral("only a subject"));
        QVERIFY(result.m_strContent.isEmpty());
        // Auto-encode stays off unless its check box is ticked on step 3.
        QVERIFY(!result.m_bAutoEncode);
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    // A password is never cut: whether typed or pasted, it stays whole in the field, and Finish
    // refuses one too long for a classic item or too short for a sealed one, saying why.
    void passwordChecksOnFinish_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("error"); // empty: Finish closes the wizard
        const QString empty = QStringLiteral("Password CAN'T be empty!");
        const QString differ = QStringLiteral("Password and Confirm are NOT identical!");
        const QString tooLong = QStringLiteral(
            "The password is too long: at most 15 characters; tick Seal with strong protection for longer.");
        const QString tooShort =
            QStringLiteral("A sealed item needs a password of at least 8 characters: anyone who has the picture can "
                           "try short passwords one after another until one opens it.");
        const QString twenty = QStringLiteral("twenty characters!!!");
        // Either field empty gives the empty error, even when the other holds text: emptiness is
        // checked before the two are compared.
        QTest::newRow("both empty") << QString() << QString() << false << false << empty;
        QTest::newRow("confirm empty") << QStringLiteral("abc") << QString() << false << false << empty;
        QTest::newRow("password empty") << QString() << QStringLiteral("abc") << false << false << empty;
        // The comparison is case-sensitive: "Secret" and "secret" differ.
        QTest::newRow("differ in case") << QStringLiteral("Secret") << QStringLiteral("secret") << false << false
                                        << differ;
        QTest::newRow("differ in length")
            << QStringLiteral("abc") << QStringLiteral("abcd") << false << false << differ;
        QTest::newRow("identical") << QStringLiteral("Secret") << QStringLiteral("Secret") << false << false
                                   << QString();
        QTest::newRow("identical non-ascii")
            << QStringLiteral("\u00e9t\u00e9") << QStringLiteral("\u00e9t\u00e9") << false << false << QString();
        // Fifteen characters is the classic limit, so fifteen passes and the twenty-character rows
        // below are refused.
        QTest::newRow("classic, 15") << QStringLiteral("a").repeated(15) << QStringLiteral("a").repeated(15) << false
                                     << false << QString();
        QTest::newRow("classic, 20 typed") << twenty << twenty << false << false << tooLong;
        QTest::newRow("classic, 20 pasted") << twenty << twenty << false << true << tooLong;
        // Nine characters of two bytes each: the limit counts bytes.
        QTest::newRow("classic, 18 bytes") << QStringLiteral("\u00e9").repeated(9)
                                           << QStringLiteral("\u00e9").repeated(9) << false << false << tooLong;
        // A sealed item takes twenty characters, pasted or typed, since its limit is a minimum,
        // not a maximum.
        QTest::newRow("sealed, 20") << twenty << twenty << true << true << QString();
        // Seven characters are one short of the sealed minimum of eight; the row with eight passes
        // and the row with one is refused.
        QTest::newRow("sealed, 7") << QStringLiteral("1234567") << QStringLiteral("1234567") << true << false
                                   << tooShort;
        QTest::newRow("sealed, 8") << QStringLiteral("12345678") << QStringLiteral("12345678") << true << false
                                   << QString();
        QTest::newRow("sealed, 1") << QStringLiteral("x") << QStringLiteral("x") << true << false << tooShort;
    }
    void passwordChecksOnFinish()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, sealed);
        QFETCH(bool, pasted);
        QFETCH(QString, error);
        // Enters text either key by key or through the clipboard and the paste shortcut, which
        // needs the field to have focus.
        const auto enter = [pasted](QLineEdit* edit, const QString& text) {
            if (!pasted) {
                TypeText(edit, text);
                return;
            }
            QApplication::clipboard()->setText(text);
            edit->setFocus();
            QTest::keySequence(edit, QKeySequence::Paste);
        };
        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QLineEdit>(w, "subjectEdit"), "s");
                Click(w, QWizard::NextButton);
                if (sealed)
                    Child<QRadioButton>(w, "sealCheck")->click();
                enter(Child<QLineEdit>(w, "passwordEdit"), password);
                enter(Child<QLineEdit>(w, "confirmEdit"), confirm);
                // Both fields hold the full text even when it is over the classic limit, so the
                // limit is applied on Finish and not by the field.
                QCOMPARE(Child<QLineEdit>(w, "passwordEdit")->text(), password);
                QCOMPARE(Child<QLineEdit>(w, "confirmEdit")->text(), confirm);
                // An answer is queued only for a row that expects a box; an unused one would fail
                // cleanup.
                if (!error.isEmpty())
                    Prompt::QueueMessageAnswer(QMessageBox::Ok);
                Click(w, QWizard::FinishButton);
                // A row without an error must see the wizard closed by Finish.
                if (error.isEmpty()) {
                    QVERIFY(!w.isVisible());
                    return;
                }
                ExpectError(error);
                // A refused Finish keeps the wizard open on step 3 with both fields untouched,
                // ready for another try.
                QVERIFY(w.isVisible());
                QCOMPARE(w.currentId(), 2);
                QCOMPARE(Child<QLineEdit>(w, "passwordEdit")->text(), password);
                QCOMPARE(Child<QLineEdit>(w, "confirmEdit")->text(), confirm);
            },
            result);
        // RunAddWizard reports a finished wizard exactly for the rows without an error.
        QCOMPARE(finished, error.isEmpty());
        if (finished) {
            QCOMPARE(result.m_strPassword, password);
            QCOMPARE(result.m_bSeal, sealed);
        }
        // No message may be left unexamined: ExpectError took the only one shown.
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    // Under the password: a classic item's limit, or how long a sealed item's password is and
    // which kinds of character it mixes; it follows the typing and the check box.
    // The stealth choice offers the room there is, or says why there is none.
    void stealthChoiceSaysWhatItOffers_data()
    {
        // Each row: the stealth room offered, the mixed, only and scansNotKept flags, and the text
        // the stealth choice must show.
        QTest::addColumn<quint64>("capacity");
        QTest::addColumn<bool>("mixed");
        QTest::addColumn<bool>("only");
        QTest::addColumn<bool>("scansNotKept");
        QTest::addColumn<QString>("text");
        // With room the text gives the byte count without a separator, as "up to 1234 bytes".
        QTest::newRow("room") << quint64{1234} << false << false << false
                              << QStringLiteral("Stealth, up to 1234 bytes");
        // With no room, a picture holding classic items shows plain "Stealth"; the other rows show
        // a reason chosen by the flag set.
        QTest::newRow("beside classic items") << quint64{0} << true << false << false << QStringLiteral("Stealth");
        QTest::newRow("no room in the picture") << quint64{0} << false << false << false
                                                << QStringLiteral("Stealth: this picture is too flat or too small");
        QTest::newRow("unlocked payload full")
            << quint64{0} << false << true << false << QStringLiteral("Stealth: the unlocked items leave no room");
        QTest::newRow("scans a save cannot keep")
            << quint64{0} << false << false << true << QStringLiteral("Stealth: a save cannot keep this JPEG's scans");
    }
    void stealthChoiceSaysWhatItOffers()
    {
        QFETCH(quint64, capacity);
        QFETCH(bool, mixed);
        QFETCH(bool, only);
        QFETCH(bool, scansNotKept);
        QFETCH(QString, text);
        AddPage3 page;
        page.show();
        // Only the fields of the row are set; the offer's other fields keep their defaults.
        AddStealthOffer offer;
        offer.capacity = capacity;
        offer.mixed = mixed;
        offer.scansNotKept = scansNotKept;
        offer.only = only;
        page.OfferStealth(offer);
        auto* stealth = page.findChild<QRadioButton*>(QStringLiteral("stealthRadio"));
        QCOMPARE(stealth->text(), text);
        // The stealth choice is enabled exactly when it offers some room.
        QCOMPARE(stealth->isEnabled(), capacity > 0);
    }

    // Under the choices: beside unlocked stealth items the hint asks for their password; in a picture that may
    // hold stealth items nobody unlocked, classic and sealed say those are lost, as the stealth choice does.
    void hintsUnderTheChoices_data()
    {
        // Each row: the offer's only and unseen flags, the protection clicked, the stealth hint's
        // text, empty when hidden, and whether the replace and seal hints show.
        QTest::addColumn<bool>("only");
        QTest::addColumn<bool>("unseen");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("stealthHint"); // empty: hidden
        QTest::addColumn<bool>("replaceHint");
        QTest::addColumn<bool>("sealHint");
        const QString replaces = QStringLiteral("Hiding under a new password replaces any stealth items this program "
                                                "has not unlocked: their password then finds nothing.");
        const QString join = QStringLiteral("New stealth items join the unlocked ones: use the password that "
                                            "unlocked them.");
        // Beside unlocked stealth items the stealth hint asks for their password; over stealth
        // items nobody unlocked it says a new password replaces them.
        QTest::newRow("unlocked payload") << true << false << "stealthRadio" << join << false << false;
        QTest::newRow("new payload") << false << true << "stealthRadio" << replaces << false << false;
        // Classic or sealed over an unseen payload shows the replace hint instead; sealed adds its
        // own hint as well.
        QTest::newRow("classic over an unseen payload")
            << false << true << "classicRadio" << QString() << true << false;
        QTest::newRow("sealed over an unseen payload") << false << true << "sealCheck" << QString() << true << true;
        QTest::newRow("classic beside items") << false << false << "classicRadio" << QString() << false << false;
    }
    void hintsUnderTheChoices()
    {
        QFETCH(bool, only);
        QFETCH(bool, unseen);
        QFETCH(QString, choice);
        QFETCH(QString, stealthHint);
        QFETCH(bool, replaceHint);
        QFETCH(bool, sealHint);
        AddPage3 page;
        page.show();
        AddStealthOffer offer;
        // A room of 500 keeps the stealth choice enabled, so every row can click it.
        offer.capacity = 500;
        offer.only = only;
        offer.unseen = unseen;
        page.OfferStealth(offer);
        page.findChild<QRadioButton*>(choice)->click();
        auto* stealth = page.findChild<QLabel*>(QStringLiteral("stealthHint"));
        QCOMPARE(stealth->isVisible(), !stealthHint.isEmpty());
        if (!stealthHint.isEmpty())
            QCOMPARE(stealth->text(), stealthHint);
        auto* replace = page.findChild<QLabel*>(QStringLiteral("replaceHint"));
        QCOMPARE(replace->isVisible(), replaceHint);
        // The replace hint's text is checked even in rows where it stays hidden.
        QCOMPARE(replace->text(), QStringLiteral("Stealth items this program has not unlocked are lost."));
        auto* seal = page.findChild<QLabel*>(QStringLiteral("sealHint"));
        QCOMPARE(seal->isVisible(), sealHint);
        // Each hint on lines of its own.
        if (replaceHint && sealHint)
            QVERIFY(!replace->geometry().intersects(seal->geometry()));
    }

    // Finish adds the item through the creator: a refusal is shown over step 3, which keeps everything typed
    // for another try, as does an adding the user cancelled; the wizard closes once the item is in.
    void finishStaysOnStep3WhenTheItemIsRefused()
    {
        QList<AddWizardResult> committed;
        // The creator's answers, used in order: refused with a reason, then cancelled by the user,
        // then added.
        QList<AddOutcome> outcomes = {
            {AddOutcome::Kind::Refused, QStringLiteral("New stealth items join the unlocked ones only under their "
                                                       "password.")},
            {AddOutcome::Kind::Cancelled, QString()},
            {AddOutcome::Kind::Added, QString()}};
        // Each call records the item it was given and returns the next outcome, so the list of
        // items shows what each Finish sent.
        const AddCommit commit = [&](const AddWizardResult& item) {
            committed << item;
            return outcomes.takeFirst();
        };
        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                Click(w, QWizard::NextButton);
                TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("plans"));
                QTest::keyClicks(Child<QPlainTextEdit>(w, "contentEdit"), "the long message");
                Click(w, QWizard::NextButton);
                TypeText(Child<QLineEdit>(w, "passwordEdit"), QStringLiteral("wrong one"));
                TypeText(Child<QLineEdit>(w, "confirmEdit"), QStringLiteral("wrong one"));
                // Only the refusal shows a box, so one answer is queued for the first Finish.
                Prompt::QueueMessageAnswer(QMessageBox::Ok);
                Click(w, QWizard::FinishButton);
                ExpectError(QStringLiteral("New stealth items join the unlocked ones only under their password."));
                QVERIFY(w.isVisible());
                QCOMPARE(w.currentId(), 2);
                QCOMPARE(Child<QLineEdit>(w, "passwordEdit")->text(), QStringLiteral("wrong one"));

                // The cancelled adding shows no box and keeps the wizard on step 3.
                Click(w, QWizard::FinishButton);
                QVERIFY(Prompt::TakeShownMessages().isEmpty());
                QVERIFY(w.isVisible());
                QCOMPARE(w.currentId(), 2);

                // Going back to step 2 and forward again keeps the content typed earlier.
                Click(w, QWizard::BackButton);
                QCOMPARE(Child<QPlainTextEdit>(w, "contentEdit")->toPlainText(), QStringLiteral("the long message"));
                Click(w, QWizard::NextButton);
                // setText replaces the old password in each field in one step, where typing would
                // add to it.
                Child<QLineEdit>(w, "passwordEdit")->setText(QStringLiteral("right one"));
                Child<QLineEdit>(w, "confirmEdit")->setText(QStringLiteral("right one"));
                Click(w, QWizard::FinishButton);
                QVERIFY(!w.isVisible());
            },
            result, 1000, {}, {}, commit);
        QVERIFY(finished);
        // Three Finish clicks reach the creator three times; the first item carries what was typed
        // at the start.
        QCOMPARE(committed.size(), 3);
        QCOMPARE(committed[0].m_strPassword, QStringLiteral("wrong one"));
        QCOMPARE(committed[0].m_strContent, QStringLiteral("the long message"));
        QCOMPARE(committed[2].m_strPassword, QStringLiteral("right one"));
        // The result is the item that was finally added.
        QCOMPARE(result.m_strPassword, QStringLiteral("right one"));
    }

    // Step 2 tells the room of the protection step 3 starts on: a JPEG's stealth room, or beside unlocked
    // stealth items what they leave; otherwise the classic room.
    void step2TellsTheRoomOfThePreselectedProtection_data()
    {
        // Each row: whether the picture is a JPEG, the offer's only flag, the stealth room, and
        // the text step 2 must show for 8999980 free bytes.
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<bool>("only");
        QTest::addColumn<quint64>("capacity");
        QTest::addColumn<QString>("text");
        // A JPEG with stealth room, or a picture beside unlocked stealth items, gives the stealth
        // room, with the singular "byte" for 1.
        QTest::newRow("JPEG") << true << false << quint64(8285)
                              << QStringLiteral("The picture has 8,285 bytes free for stealth items.");
        QTest::newRow("unlocked payload")
            << false << true << quint64(1) << QStringLiteral("The picture has 1 byte free for stealth items.");
        // A JPEG with no stealth room, and any picture that is neither, gives the classic room:
        // the free bytes, 8,999,980 with separators.
        QTest::newRow("JPEG without stealth room")
            << true << false << quint64(0) << QStringLiteral("The picture has 8,999,980 bytes free.");
        QTest::newRow("PNG") << false << false << quint64(8285)
                             << QStringLiteral("The picture has 8,999,980 bytes free.");
    }
    void step2TellsTheRoomOfThePreselectedProtection()
    {
        QFETCH(bool, jpeg);
        QFETCH(bool, only);
        QFETCH(quint64, capacity);
        QFETCH(QString, text);
        AddStealthOffer offer;
        offer.jpeg = jpeg;
        offer.only = only;
        offer.capacity = capacity;
        AddWizardResult result;
        Run(
            [&](QWizard& w) {
                Click(w, QWizard::NextButton);
                // Only step 2's label is checked; the handler then ends with the wizard open and
                // Run closes it.
                QCOMPARE(Child<QLabel>(w, "freeSpaceLabel")->text(), text);
            },
            result, 8999980, {}, offer);
    }

    // In a JPEG stealth is preselected only for an item its room takes; one it does not take starts on classic,
    // and Finish with stealth chosen all the same names the stealth room and the ways out.
    void jpegStealthGivesWayToAnItemItCannotTake()
    {
        bool stealthFits = false;
        // The check answers no room for a stealth item while stealthFits is false, and fits for
        // everything else.
        const AddFitCheck fits = [&](const AddWizardResult& item) {
            return item.m_bStealth && !stealthFits ? AddFit::NoRoom : AddFit::Fits;
        };
        AddStealthOffer offer;
        offer.jpeg = true;
        offer.capacity = 8285;
        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                Click(w, QWizard::NextButton);
                TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("big"));
                Click(w, QWizard::NextButton);
                QCOMPARE(w.currentId(), 2);
                // The item does not fit the stealth room, so step 3 starts on classic and shows
                // the JPEG hint.
                QVERIFY(Child<QRadioButton>(w, "classicRadio")->isChecked());
                QVERIFY(Child<QLabel>(w, "jpegHint")->isVisible());
                // A smaller item: back on stealth, the page's choice as long as the user made none.
                Click(w, QWizard::BackButton);
                // While the user has made no choice, each visit to step 3 asks again: a stealth
                // item that fits brings the preselection back to stealth, and one that does not
                // returns it to classic.
                stealthFits = true;
                Click(w, QWizard::NextButton);
                QVERIFY(Child<QRadioButton>(w, "stealthRadio")->isChecked());
                Click(w, QWizard::BackButton);
                stealthFits = false;
                Click(w, QWizard::NextButton);
                QVERIFY(Child<QRadioButton>(w, "classicRadio")->isChecked());

                // Clicking stealth makes it the user's own choice, which later visits keep.
                Child<QRadioButton>(w, "stealthRadio")->click();
                Child<QLineEdit>(w, "passwordEdit")->setText(QStringLiteral("long enough"));
                Child<QLineEdit>(w, "confirmEdit")->setText(QStringLiteral("long enough"));
                // Finish asks again whether the item fits; the no-room answer shows the message
                // naming the 8285 bytes of stealth room.
                Prompt::QueueMessageAnswer(QMessageBox::Ok);
                Click(w, QWizard::FinishButton);
                ExpectError(QStringLiteral("Not enough stealth room: this picture carries stealth items of up to "
                                           "8285 bytes. Hide a smaller item, or choose classic or sealed "
                                           "protection, which make the picture a PNG."));
                QCOMPARE(w.currentId(), 2);
                // The user's own choice stays.
                Click(w, QWizard::BackButton);
                Click(w, QWizard::NextButton);
                QVERIFY(Child<QRadioButton>(w, "stealthRadio")->isChecked());
                stealthFits = true;
                // With the item now fitting, Finish goes through and the wizard closes.
                Click(w, QWizard::FinishButton);
            },
            result, 8999980, fits, offer);
        QVERIFY(finished);
        QVERIFY(result.m_bStealth);
    }

    void passwordHintFollowsTheProtection_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("hint");
        // The classic hint is the same whatever the password holds, empty or over the limit.
        const QString classic = QStringLiteral("at most 15 characters; tick Seal with strong protection for longer");
        QTest::newRow("classic, empty") << QString() << false << classic;
        QTest::newRow("classic, too long") << QStringLiteral("twenty characters!!!") << false << classic;
        QTest::newRow("sealed, empty") << QString() << true
                                       << QStringLiteral("at least 8 characters; a long passphrase is best");
        // A sealed hint gives the character count, adds "at least 8 needed" while too short, and
        // lists the kinds used in a fixed order: lower case, capital, digits, other. "abc1" gives
        // 4 characters of lower case letters and digits.
        QTest::newRow("sealed, short") << QStringLiteral("abc1") << true
                                       << QStringLiteral(
                                              "4 characters, at least 8 needed; uses lower case letters, digits");
        // "Tr0ub4dor&3" has 11 characters and all four kinds; in the passphrase the spaces count
        // as other characters.
        QTest::newRow("sealed, every kind")
            << QStringLiteral("Tr0ub4dor&3") << true
            << QStringLiteral("11 characters; uses lower case letters, capital letters, digits, other characters");
        QTest::newRow("sealed, passphrase")
            << QStringLiteral("correct horse battery staple") << true
            << QStringLiteral("28 characters; uses lower case letters, other characters");
        // Four characters of three bytes each pass the minimum, which counts bytes.
        QTest::newRow("sealed, four of three bytes") << QStringLiteral("\u5bc6\u7801\u5bc6\u7801") << true
                                                     << QStringLiteral("4 characters; uses other characters");
    }
    void passwordHintFollowsTheProtection()
    {
        QFETCH(QString, password);
        QFETCH(bool, sealed);
        QFETCH(QString, hint);
        AddPage3 page;
        page.show();
        auto* label = page.findChild<QLabel*>(QStringLiteral("passwordHint"));
        QVERIFY(label);
        // The protection is chosen before typing, so the hint is first worked out under that
        // choice.
        ChooseSealed(page, sealed);
        TypeText(page.findChild<QLineEdit*>(QStringLiteral("passwordEdit")), password);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), hint);
        // The other protection's hint, and back.
        ChooseSealed(page, !sealed);
        QVERIFY(label->text() != hint);
        ChooseSealed(page, sealed);
        QCOMPARE(label->text(), hint);
    }

    void fileMustOpenForReading_data()
    {
        // Each row names a path in a fresh temporary folder, or none, and whether Next accepts it.
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("existing file") << QStringLiteral("file") << true;
        // An empty file is accepted: it opens for reading even with nothing in it; a folder and a
        // missing file are refused.
        QTest::newRow("empty file") << QStringLiteral("empty") << true;
        QTest::newRow("missing file") << QStringLiteral("missing") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("nothing typed") << QString() << false;
    }
    void fileMustOpenForReading()
    {
        QFETCH(QString, which);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("file")));
        // The plain file gets the 7 bytes of "payload".
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("payload") == 7);
        file.close();
        QFile empty(dir.filePath(QStringLiteral("empty")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // With nothing to type the path stays empty, and TypeText then sends no keys.
        const QString path = which.isEmpty() ? QString() : dir.filePath(which);

        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                Child<QRadioButton>(w, "diskFileRadio")->click();
                Click(w, QWizard::NextButton);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 2 -- Disk File"));
                QVERIFY(Child<QLineEdit>(w, "filePathEdit")->isVisible());
                QVERIFY(Child<QAbstractButton>(w, "browseButton")->isVisible());
                QVERIFY(!Child<QLineEdit>(w, "subjectEdit")->isVisible());
                QVERIFY(!Child<QPlainTextEdit>(w, "contentEdit")->isVisible());
                TypeText(Child<QLineEdit>(w, "filePathEdit"), path);
                // Only a refused path raises a box, so only then is an answer queued.
                if (!accepted)
                    Prompt::QueueMessageAnswer(QMessageBox::Ok);
                Click(w, QWizard::NextButton);
                if (!accepted) {
                    ExpectError(QStringLiteral("File NOT exist or CAN'T be opened!"));
                    QCOMPARE(w.currentId(), 1);
                    // The refused path stays in the field; the handler returns and Run closes the
                    // wizard.
                    QCOMPARE(Child<QLineEdit>(w, "filePathEdit")->text(), path);
                    return;
                }
                QCOMPARE(w.currentId(), 2);
                QTest::keyClicks(Child<QLineEdit>(w, "passwordEdit"), "k");
                QTest::keyClicks(Child<QLineEdit>(w, "confirmEdit"), "k");
                Click(w, QWizard::FinishButton);
            },
            result);
        // The wizard finishes exactly for the paths that open; the result then carries the path
        // and no subject.
        QCOMPARE(finished, accepted);
        if (finished) {
            QCOMPARE(result.m_nType, 1);
            QCOMPARE(result.m_strFileName, path);
            QVERIFY(result.m_strSubject.isEmpty());
        }
    }

    // Subject, content and path all survive switching the kind of item back and forth; only the
    // fields of the chosen kind are shown and used.
    void switchingKindsKeepsBothGroups()
    {
        AddWizardResult result;
        QVERIFY(Run(
            [](QWizard& w) {
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QLineEdit>(w, "subjectEdit"), "the subject");
                QTest::keyClicks(Child<QPlainTextEdit>(w, "contentEdit"), "the content");
                Click(w, QWizard::BackButton);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 1 -- Select Type"));
                QVERIFY(Child<QRadioButton>(w, "instantMessageRadio")->isChecked());
                Child<QRadioButton>(w, "diskFileRadio")->click();
                Click(w, QWizard::NextButton);
                QVERIFY(!Child<QLineEdit>(w, "subjectEdit")->isVisible());
                QTest::keyClicks(Child<QLineEdit>(w, "filePathEdit"), "/typed/path");
                Click(w, QWizard::BackButton);
                QVERIFY(Child<QRadioButton>(w, "diskFileRadio")->isChecked());
                Child<QRadioButton>(w, "instantMessageRadio")->click();
                Click(w, QWizard::NextButton);
                QCOMPARE(w.windowTitle(), QStringLiteral("Add: Step 2 -- Instant Message"));
                QCOMPARE(Child<QLineEdit>(w, "subjectEdit")->text(), QStringLiteral("the subject"));
                QCOMPARE(Child<QPlainTextEdit>(w, "contentEdit")->toPlainText(), QStringLiteral("the content"));
                // The path typed for the disk file is still in its field, hidden, after switching
                // back to a message.
                QCOMPARE(Child<QLineEdit>(w, "filePathEdit")->text(), QStringLiteral("/typed/path"));
                QVERIFY(!Child<QLineEdit>(w, "filePathEdit")->isVisible());
                // The missing path is not checked for a message.
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QLineEdit>(w, "passwordEdit"), "pw");
                QTest::keyClicks(Child<QLineEdit>(w, "confirmEdit"), "pw");
                Click(w, QWizard::FinishButton);
            },
            result));
        QCOMPARE(result.m_nType, 0);
        QCOMPARE(result.m_strSubject, QStringLiteral("the subject"));
        QCOMPARE(result.m_strContent, QStringLiteral("the content"));
        // A message's result carries no file name, even though the path field holds one.
        QVERIFY(result.m_strFileName.isEmpty());
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    void browseFillsPathUnlessCancelled()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("chosen.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AddWizardResult result;
        QVERIFY(Run(
            [&](QWizard& w) {
                Child<QRadioButton>(w, "diskFileRadio")->click();
                Click(w, QWizard::NextButton);
                auto* edit = Child<QLineEdit>(w, "filePathEdit");
                // The queued name is what the browse button receives and puts into the field.
                Prompt::QueueFileAnswer(file.fileName());
                Child<QAbstractButton>(w, "browseButton")->click();
                QCOMPARE(edit->text(), file.fileName());
                // An empty answer, as from a cancelled browse, leaves the path already in the
                // field.
                Prompt::QueueFileAnswer(QString()); // cancelled
                Child<QAbstractButton>(w, "browseButton")->click();
                QCOMPARE(edit->text(), file.fileName());
                Click(w, QWizard::NextButton);
                QTest::keyClicks(Child<QLineEdit>(w, "passwordEdit"), "pw");
                QTest::keyClicks(Child<QLineEdit>(w, "confirmEdit"), "pw");
                Click(w, QWizard::FinishButton);
            },
            result));
        QCOMPARE(result.m_nType, 1);
        QCOMPARE(result.m_strFileName, file.fileName());
    }

    // Here no file answer is queued, so browsing opens a real QFileDialog, which the second
    // handler takes while the wizard's handler is still inside the click.
    void browseOpensAddFileDialog()
    {
        // The real dialog this time: an open dialog for any existing file.
        ModalDriver driver;
        bool sawDialog = false;
        driver
            .On<QWizard>([](QWizard& w) {
                Child<QRadioButton>(w, "diskFileRadio")->click();
                Click(w, QWizard::NextButton);
                Child<QLineEdit>(w, "filePathEdit")->setText(QStringLiteral("kept"));
                Child<QAbstractButton>(w, "browseButton")->click();
                // The rejected dialog leaves the text set before browsing in the field.
                QCOMPARE(Child<QLineEdit>(w, "filePathEdit")->text(), QStringLiteral("kept"));
                w.reject();
            })
            .On<QFileDialog>([&](QFileDialog& d) {
                sawDialog = true;
                QCOMPARE(d.windowTitle(), QStringLiteral("Add File"));
                QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText(),
                         QStringLiteral("All Files (*.*)"));
                QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
                QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
                QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
                d.reject();
            });
        AddWizardResult result;
        // The wizard was rejected, so RunAddWizard returns false; it is given no free space.
        QVERIFY(!RunAddWizard(nullptr, 0, result));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QVERIFY(sawDialog);
    }

    void nextAsksWhetherTheItemFits_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("answer"); // AddFit of the first check; the second says it fits
        QTest::addColumn<QString>("error");
        QTest::newRow("message fits") << false << int(AddFit::Fits) << QString();
        QTest::newRow("message too big") << false << int(AddFit::NoRoom) << "Not enough carrier free space!";
        QTest::newRow("file too big") << true << int(AddFit::NoRoom) << "Not enough carrier free space!";
        QTest::newRow("file unreadable") << true << int(AddFit::Unreadable) << "File NOT exist or CAN'T be opened!";
    }
    void nextAsksWhetherTheItemFits()
    {
        QFETCH(bool, file);
        QFETCH(int, answer);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile source(dir.filePath(QStringLiteral("big.bin")));
        QVERIFY(source.open(QIODevice::WriteOnly) && source.write("payload") == 7);
        source.close();

        QList<AddWizardResult> asked;
        const AddFitCheck fits = [&](const AddWizardResult& item) {
            asked << item;
            // Only the first call gives the row's answer; every later call answers that the item
            // fits, so the retried Next goes through.
            return asked.size() == 1 ? AddFit(answer) : AddFit::Fits;
        };
        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                if (file)
                    Child<QRadioButton>(w, "diskFileRadio")->click();
                Click(w, QWizard::NextButton);
                // Nothing is asked before the page's own checks pass.
                if (!file) {
                    Prompt::QueueMessageAnswer(QMessageBox::Ok);
                    Click(w, QWizard::NextButton);
                    ExpectError(QStringLiteral("Subject CAN'T be empty!"));
                    // The empty-subject refusal happens before the fit check is called at all.
                    QVERIFY(asked.isEmpty());
                    TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("subject"));
                    QTest::keyClicks(Child<QPlainTextEdit>(w, "contentEdit"), "content");
                } else {
                    TypeText(Child<QLineEdit>(w, "filePathEdit"), source.fileName());
                }
                if (!error.isEmpty())
                    Prompt::QueueMessageAnswer(QMessageBox::Ok);
                Click(w, QWizard::NextButton);
                if (!error.isEmpty()) {
                    ExpectError(error);
                    QCOMPARE(w.currentId(), 1);
                    if (file)
                        QCOMPARE(Child<QLineEdit>(w, "filePathEdit")->text(), source.fileName());
                    else
                        QCOMPARE(Child<QPlainTextEdit>(w, "contentEdit")->toPlainText(), QStringLiteral("content"));
                    // After a refused Next the same item is sent again and now fits.
                    Click(w, QWizard::NextButton);
                }
                QCOMPARE(w.currentId(), 2);
                QTest::keyClicks(Child<QLineEdit>(w, "passwordEdit"), "pw");
                QTest::keyClicks(Child<QLineEdit>(w, "confirmEdit"), "pw");
                Click(w, QWizard::FinishButton);
            },
            result, 1000, fits);
        QVERIFY(finished);
        // One check when the first answer fits, two when it was refused and retried.
        QCOMPARE(asked.size(), error.isEmpty() ? 1 : 2);
        QCOMPARE(asked[0].m_nType, file ? 1 : 0);
        QCOMPARE(asked[0].m_strSubject, file ? QString() : QStringLiteral("subject"));
        QCOMPARE(asked[0].m_strContent, file ? QString() : QStringLiteral("content"));
        QCOMPARE(asked[0].m_strFileName, file ? source.fileName() : QString());
        // The check is made when leaving step 2, before a password exists, so the item it gets
        // carries none.
        QVERIFY(asked[0].m_strPassword.isEmpty());
    }

    // Unchecked by default, without its hint; checked, the hint shows and Finish asks once more
    // whether the item fits, now sealed. Unchecked again, the long password is refused on Finish.
    void sealCheckBoxTakesLongerPasswordsAndAsksForRoom()
    {
        // Two hundred characters, far over the classic limit of fifteen.
        const QString longPassword = QStringLiteral("p").repeated(200);
        QList<AddWizardResult> asked;
        // Sealed items are first answered with no room; the answer changes to fits before the last
        // Finish.
        AddFit sealedAnswer = AddFit::NoRoom;
        const AddFitCheck fits = [&](const AddWizardResult& item) {
            asked << item;
            // Unsealed items always fit, so leaving step 2 passes and the classic Finish is
            // refused only for the password.
            return item.m_bSeal ? sealedAnswer : AddFit::Fits;
        };
        // Two answers are queued up front, one for each error box the steps raise.
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        AddWizardResult result;
        const bool finished = Run(
            [&](QWizard& w) {
                Click(w, QWizard::NextButton);
                TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("s"));
                Click(w, QWizard::NextButton);
                QCOMPARE(w.currentId(), 2);
                auto* seal = Child<QRadioButton>(w, "sealCheck");
                auto* hint = Child<QLabel>(w, "sealHint");
                QCOMPARE(seal->text(), QStringLiteral("Seal with strong protection"));
                QVERIFY(!seal->isChecked());
                QVERIFY(!hint->isVisible());
                seal->click();
                QVERIFY(hint->isVisible());
                QCOMPARE(hint->text(), QStringLiteral("Older versions of Quillmere cannot read a sealed item."));
                TypeText(Child<QLineEdit>(w, "passwordEdit"), longPassword);
                TypeText(Child<QLineEdit>(w, "confirmEdit"), longPassword);
                // The confirmation holds all 200 characters, so the fields do not cut a long
                // password.
                QCOMPARE(Child<QLineEdit>(w, "confirmEdit")->text(), longPassword);

                // The first Finish with seal chosen asks the fit check again and gets no room.
                Click(w, QWizard::FinishButton);
                ExpectError(QStringLiteral("Not enough carrier free space!"));
                QCOMPARE(w.currentId(), 2);

                Child<QRadioButton>(w, "classicRadio")->click();
                QVERIFY(!hint->isVisible());
                // The classic Finish refuses the long password without asking the fit check: the
                // three checks recorded come from step 2 and the two sealed Finish clicks.
                Click(w, QWizard::FinishButton);
                ExpectError(QStringLiteral(
                    "The password is too long: at most 15 characters; tick Seal with strong protection for longer."));
                QCOMPARE(w.currentId(), 2);

                sealedAnswer = AddFit::Fits;
                seal->click();
                Click(w, QWizard::FinishButton);
            },
            result, 1000, fits);
        QVERIFY(finished);
        QVERIFY(result.m_bSeal);
        QCOMPARE(result.m_strPassword, longPassword);
        QCOMPARE(asked.size(), 3);
        QVERIFY(!asked[0].m_bSeal);
        QVERIFY(asked[1].m_bSeal && asked[2].m_bSeal);
        QCOMPARE(asked[1].m_strSubject, QStringLiteral("s"));
        // The sealed check carries the item's subject but still no password.
        QVERIFY(asked[1].m_strPassword.isEmpty());
    }

    void tabRunsThroughTheFieldsToTheNextButton()
    {
        AddWizardResult result;
        Run(
            [](QWizard& w) {
                // The wizard must be the active window before focus moves can be checked.
                w.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&w));
                // Puts focus on the first widget of the chain, then presses Tab once per further
                // widget, expecting focus on each in order.
                const auto expectChain = [&](const QList<QWidget*>& chain) {
                    chain.first()->setFocus();
                    QTRY_COMPARE(QApplication::focusWidget(), chain.first());
                    for (int i = 1; i < chain.size(); ++i) {
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                        QCOMPARE(QApplication::focusWidget(), chain[i]);
                    }
                };
                // Tab goes from the checked kind straight to Next: the other kind's button is not
                // a stop of its own.
                expectChain({Child<QRadioButton>(w, "instantMessageRadio"), w.button(QWizard::NextButton)});
                Click(w, QWizard::NextButton);
                expectChain({Child<QLineEdit>(w, "subjectEdit"), Child<QPlainTextEdit>(w, "contentEdit"),
                             w.button(QWizard::NextButton)});
                // Enter there goes on, not back.
                TypeText(Child<QLineEdit>(w, "subjectEdit"), QStringLiteral("s"));
                // Return on the focused Next button moves on to step 3 rather than going back.
                QTest::keyClick(w.button(QWizard::NextButton), Qt::Key_Return);
                QCOMPARE(w.currentId(), 2);
                // Step 3's chain runs through classicRadio only, the checked one of the protection
                // choices, and ends on Finish.
                expectChain({Child<QLineEdit>(w, "passwordEdit"), Child<QLineEdit>(w, "confirmEdit"),
                             Child<QCheckBox>(w, "autoEncodeCheck"), Child<QRadioButton>(w, "classicRadio"),
                             w.button(QWizard::FinishButton)});
                Click(w, QWizard::BackButton);
                Click(w, QWizard::BackButton);
                Child<QRadioButton>(w, "diskFileRadio")->click();
                Click(w, QWizard::NextButton);
                expectChain({Child<QLineEdit>(w, "filePathEdit"), Child<QAbstractButton>(w, "browseButton"),
                             w.button(QWizard::NextButton)});
                // The wizard is rejected; this test looks only at focus, not at the result.
                w.reject();
            },
            result);
    }

    void editsHoldUtf8ByteLimits_data()
    {
        // Each row: the field by object name, its limit in UTF-8 bytes, and whether seal is chosen
        // first.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("subject") << QStringLiteral("subjectEdit") << 255 << false;
        QTest::newRow("path") << QStringLiteral("filePathEdit") << 255 << false;
        // Unsealed as well: the password fields hold what any password may be (Finish checks the rest).
        QTest::newRow("password") << QStringLiteral("passwordEdit") << 255 << false;
        QTest::newRow("confirm") << QStringLiteral("confirmEdit") << 255 << false;
        QTest::newRow("sealed password") << QStringLiteral("passwordEdit") << 255 << true;
    }
    void editsHoldUtf8ByteLimits()
    {
        QFETCH(QString, edit);
        QFETCH(int, limit);
        QFETCH(bool, sealed);
        CAddPage2 page2;
        AddPage3 page3;
        // Seal is chosen on page 3 before the field is looked for, so the sealed row tests the
        // password field under that choice.
        ChooseSealed(page3, sealed);
        // The field is looked for on page 2 first, then on page 3.
        auto* field = page2.findChild<QLineEdit*>(edit);
        if (!field)
            field = page3.findChild<QLineEdit*>(edit);
        QVERIFY(field);
        // One byte short of the limit, then a two-byte character does not fit, a one-byte one does.
        const QString start = QStringLiteral("a").repeated(limit - 1);
        // 254 one-byte characters fit, one byte short of the 255 limit.
        TypeText(field, start);
        QCOMPARE(field->text(), start);
        // The two-byte character would make 256 bytes, so it is refused and the text stays as it
        // was.
        TypeText(field, QStringLiteral("\u00e9"));
        QCOMPARE(field->text(), start);
        // One more one-byte character brings the text to exactly 255 bytes; the next one is
        // refused.
        TypeText(field, QStringLiteral("z"));
        QCOMPARE(field->text().toUtf8().size(), limit);
        TypeText(field, QStringLiteral("z"));
        QCOMPARE(field->text(), start + QStringLiteral("z"));
        // Characters count by their bytes, not as one each.
        field->clear();
        // 255 euro signs of three bytes each are typed, and only 85 of them, 255 bytes, are kept.
        TypeText(field, QStringLiteral("\u20ac").repeated(limit)); // three bytes each
        QCOMPARE(field->text(), QStringLiteral("\u20ac").repeated(limit / 3));
    }
};

QTEST_MAIN(WizardAddTest)
#include "WizardAddTest.moc"
