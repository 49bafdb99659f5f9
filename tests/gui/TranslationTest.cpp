// The Chinese translation: complete, current with the sources, chosen by the
// locale, Qt's own dialogs included; the English texts without it.
#include "app/CCarrierDlg.h"
#include "app/CHelpWindow.h"
#include "app/CTranslations.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CMSFlexGrid.h"
#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "dialogs/AddWizard.h"
#include "dialogs/CBmpDialog.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/CShowMessageDlg.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTranslator>
#include <QWizard>
#include <QXmlStreamReader>
#include <QtTest>

using namespace quillmere;
using quillmere::test::ModalDriver;

namespace {

// One translatable message of a .ts file; type holds the translation's type attribute, empty for a
// finished translation.
struct Message
{
    QString context, source, comment, translation, type;
};

// Streams the .ts XML: the last name element read sets the context for the messages after it, a
// message element clears the current entry, and each translation element completes one entry with
// the source and comment read before it. An unreadable or malformed file ends the whole run
// through qFatal.
QList<Message> ReadTs(const QString& path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Every field but the context is cleared, so a comment of the previous message never
            // carries over to one without a comment.
            current = Message{context, {}, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            current.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The type attribute is read before readElementText, which moves the reader past the
            // element.
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            messages << current;
        }
    }
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    return messages;
}

// QUILLMERE_SOURCE_DIR is a string literal joined at compile time, so the path points into the
// source tree rather than the embedded resources.
const QString kTsFile = QStringLiteral(QUILLMERE_SOURCE_DIR "/res/translations/quillmere_zh_CN.ts");

