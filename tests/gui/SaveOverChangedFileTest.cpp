// Saving over a file that another program changed since it was opened asks
// first; an unchanged file, or one the program itself saved, is replaced
// without a question.
#include "tests/gui/MainWindowTestFixture.h"

#include "tests/common/UnlockCount.h"

using namespace quillmere;
using namespace quillmere::test;

namespace {

const QString kChanged =
    QStringLiteral("This file was changed by another program since it was opened.\n\nDo you want to replace it?");

// Items the file at `path` holds under "pw".
QStringList TitlesIn(const QString& path)
{
    CCarrier carrier;
    if (!carrier.LoadBitmapFile(path.toStdString()))
        return {QStringLiteral("(does not load)")};
    static_cast<void>(test::UnlockCount(carrier, "pw"));
    QStringList titles;
    for (std::uint32_t i = 0; i < carrier.ItemCount(); ++i)
        titles << QString::fromStdString(carrier.Item(i).m_strTitle);
    return titles;
}

// Another program hides an item in the file and saves it, replacing it.
void ChangeElsewhere(const QString& path)
{
    CCarrier other;
    QVERIFY(other.LoadBitmapFile(path.toStdString()));
    QVERIFY(other.AddMessage("theirs", "from another program", "pw"));
    QVERIFY(other.SaveBitmapFile(path.toStdString()));
}

} // namespace

class SaveOverChangedFileTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { Prompt::ResetHooks(); }
    void cleanup() { QCOMPARE(Prompt::PendingAnswers(), 0); }

    void unchangedFileIsReplacedWithoutAQuestion()
    {
        CarrierFiles files;
        const QString path = files.Plain(QStringLiteral("carrier.bmp"));
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, path);
        QVERIFY(dlg.Carrier().AddMessage("ours", "text", "pw"));
        for (const char* title : {"ours", "again"}) {
            if (!dlg.Carrier().IsModified())
                QVERIFY(dlg.Carrier().AddMessage(title, "text", "pw"));
            Prompt::QueueFileAnswer(path);
            ClickNavItem(dlg, 1);
            QVERIFY(Prompt::TakeShownMessages().isEmpty());
            QVERIFY(!dlg.Carrier().IsModified());
        }
        QCOMPARE(TitlesIn(path), (QStringList{QStringLiteral("ours"), QStringLiteral("again")}));
    }

    void changedFileIsReplacedOnlyWhenTheUserSaysSo()
    {
        CarrierFiles files;
        const QString path = files.Plain(QStringLiteral("carrier.bmp"));
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, path);
        QVERIFY(dlg.Carrier().AddMessage("ours", "text", "pw"));
        ChangeElsewhere(path);

        Prompt::QueueFileAnswer(path);
        Prompt::QueueMessageAnswer(QMessageBox::No);
        ClickNavItem(dlg, 1);
        QList<Prompt::Shown> shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, kChanged);
        QCOMPARE(shown[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(TitlesIn(path), QStringList{QStringLiteral("theirs")});
        QVERIFY(dlg.Carrier().IsModified());

        Prompt::QueueFileAnswer(path);
        Prompt::QueueMessageAnswer(QMessageBox::Yes);
        ClickNavItem(dlg, 1);
        shown = Prompt::TakeShownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, kChanged);
        QCOMPARE(TitlesIn(path), QStringList{QStringLiteral("ours")});
        QVERIFY(!dlg.Carrier().IsModified());
    }

    // Saving elsewhere asks nothing, whatever became of the opened file.
    void otherTargetsAskNothing()
    {
        CarrierFiles files;
        const QString path = files.Plain(QStringLiteral("carrier.bmp"));
        const QString other = files.Plain(QStringLiteral("other.bmp"));
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, path);
        QVERIFY(dlg.Carrier().AddMessage("ours", "text", "pw"));
        ChangeElsewhere(path);
        Prompt::QueueFileAnswer(other);
        ClickNavItem(dlg, 1);
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        QCOMPARE(TitlesIn(other), QStringList{QStringLiteral("ours")});
    }
};

QTEST_MAIN(SaveOverChangedFileTest)
#include "SaveOverChangedFileTest.moc"
