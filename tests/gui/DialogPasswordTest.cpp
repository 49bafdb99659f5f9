#include "dialogs/CPasswordDlg.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace quillmere;
using quillmere::test::ModalDriver;

namespace {

// Types one character the way a keyboard would; works for text outside Latin-1.
void TypeChar(QWidget* w, const QString& ch)
{
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, ch, Qt::NoModifier);
}

} // namespace

class DialogPasswordTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { Prompt::ResetHooks(); }

    void looksAsDescribed()
    {
        CPasswordDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Input Password"));
        QVERIFY(dlg.findChild<QLabel*>("promptLabel"));
        QCOMPARE(dlg.findChild<QLabel*>("promptLabel")->text(),
                 QStringLiteral("Please input the password used to decode:"));
        auto* edit = dlg.findChild<QLineEdit*>("passwordEdit");
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(edit->text().isEmpty());
        QVERIFY(dlg.m_strPassword.isEmpty());
        QVERIFY(dlg.findChild<QPushButton*>("okButton")->isDefault());
        // A caption but no close box.
        const Qt::WindowFlags flags = dlg.windowFlags();
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    }

    // The longest password of any item, a sealed one's (a classic item's has 15 bytes at most).
    void limitsTo255Utf8Bytes_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<int>("fits"); // how many of ch fit into 255 bytes
        QTest::newRow("ascii") << QStringLiteral("a") << 255;
        QTest::newRow("two-byte e-acute") << QStringLiteral("\u00e9") << 127;
        QTest::newRow("three-byte euro") << QStringLiteral("\u20ac") << 85;
        QTest::newRow("four-byte emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << 63;
    }
    void limitsTo255Utf8Bytes()
    {
        QFETCH(QString, ch);
        QFETCH(int, fits);
        CPasswordDlg dlg;
        auto* edit = dlg.findChild<QLineEdit*>("passwordEdit");
        for (int i = 0; i < fits + 1; ++i)
            TypeChar(edit, ch);
        QCOMPARE(edit->text(), ch.repeated(fits));
        // The bytes left over still take a shorter character, up to exactly 255.
        const int left = 255 - int(ch.repeated(fits).toUtf8().size());
        for (int i = 0; i < left + 1; ++i)
            TypeChar(edit, QStringLiteral("x"));
        QCOMPARE(edit->text().toUtf8().size(), 255);
        QCOMPARE(edit->text(), ch.repeated(fits) + QStringLiteral("x").repeated(left));
    }

    void okReturnsTypedPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty is accepted") << QString();
        QTest::newRow("plain") << QStringLiteral("Secret7");
        QTest::newRow("non-ascii") << QStringLiteral("p\u00e4ss\u20ac");
    }
    void okReturnsTypedPassword()
    {
        QFETCH(QString, typed);
        CPasswordDlg dlg;
        ModalDriver driver;
        driver.On<CPasswordDlg>([&](CPasswordDlg& d) {
            auto* edit = d.findChild<QLineEdit*>("passwordEdit");
            for (const QChar c : typed)
                TypeChar(edit, QString(c));
            QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(dlg.m_strPassword, typed);
    }

    void enterPressesOk()
    {
        CPasswordDlg dlg;
        ModalDriver driver;
        driver.On<CPasswordDlg>([](CPasswordDlg& d) {
            auto* edit = d.findChild<QLineEdit*>("passwordEdit");
            QTest::keyClicks(edit, "abc");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(dlg.m_strPassword, QStringLiteral("abc"));
    }

    void cancelAndEscapeReadNothing_data()
    {
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelAndEscapeReadNothing()
    {
        QFETCH(bool, useEscape);
        CPasswordDlg dlg;
        ModalDriver driver;
        driver.On<CPasswordDlg>([&](CPasswordDlg& d) {
            auto* edit = d.findChild<QLineEdit*>("passwordEdit");
            QTest::keyClicks(edit, "typed");
            if (useEscape)
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                QTest::mouseClick(d.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QVERIFY(dlg.m_strPassword.isEmpty());
    }

    void presetTooLongIsRefusedOnOk()
    {
        // setText() and presets bypass the edit's validator; OK must still hold the limit.
        CPasswordDlg dlg;
        const QString fits = QStringLiteral("0123456789abcde").repeated(17); // 255 bytes
        dlg.m_strPassword = fits + QStringLiteral("f");
        Prompt::QueueMessageAnswer(QMessageBox::Ok);
        ModalDriver driver;
        driver.On<CPasswordDlg>([&](CPasswordDlg& d) {
            QCOMPARE(d.findChild<QLineEdit*>("passwordEdit")->text(), fits + QStringLiteral("f"));
            QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
            QVERIFY(d.isVisible()); // refused, still open
            const QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Please enter no more than 255 characters."));
            // The refused text comes back selected, for retyping; shorten it instead.
            QVERIFY(d.findChild<QLineEdit*>("passwordEdit")->hasSelectedText());
            QTest::keyClick(d.findChild<QLineEdit*>("passwordEdit"), Qt::Key_End);
            QTest::keyClick(d.findChild<QLineEdit*>("passwordEdit"), Qt::Key_Backspace);
            QCOMPARE(d.findChild<QLineEdit*>("passwordEdit")->text(), fits);
            QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(dlg.m_strPassword, fits);
    }
};

QTEST_MAIN(DialogPasswordTest)
#include "DialogPasswordTest.moc"
