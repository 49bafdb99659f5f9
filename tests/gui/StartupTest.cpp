// The desktop program started with a picture: the arguments it takes and the
// picture opened once the window shows.
#include "tests/gui/MainWindowTestFixture.h"

#include "app/StartupOptions.h"
#include "controls/Resources.h"

#include <sstream>

using namespace quillmere;
using namespace quillmere::test;

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    // Each test starts from Prompt's reset hooks, so queued answers and recorded messages from an
    // earlier test do not carry over.
    void init() { Prompt::ResetHooks(); }
    void cleanup()
    {
        // A test that queued a message answer no box consumed fails here, before the hooks are
        // reset for the next one.
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
    }

    // Each row lists the arguments after the program's name, whether StartupPicture accepts them,
    // and the picture it names; an empty picture means none is named.
    void startupPicture_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("picture");
        QTest::newRow("none") << QStringList() << true << QString();
        QTest::newRow("one") << QStringList({"photo.png"}) << true << "photo.png";
        // After "--" a name starting with a dash is taken as the picture, not as an option.
        QTest::newRow("after --") << QStringList({"--", "-dash.png"}) << true << "-dash.png";
        // Two names, an unknown option or an empty name are all refused, and no picture is named
        // in any of these cases.
        QTest::newRow("two") << QStringList({"a.png", "b.png"}) << false << QString();
        QTest::newRow("unknown option") << QStringList({"--open", "a.png"}) << false << QString();
        QTest::newRow("empty name") << QStringList({""}) << false << QString();
    }

    void startupPicture()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QFETCH(QString, picture);
        // argv is built as the program sees it, with the program's name as its first element and
        // the row's arguments after it.
        std::vector<std::string> argv = {"quillmere"};
        for (const QString& argument : arguments)
            argv.push_back(argument.toStdString());
        // named starts as "stale" so the comparison below proves StartupPicture overwrites it in
        // every row, with an empty string when nothing is named.
        std::string named = "stale";
        std::string error;
        QCOMPARE(StartupPicture(argv, named, error), accepted);
        QCOMPARE(QString::fromStdString(named), picture);
        // An error text is set exactly when the arguments are refused: accepted rows must leave it
        // empty, refused rows must fill it.
        QCOMPARE(error.empty(), accepted);
    }

    void helpNamesThePicture()
    {
        const char* argv[] = {"quillmere", "--help"};
        std::ostringstream out;
        // status starts at -1, so the later comparison with 0 shows HandleStartupOptions wrote it.
        int status = -1;
        QVERIFY(HandleStartupOptions(2, argv, out, status));
        QCOMPARE(status, 0);
        QVERIFY2(out.str().find("usage: quillmere [PICTURE]") != std::string::npos, out.str().c_str());
        // The help text breaks its line after "BMP, PNG and", so the search includes the newline.
        QVERIFY2(out.str().find("BMP, PNG and\nJPEG pictures") != std::string::npos, out.str().c_str());
    }

    // The picture opens once the window is on the screen, as Open opens it.
    void pictureOpensAfterTheWindowShows()
    {
        CarrierFiles files;
        const QString path = files.Plain(QStringLiteral("start.bmp"), 70, 50);
        CCarrierDlg dlg;
        // OpenAtStart only takes the path: the carrier is still unloaded before the window is
        // shown.
        dlg.OpenAtStart(path);
        QVERIFY(!dlg.Carrier().IsLoaded());
        dlg.show();
        // QTRY_VERIFY spins the event loop until the load happens, because the picture opens after
        // show returns, not within it.
        QTRY_VERIFY(dlg.Carrier().IsLoaded());
        QCOMPARE(dlg.Carrier().Width(), 70);
        QCOMPARE(Label(dlg, "fileName")->text(), QStringLiteral("start.bmp"));
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
    }

    // A missing or unreadable picture gives Open's error, with the window already shown.
    void missingPictureIsReportedOverTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::newRow("missing") << "missing.png" << QByteArray();
        QTest::newRow("not a picture") << "notes.png" << QByteArray("plain text, not a picture");
    }

    void missingPictureIsReportedOverTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        CarrierFiles files;
        const QString path = files.Path(name);
        // The "missing" row has empty content and writes no file; the other row writes text that
        // is not a picture under a .png name.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        CCarrierDlg dlg;
        // The Ok answer is queued before show because the error box appears only once the event
        // loop runs after the window shows; QTRY_COMPARE waits until that answer is used.
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        dlg.OpenAtStart(path);
        dlg.show();
        QTRY_COMPARE(Prompt::PendingAnswers(), 0);
        const QStringList texts = ShownTexts();
        QCOMPARE(texts.size(), 1);
        // Only the start of the one shown text is checked; the failure message joins every shown
        // text with '|'.
        QVERIFY2(texts.value(0).startsWith(QStringLiteral("Error Open File!")), qPrintable(texts.join('|')));
        QVERIFY(!dlg.Carrier().IsLoaded());
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
