// Sealed items in the main window: the grid marks them, the wizard hides
// them, Decode takes long passwords and shows its progress with Cancel when
// unlocking takes a while, the window painted all the while.
#include "tests/gui/MainWindowTestFixture.h"

#include "app/CUnlockProgress.h"
#include "carrier/hidden/BitPairs.h"
#include "carrier/protection/sealed/SealedLayout.h"
#include "controls/CStatusBarCtrl.h"
#include "controls/Resources.h"
#include "crypto/SealKey.h"
#include "dialogs/CPasswordDlg.h"
#include "tests/gui/support/ModalDriver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QWizard>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// A carrier of `count` sealed messages under "password" whose keys take some milliseconds each (8 MiB).
QString SlowCarrier(CarrierFiles& files, int count)
{
    CCarrier carrier;
    if (!carrier.LoadBitmapFile(files.Plain(QStringLiteral("slow-base.bmp"), 96, 96).toStdString()) ||
        !carrier.SetSealCosts({1, 8 * 1024}))
        qFatal("cannot load the base picture");
    for (int i = 0; i < count; ++i)
        if (!carrier.AddMessage("m" + std::to_string(i), "", "password", ItemProtection::Sealed))
            qFatal("cannot hide item %d", i);
    const QString path = files.Path(QStringLiteral("slow.bmp"));
    if (!carrier.SaveBitmapFile(path.toStdString()))
        qFatal("cannot save");
    return path;
}

// Stores other costs with a sealed item behind the carrier's back: its key would differ, so the
// item never opens, but the costs decide what unlocking it asks for before that shows.
void ForgeCosts(CCarrier& carrier, std::uint32_t index, SealCosts costs)
{
    static_assert(SEALED_MEMORY_OFFSET == SEALED_OPS_OFFSET + 4, "the costs lie side by side");
    std::uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(costs.m_nOps >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(costs.m_nMemoryKiB >> (8 * i));
    }
    EmbedBitPairs(carrier.Buffer() + carrier.Item(index).m_nOffset + 4 * SEALED_OPS_OFFSET, bytes, sizeof bytes);
}

// Lowers this process's address-space limit to what it uses now plus `headroomBytes`, until it goes.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(std::uint64_t headroomBytes)
    {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        m_bSet = pages > 0 && getrlimit(RLIMIT_AS, &m_old) == 0;
        rlimit lowered = m_old;
        lowered.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + headroomBytes;
        m_bSet = m_bSet && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_bSet)
            setrlimit(RLIMIT_AS, &m_old);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    [[nodiscard]] bool IsSet() const { return m_bSet; }

private:
    rlimit m_old{};
    bool m_bSet = false;
};

} // namespace

class MainWindowSealedTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }
    void init() { Prompt::ResetHooks(); }
    void cleanup()
    {
        QCOMPARE(Prompt::PendingAnswers(), 0);
        Prompt::ResetHooks();
        CUnlockProgress::SetDelayForTests(-1);
        CUnlockProgress::SetShownHookForTests({});
    }

    // The Class column says which items are sealed and grows to show it whole; a
    // password of more than 15 bytes opens the sealed item, never a classic one.
    void gridMarksSealedItems()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        const QString longPassword = QStringLiteral("a passphrase of more than fifteen bytes");
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "classic", "c", "password"},
                                                                          {false, "sealed note", "s", "password", true},
                                                                          {true, "sealed.txt", "f", "password", true},
                                                                          {false, "long", "l", longPassword, true}}));
        DecodeWith(dlg, QStringLiteral("password"));
        QCOMPARE(GridTitles(dlg), QStringList({"classic", "sealed note", "sealed.txt"}));
        QCOMPARE(GridClasses(dlg), QStringList({"Message", "Message (sealed)", "File (sealed)"}));
        const int needed = dlg.Grid().fontMetrics().horizontalAdvance(QStringLiteral("Message (sealed)"));
        QVERIFY2(dlg.Grid().columnWidth(2) > needed, qPrintable(QString::number(dlg.Grid().columnWidth(2))));
        QCOMPARE(StatusText(dlg), QStringLiteral("3 items unlocked"));

        DecodeWith(dlg, longPassword);
        QCOMPARE(GridTitles(dlg).size(), 4);
        QCOMPARE(GridClasses(dlg).last(), QStringLiteral("Message (sealed)"));

        // Classic items only: the column keeps its usual width.
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("d.bmp"), {{false, "classic", "c", "password"}}));
        DecodeWith(dlg, QStringLiteral("password"));
        CCarrierDlg fresh;
        QCOMPARE(dlg.Grid().columnWidth(2), fresh.Grid().columnWidth(2));
    }

    // A password longer than a classic item takes that opens nothing: the status bar names the
    // limit, since a longer password typed when the item was hidden was cut to it back then.
    void decodeOutcomeNamesTheClassicLimit_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        QTest::newRow("the first 15") << QStringLiteral("fifteen-charact") << QStringLiteral("1 item unlocked");
        QTest::newRow("all 19 typed") << QStringLiteral("fifteen-characters!")
                                      << QStringLiteral(
                                             "No items for this password; classic items take at most 15 characters");
        QTest::newRow("short, no match") << QStringLiteral("other") << QStringLiteral("No items for this password");
        QTest::newRow("long, opens a sealed item")
            << QStringLiteral("a sealed passphrase") << QStringLiteral("1 item unlocked");
    }
    void decodeOutcomeNamesTheClassicLimit()
    {
        QFETCH(QString, password);
        QFETCH(QString, status);
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(
            dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "classic", "c", "fifteen-charact"},
                                                           {false, "sealed", "s", "a sealed passphrase", true}}));
        DecodeWith(dlg, password);
        QCOMPARE(StatusText(dlg), status);
    }

    // A sealed item whose key wants more memory than there is leaves the classic item of the
    // same password listed; the status bar says which sealed items stayed locked, and why.
    void sealedItemsLeftLockedAreNamedInTheStatusBar()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#endif
        CarrierFiles files;
        CCarrier carrier;
        QVERIFY(
            carrier.LoadBitmapFile(files
                                       .WithItems(QStringLiteral("c.bmp"), {{false, "classic", "c", "password"},
                                                                            {false, "big", "b", "password", true},
                                                                            {false, "costly", "x", "password", true},
                                                                            {false, "broken", "d", "password", true}})
                                       .toStdString()));
        ForgeCosts(carrier, 1, {1, SEAL_COST_CEILING.m_nMaxMemoryKiB});     // within the ceiling: 1 GiB
        ForgeCosts(carrier, 2, {1, SEAL_COST_CEILING.m_nMaxMemoryKiB + 1}); // past it
        ForgeCosts(carrier, 3, {1, 4});                                     // below the least: damaged
        const QString forged = files.Path(QStringLiteral("forged.bmp"));
        QVERIFY(carrier.SaveBitmapFile(forged.toStdString()));

        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, forged);
        {
            const AddressSpaceLimit limit(256ull << 20);
            QVERIFY(limit.IsSet());
            DecodeWith(dlg, QStringLiteral("password"));
        }
        QCOMPARE(GridTitles(dlg), QStringList({"classic"}));
        const QString status = StatusText(dlg);
        QVERIFY2(status.startsWith(QStringLiteral("1 item unlocked; ")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("1 sealed item left locked: not enough memory")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("1 sealed item left locked: more work than this version allows")),
                 qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("1 sealed item left locked: damaged")), qPrintable(status));
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        // Longer than its part: it runs on over the empty part after it, and what still does not
        // fit shows on hovering.
        auto* part = dlg.findChild<QLabel*>(QStringLiteral("statusPart1"));
        QVERIFY(part->width() > dlg.findChild<CStatusBarCtrl*>()->GetRect(2).left() - part->x());
        QVERIFY(part->width() >= part->sizeHint().width() || part->toolTip() == status);
    }

    void wizardHidesASealedItem()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(dlg.Carrier().SetSealCosts(SEAL_MIN_COSTS));
        OpenThroughCommand(dlg, files.Plain(QStringLiteral("plain.bmp")));
        const QString password = QStringLiteral("p").repeated(100);
        ModalDriver driver;
        driver.On<QWizard>([&](QWizard& w) {
            w.next();
            w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(QStringLiteral("plans"));
            w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))->setPlainText(QStringLiteral("the plan"));
            w.next();
            w.findChild<QRadioButton*>(QStringLiteral("sealCheck"))->click();
            w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
            w.findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(password);
            w.button(QWizard::FinishButton)->click();
        });
        ClickNavItem(dlg, 2);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
        QCOMPARE(dlg.Carrier().ItemCount(), 1u);
        QCOMPARE(dlg.Carrier().Item(0).m_protection, ItemProtection::Sealed);
        QCOMPARE(GridClasses(dlg), QStringList({"Message (sealed)"}));
        QCOMPARE(StatusText(dlg), QStringLiteral("Item added"));

        // Saved and opened again, it is found with that password.
        const QString saved = files.Path(QStringLiteral("saved.bmp"));
        QVERIFY(dlg.Carrier().SaveBitmapFile(saved.toStdString()));
        QVERIFY(dlg.Carrier().LoadBitmapFile(saved.toStdString()));
        DecodeWith(dlg, password);
        QCOMPARE(GridTitles(dlg), QStringList({"plans"}));
    }

    // A quick unlock shows no dialog at all.
    void quickUnlockShowsNoProgress()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        OpenThroughCommand(dlg, files.WithItems(QStringLiteral("c.bmp"), {{false, "a", "x", "password", true},
                                                                          {false, "b", "y", "password", true}}));
        int shown = 0;
        CUnlockProgress::SetShownHookForTests([&](QProgressDialog&) { ++shown; });
        DecodeWith(dlg, QStringLiteral("password"));
        QCOMPARE(shown, 0);
        QCOMPARE(GridTitles(dlg).size(), 2);
    }

    // Past the delay (here at once) the progress dialog shows, modal over the window, with
    // Cancel; the window's events go on meanwhile (the click on Cancel comes from the event
    // loop). Cancel stops the unlock: nothing is listed, few keys were derived, and the status
    // bar no longer tells an earlier outcome as if it were this one's.
    void slowUnlockShowsProgressAndCancelKeepsNothing()
    {
        CarrierFiles files;
        CCarrierDlg dlg;
        dlg.show();
        const int count = 16;
        OpenThroughCommand(dlg, SlowCarrier(files, count));
        DecodeWith(dlg, QStringLiteral("nothing"));
        QCOMPARE(StatusText(dlg), QStringLiteral("No items for this password"));
        CUnlockProgress::SetDelayForTests(0);
        QString label;
        QString title;
        bool modal = false;
        CUnlockProgress::SetShownHookForTests([&](QProgressDialog& progress) {
            label = progress.labelText();
            title = progress.windowTitle();
            modal = progress.isModal() || progress.windowModality() != Qt::NonModal;
            QTimer::singleShot(0, &progress, [&progress] { progress.findChild<QPushButton*>()->click(); });
        });
        const std::uint64_t before = SealKeyDerivationCount();
        DecodeWith(dlg, QStringLiteral("password"));
        QCOMPARE(label, QStringLiteral("Unlocking items..."));
        QCOMPARE(title, QStringLiteral("Decode"));
        QVERIFY(modal);
        QVERIFY2(SealKeyDerivationCount() - before < static_cast<std::uint64_t>(count),
                 qPrintable(QString::number(SealKeyDerivationCount() - before)));
        QCOMPARE(GridTitles(dlg), QStringList({QString()}));
        for (std::uint32_t i = 0; i < dlg.Carrier().ItemCount(); ++i)
            QVERIFY(!dlg.Carrier().Item(i).m_bUnlocked);
        QCOMPARE(StatusText(dlg), QStringLiteral("Decode cancelled"));
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        QVERIFY(dlg.findChildren<QProgressDialog*>().isEmpty());

        // Left to run, the same unlock lists everything and the dialog goes.
        int shown = 0;
        CUnlockProgress::SetShownHookForTests([&](QProgressDialog&) { ++shown; });
        DecodeWith(dlg, QStringLiteral("password"));
        QCOMPARE(shown, 1);
        QCOMPARE(GridTitles(dlg).size(), count);
        QCOMPARE(StatusText(dlg), QStringLiteral("%1 items unlocked").arg(count));
        QVERIFY(dlg.findChildren<QProgressDialog*>().isEmpty());
    }
};

QTEST_MAIN(MainWindowSealedTest)
#include "MainWindowSealedTest.moc"
