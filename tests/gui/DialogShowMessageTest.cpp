#include "dialogs/CShowMessageDlg.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillmere;
using quillmere::test::ModalDriver;

class DialogShowMessageTest : public QObject
{
    Q_OBJECT
private slots:
    void showsSubjectAndContentWithLineBreaks()
    {
        CShowMessageDlg dlg;
        QVERIFY(dlg.m_strSubject.isEmpty());
        QVERIFY(dlg.m_strContent.isEmpty());
        dlg.m_strSubject = QStringLiteral("Meeting \u00e0 midi");
        dlg.m_strContent = QStringLiteral("first line\nsecond line\n\nfourth");
        ModalDriver driver;
        driver.On<CShowMessageDlg>([](CShowMessageDlg& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Show Message"));
            auto* subject = d.findChild<QLineEdit*>("subjectEdit");
            auto* content = d.findChild<QPlainTextEdit*>("contentEdit");
            QCOMPARE(subject->text(), QStringLiteral("Meeting \u00e0 midi"));
            QCOMPARE(content->toPlainText(), QStringLiteral("first line\nsecond line\n\nfourth"));
            QCOMPARE(content->document()->blockCount(), 4);
            // Read-only, words wrapped; a short text needs no scroll bar.
            QVERIFY(subject->isReadOnly());
            QVERIFY(content->isReadOnly());
            QVERIFY(!content->verticalScrollBar()->isVisible());
            QVERIFY(!content->horizontalScrollBar()->isVisible());
            QCOMPARE(content->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            // Typing changes nothing.
            QTest::keyClicks(content, "typed");
            QTest::keyClicks(subject, "typed");
            QCOMPARE(content->toPlainText(), QStringLiteral("first line\nsecond line\n\nfourth"));
            QCOMPARE(subject->text(), QStringLiteral("Meeting \u00e0 midi"));
            QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void textThatDoesNotFitShowsAScrollBar_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("fits") << 5 << 20 << false << false;
        QTest::newRow("60 lines") << 60 << 20 << true << false;
        // Long lines wrap, even without spaces: no sideways scrolling, the box scrolls down.
        QTest::newRow("long lines") << 3 << 300 << true << false;
    }
    void textThatDoesNotFitShowsAScrollBar()
    {
        QFETCH(int, lines);
        QFETCH(int, lineLength);
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        CShowMessageDlg dlg;
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("%1 ").arg(i + 1) + QString(lineLength, QLatin1Char('w'));
        dlg.m_strContent = text.join(QLatin1Char('\n'));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* content = dlg.findChild<QPlainTextEdit*>("contentEdit");
        QTRY_COMPARE(content->verticalScrollBar()->isVisible(), vertical);
        QCOMPARE(content->horizontalScrollBar()->isVisible(), horizontal);
        if (vertical) {
            // The last line can be scrolled to.
            content->verticalScrollBar()->setValue(content->verticalScrollBar()->maximum());
            QVERIFY(content->cursorForPosition(QPoint(2, content->viewport()->height() - 4)).blockNumber() >=
                    lines - 2);
        }
    }

    void windowsLineBreaksShowAsPlainBreaks()
    {
        // Messages hidden on other systems may carry CR LF pairs.
        CShowMessageDlg dlg;
        dlg.m_strContent = QStringLiteral("one\r\ntwo\r\n\r\nfour");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* content = dlg.findChild<QPlainTextEdit*>("contentEdit");
        QCOMPARE(content->document()->blockCount(), 4);
        QCOMPARE(content->toPlainText(), QStringLiteral("one\ntwo\n\nfour"));
    }

    void enterInContentPressesOk()
    {
        CShowMessageDlg dlg;
        dlg.m_strContent = QStringLiteral("text");
        ModalDriver driver;
        driver.On<CShowMessageDlg>([](CShowMessageDlg& d) {
            auto* content = d.findChild<QPlainTextEdit*>("contentEdit");
            content->setFocus();
            content->moveCursor(QTextCursor::End);
            // Nothing can be typed, not even a line break: Enter closes.
            QTest::keyClick(content, Qt::Key_Return);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void escapeAndCloseBoxEnd_data()
    {
        QTest::addColumn<bool>("useClose");
        QTest::newRow("Escape") << false;
        QTest::newRow("close box") << true;
    }
    void escapeAndCloseBoxEnd()
    {
        QFETCH(bool, useClose);
        CShowMessageDlg dlg;
        dlg.m_strSubject = QStringLiteral("s");
        QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint || !(dlg.windowFlags() & Qt::CustomizeWindowHint));
        ModalDriver driver;
        driver.On<CShowMessageDlg>([&](CShowMessageDlg& d) {
            if (useClose)
                d.close();
            else
                QTest::keyClick(d.findChild<QLineEdit*>("subjectEdit"), Qt::Key_Escape);
        });
        dlg.exec();
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.m_strSubject, QStringLiteral("s"));
    }

    // Larger, the window gives the content box the room; never smaller than designed.
    void resizingGrowsTheContent()
    {
        CShowMessageDlg dlg;
        dlg.m_strContent = QString(3000, QLatin1Char('w'));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* content = dlg.findChild<QPlainTextEdit*>("contentEdit");
        auto* ok = dlg.findChild<QPushButton*>("okButton");
        const QSize designed = dlg.size();
        QCOMPARE(dlg.minimumSize(), designed);
        const QRect before = content->geometry();
        dlg.resize(designed + QSize(200, 150));
        QTRY_COMPARE(content->geometry().size(), before.size() + QSize(200, 150));
        QCOMPARE(content->geometry().topLeft(), before.topLeft());
        QVERIFY(ok->geometry().top() > content->geometry().bottom());
        QVERIFY(dlg.rect().contains(dlg.findChild<QPushButton*>("saveTextButton")->geometry()));
    }

    // Copy puts the whole message (or what is selected) on the clipboard; "Save as text..."
    // writes it as UTF-8, offering the subject as the file's name.
    void copyAndSaveAsText()
    {
        QTemporaryDir dir;
        const QString message = QStringLiteral("Meet at the mill.\nBring the map \u2014 and tea.");
        CShowMessageDlg dlg;
        dlg.m_strSubject = QStringLiteral("plans: north/gate");
        dlg.m_strContent = message;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(dlg.findChild<QPushButton*>("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), message);
        auto* content = dlg.findChild<QPlainTextEdit*>("contentEdit");
        QTextCursor cursor = content->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        content->setTextCursor(cursor);
        QTest::mouseClick(dlg.findChild<QPushButton*>("copyButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Meet"));

        const QString path = dir.filePath("plans.txt");
        Prompt::ResetHooks();
        Prompt::QueueFileAnswer(path);
        QTest::mouseClick(dlg.findChild<QPushButton*>("saveTextButton"), Qt::LeftButton);
        QCOMPARE(Prompt::PendingAnswers(), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), message);
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        QVERIFY(dlg.isVisible());
    }
};

QTEST_MAIN(DialogShowMessageTest)
#include "DialogShowMessageTest.moc"
