#include "dialogs/CShowMessageDlg.h"
#include "tests/gui/support/ModalDriver.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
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
            // Editable, without wrapping; a short text needs no scroll bar.
            QVERIFY(!subject->isReadOnly());
            QVERIFY(!content->isReadOnly());
            QVERIFY(!content->verticalScrollBar()->isVisible());
            QVERIFY(!content->horizontalScrollBar()->isVisible());
            QCOMPARE(content->lineWrapMode(), QPlainTextEdit::NoWrap);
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
        QTest::newRow("a long line") << 3 << 300 << false << true;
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
            // Ctrl+Enter is the way to break a line here; plain Enter closes.
            QTest::keyClick(content, Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(content->toPlainText(), QStringLiteral("text\n"));
            QVERIFY(d.isVisible());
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
};

QTEST_MAIN(DialogShowMessageTest)
#include "DialogShowMessageTest.moc"