// Collects the %1 to %9 and %n markers of a text, sorted so a translation may reorder them;
// duplicates stay, so the counts must match too. "%2 of %1 (%n)" gives "%1", "%2", "%n". Since \d
// takes one digit, "%10" counts as "%1".
QStringList Placeholders(const QString& text)
{
    QStringList found;
    static const QRegularExpression kPlaceholder(QStringLiteral("%(\\d|n)"));
    for (auto it = kPlaceholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// Every text a user reads in the widget: labels, buttons, group boxes, the window title.
QStringList VisibleTexts(QWidget& root)
{
    QStringList texts{root.windowTitle()};
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            texts << box->title();
    }
    // Widgets with no text are dropped, so a blank label or icon-only button is not tested.
    texts.removeAll(QString());
    return texts;
}

// Texts that stay as they are in every language: names, the address, numbers, picture formats.
bool LanguageFree(const QString& text)
{
    static const QStringList kNames = {QStringLiteral("Quillmere"), QStringLiteral("quillmere.example.org"),
                                       QStringLiteral("KB"), QStringLiteral("JPEG"), QStringLiteral("PNG")};
    // Each fixed name is removed first; whatever still holds two Latin letters in a row counts as
    // untranslated English. "12 KB" leaves "12 " and passes, "Open" fails, and a lone letter such
    // as "s" passes.
    QString rest = text;
    for (const QString& name : kNames)
        rest.remove(name);
    return !rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

} // namespace

class TranslationTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    // Removing the translation after each test lets the next test start from the English texts.
    void cleanup() { CTranslations::Remove(); }

    void everySourceTextHasATranslation()
    {
        const QList<Message> messages = ReadTs(kTsFile);
        // More than 80 messages guards against an empty or cut-off file passing every check below
        // trivially.
        QVERIFY(messages.size() > 80);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/quillmere_zh_CN.qm")));
        for (const Message& m : messages) {
            const QString where = m.context + QStringLiteral(": ") + m.source;
            // A non-empty type, such as an unfinished or obsolete mark, fails with the message's
            // context and source named.
            QVERIFY2(m.type.isEmpty(), qPrintable(where + QStringLiteral(" is ") + m.type));
            QVERIFY2(!m.translation.trimmed().isEmpty(), qPrintable(where));
            // A translation equal to its source counts as not translated.
            QVERIFY2(m.translation != m.source, qPrintable(where));
            QCOMPARE(Placeholders(m.translation), Placeholders(m.source));
            // Line breaks must match in number, so a translated text keeps the layout of
            // multi-line labels and messages.
            QCOMPARE(m.translation.count(QLatin1Char('\n')), m.source.count(QLatin1Char('\n')));
            // A translated file name names a resource the program ships.
            if (m.source.endsWith(QStringLiteral(".html")))
                QVERIFY2(QFile::exists(QStringLiteral(":/help/") + m.translation), qPrintable(m.translation));
            if (m.source.endsWith(QStringLiteral(".svg")))
                QVERIFY2(QFile::exists(QStringLiteral(":/") + m.translation), qPrintable(m.translation));
            // The compiled translation embedded in the program says the same.
            const QByteArray context = m.context.toUtf8();
            const QByteArray source = m.source.toUtf8();
            const QByteArray comment = m.comment.toUtf8();
            // An empty comment is passed as nullptr, the form a message without a disambiguation
            // comment is looked up by; a difference here means the embedded .qm does not match the
            // .ts file.
            QCOMPARE(translator.translate(context.constData(), source.constData(),
                                          comment.isEmpty() ? nullptr : comment.constData()),
                     m.translation);
        }
    }

    void translationCoversEveryTextOfTheSources()
    {
        // lupdate over the sources into a scratch file: the shipped file must hold the same texts.
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh_zh_CN.ts"));
        QProcess lupdate;
        lupdate.setWorkingDirectory(QStringLiteral(QUILLMERE_SOURCE_DIR));
        // lupdate reads app, dialogs and controls with the source root as include path, drops
        // obsolete entries and writes no locations, so the fresh file holds only the texts the
        // sources use now.
        lupdate.start(QStringLiteral(QUILLMERE_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                       QStringLiteral("none"), QStringLiteral("-I"), QStringLiteral("."), QStringLiteral("app"),
                       QStringLiteral("dialogs"), QStringLiteral("controls"), QStringLiteral("-ts"), fresh});
        // lupdate gets 60 seconds; a timeout fails with the process's error string.
        QVERIFY2(lupdate.waitForFinished(60000), qPrintable(lupdate.errorString()));
        QCOMPARE(lupdate.exitCode(), 0);
        // Each message becomes "context|source|comment", sorted and without its translation, so a
        // text missing from either file or left over in the shipped one makes the lists differ.
        const auto keys = [](const QList<Message>& messages) {
            QStringList list;
            for (const Message& m : messages)
                list << m.context + QLatin1Char('|') + m.source + QLatin1Char('|') + m.comment;
            list.sort();
            return list;
        };
        QCOMPARE(keys(ReadTs(kTsFile)), keys(ReadTs(fresh)));
    }

    void chineseLocaleTranslatesEveryWindow()
    {
        // Install returns true when a translation for the locale was loaded; the dialog is created
        // after it so its texts are translated when built.
        QVERIFY(CTranslations::Install(QLocale(QLocale::Chinese, QLocale::China)));
        CCarrierDlg dlg;
        dlg.show();
        CGfxOutBarCtrl& bar = dlg.OutBar();
        QCOMPARE(bar.GetItemText(0, 0), QString::fromUtf8("打开"));
        QCOMPARE(dlg.Grid().GetTextArray(0), QString::fromUtf8("标题"));
        QCOMPARE(dlg.findChild<CStatusBarCtrl*>()->GetText(0), QString::fromUtf8("藏在寻常图片里的文字。"));
        for (const QString& text : VisibleTexts(dlg))
            QVERIFY2(LanguageFree(text), qPrintable(text));
        // The bar's items are checked folder by folder, item by item, since they are not labels or
        // buttons VisibleTexts would find.
        for (int f = 0; f < bar.GetFolderCount(); ++f)
            for (int i = 0; i < bar.GetItemCount(f); ++i)
                QVERIFY2(LanguageFree(bar.GetItemText(f, i)), qPrintable(bar.GetItemText(f, i)));

        CPasswordDlg password;
        CShowMessageDlg message;
        CBmpDialog open;
        // The open dialog is checked apart: only its title and its previewArea child, not all of
        // its children.
        for (QWidget* w : {static_cast<QWidget*>(&password), static_cast<QWidget*>(&message)})
            for (const QString& text : VisibleTexts(*w))
                QVERIFY2(LanguageFree(text), qPrintable(text));
        // Qt's own file dialog speaks Chinese too.
        QVERIFY2(LanguageFree(open.windowTitle()), qPrintable(open.windowTitle()));
        for (const QString& text : VisibleTexts(*open.findChild<QWidget*>(QStringLiteral("previewArea"))))
            QVERIFY2(LanguageFree(text), qPrintable(text));
        QCOMPARE(open.labelText(QFileDialog::Reject), QString::fromUtf8("取消"));
        // The file list's type names, which Qt's own translation lacks.
        QTemporaryDir folder;
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(folder.path())), QString::fromUtf8("文件夹"));

        // The wizard: its pages and Qt's buttons.
        ModalDriver driver;
        // The handler runs while RunAddWizard's wizard is shown: step 0 checks the first page and
        // goes on, step 1 fills the subject, which step 2 requires, and goes on, step 2 checks the
        // last page, then the wizard is rejected.
        driver.On<QWizard>([](QWizard& w) {
            for (int step = 0; step < 3; ++step) {
                for (const QString& text : VisibleTexts(w))
                    QVERIFY2(LanguageFree(text), qPrintable(text));
                if (step == 0)
                    w.next();
                else if (step == 1) {
                    w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(QStringLiteral("s"));
                    w.next();
                }
            }
            QCOMPARE(w.currentId(), 2);
            w.reject();
        });
        AddWizardResult result;
        // Rejecting the wizard makes RunAddWizard return false; 1234 is the free space it is
        // given.
        QVERIFY(!RunAddWizard(nullptr, 1234, result));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));

        // A message box: the text and Qt's button.
        ModalDriver boxDriver;
        QString okText;
        boxDriver.On<QMessageBox>([&](QMessageBox& box) {
            okText = box.button(QMessageBox::Ok)->text();
            box.accept();
        });
        // The box's title and text are looked up in the dialog's context, as the program does, so
        // they come out translated.
        Prompt::Message(nullptr, QMessageBox::Information,
                        QCoreApplication::translate("quillmere::CCarrierDlg", "Information"),
                        QCoreApplication::translate("quillmere::CCarrierDlg", "NO file opened!"));
        QVERIFY2(boxDriver.AllHandled(), qPrintable(boxDriver.Failure()));
        QVERIFY2(LanguageFree(okText), qPrintable(okText));
        // An empty button text would pass LanguageFree without proving anything, so it is ruled
        // out.
        QVERIFY(!okText.isEmpty());

        // The help page in Chinese exists and is the one shown.
        QCOMPARE(CHelpWindow::Source(), QUrl(QStringLiteral("qrc:/help/quillmere-help_zh_CN.html")));
        QVERIFY(QFile::exists(QStringLiteral(":/help/quillmere-help_zh_CN.html")));
    }

    void otherLocalesKeepTheEnglishTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        // Qt ships German for its dialogs, the program does not: nothing mixes.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    }
    void otherLocalesKeepTheEnglishTexts()
    {
        QFETCH(QLocale, locale);
        // Install returns false for these locales: no translation of the program is loaded for
        // either.
        QVERIFY(!CTranslations::Install(locale));
        CCarrierDlg dlg;
        CGfxOutBarCtrl& bar = dlg.OutBar();
        QCOMPARE(QStringList({bar.GetItemText(0, 0), bar.GetItemText(0, 1), bar.GetItemText(0, 2)}),
                 QStringList({"Open", "Decode", "Add"}));
        QCOMPARE(dlg.findChild<QGroupBox*>(QStringLiteral("groupFileInfo"))->title(),
                 QStringLiteral("File Information"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 3.0"));
        // Without a translation the help window shows its default HELP_SOURCE page.
        QCOMPARE(CHelpWindow::Source(), QUrl(QString::fromLatin1(CHelpWindow::HELP_SOURCE)));
        CBmpDialog open;
        QCOMPARE(open.windowTitle(), QStringLiteral("Open Bitmap File"));
        QCOMPARE(open.labelText(QFileDialog::Reject), QStringLiteral("Cancel"));
        QTemporaryDir folder;
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(folder.path())), QStringLiteral("Folder"));
    }

    // HTML turns a line break into a space: in the Chinese help no sentence
    // has one between two Chinese characters or after Chinese punctuation.
    void chineseHelpHasNoStraySpaces()
    {
        QFile file(QStringLiteral(":/help/quillmere-help_zh_CN.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTextDocument document;
        document.setHtml(QString::fromUtf8(file.readAll()));
        const QString text = document.toPlainText();
        QVERIFY(text.size() > 1000);
        // Two kinds of stray blank: a Chinese character, CJK punctuation or a full-width form
        // followed by blanks and a Chinese character; or CJK punctuation or a full-width form
        // followed by blanks and any non-space. The ranges are the Unicode blocks of CJK
        // ideographs, CJK symbols and punctuation, and half- and full-width forms.
        static const QRegularExpression kStray(
            QStringLiteral("[\\x{4e00}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}][ \\t]+[\\x{4e00}-\\x{9fff}]|"
                           "[\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}][ \\t]+\\S"));
        const QRegularExpressionMatch stray = kStray.match(text);
        // On failure the 40 characters around the stray blank are shown; qMax keeps the start from
        // going below zero.
        QVERIFY2(!stray.hasMatch(), qPrintable(text.mid(qMax(0, stray.capturedStart() - 20), 40)));
    }
};

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
