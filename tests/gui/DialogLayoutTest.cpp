#include "dialogs/AddWizard.h"
#include "dialogs/CBmpDialog.h"
#include "dialogs/CBmpThumb.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/CShowMessageDlg.h"
#include "dialogs/DialogUnits.h"
#include "tests/gui/support/ModalDriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWizard>
#include <QtTest>

using namespace quillmere;
using quillmere::test::ModalDriver;

namespace {

// Saves a picture of w when QUILLMERE_SCREENSHOT_DIR names a folder (documentation runs).
void Shoot(QWidget& w, const char* name)
{
    const QString folder = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(w.grab().save(QDir(folder).filePath(QString::fromLatin1(name))));
}

// The placed controls of a page or dialog: inside their parent, not overlapping
// each other, and wide enough for their text.
void CheckPlacedControls(QWidget& parent)
{
    QList<QWidget*> controls;
    for (QWidget* w : parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(&parent) && !w->isWindow())
            controls << w;
    QVERIFY(!controls.isEmpty());
    for (QWidget* w : controls) {
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        QVERIFY2(parent.rect().contains(w->geometry()), qPrintable(name + QStringLiteral(" leaves its parent")));
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (!text.isEmpty())
            QVERIFY2(
                w->sizeHint().width() <= w->width(),
                qPrintable(
                    name +
                    QStringLiteral(" clips \"%1\" (%2 > %3 px)").arg(text).arg(w->sizeHint().width()).arg(w->width())));
        for (QWidget* other : controls)
            if (other != w && other->geometry().intersects(w->geometry()))
                QFAIL(qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
    }
}

QString WriteGradientBmp(const QTemporaryDir& dir)
{
    QImage picture(160, 100, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x, 60 + y, 200 - x));
    const QString path = dir.filePath(QStringLiteral("harbour.bmp"));
    if (!picture.save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class DialogLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void dialogUnitsKeepNeighboursFlush()
    {
        const QFont font = DialogUnits::DialogFont();
        QCOMPARE(font.pointSize(), 8);
        const DialogUnits du(font);
        QVERIFY(du.BaseX() > 0 && du.BaseY() > 0);
        QCOMPARE(du.X(4), du.BaseX());
        QCOMPARE(du.Y(8), du.BaseY());
        // Rounding each size separately would open or close one-pixel gaps between
        // controls that touch in the template; edges are converted instead.
        for (int x = 0; x < 40; ++x) {
            for (int w = 1; w < 40; ++w) {
                const QRect a = du.Rect(x, x, w, w);
                const QRect b = du.Rect(x + w, x + w, 5, 5);
                QCOMPARE(a.right() + 1, b.left());
                QCOMPARE(a.bottom() + 1, b.top());
            }
        }
    }

    void passwordDialog()
    {
        CPasswordDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const DialogUnits du(DialogUnits::DialogFont());
        QCOMPARE(dlg.size(), QSize(du.X(216), du.Y(50)));
        CheckPlacedControls(dlg);
        QTest::keyClicks(dlg.findChild<QLineEdit*>("passwordEdit"), "secret");
        Shoot(dlg, "password-dialog.png");
    }

    void showMessageDialog()
    {
        CShowMessageDlg dlg;
        dlg.m_strSubject = QStringLiteral("Subject");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CheckPlacedControls(dlg);
    }

    void wizardSteps()
    {
        ModalDriver driver;
        driver.On<QWizard>([](QWizard& w) {
            CheckPlacedControls(*w.currentPage());
            Shoot(w, "wizard-step1.png");
            w.button(QWizard::NextButton)->click();
            QTest::keyClicks(w.findChild<QLineEdit*>("subjectEdit"), "Meeting place");
            QTest::keyClicks(w.findChild<QPlainTextEdit*>("contentEdit"), "North gate, at nine.");
            CheckPlacedControls(*w.currentPage());
            Shoot(w, "wizard-step2-message.png");
            w.button(QWizard::BackButton)->click();
            w.findChild<QRadioButton*>("diskFileRadio")->click();
            w.button(QWizard::NextButton)->click();
            QTest::keyClicks(w.findChild<QLineEdit*>("filePathEdit"), "/home/user/notes.txt");
            CheckPlacedControls(*w.currentPage());
            Shoot(w, "wizard-step2-file.png");
            w.findChild<QLineEdit*>("filePathEdit")->clear();
            w.button(QWizard::BackButton)->click();
            w.findChild<QRadioButton*>("instantMessageRadio")->click();
            w.button(QWizard::NextButton)->click();
            w.button(QWizard::NextButton)->click();
            QTest::keyClicks(w.findChild<QLineEdit*>("passwordEdit"), "secret");
            CheckPlacedControls(*w.currentPage());
            Shoot(w, "wizard-step3.png");
            // Sealing shows its one-line hint, which must fit as well.
            w.findChild<QRadioButton*>("sealCheck")->click();
            CheckPlacedControls(*w.currentPage());
            Shoot(w, "wizard-step3-sealed.png");
            w.reject();
        });
        AddWizardResult result;
        QVERIFY(!RunAddWizard(nullptr, 41230, result));
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
    }

    void openDialogPreview()
    {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Pictures-XXXXXX"));
        const QString picture = WriteGradientBmp(dir);
        CBmpDialog dlg;
        dlg.setDirectory(dir.path());
        dlg.resize(dlg.sizeHint().expandedTo(QSize(720, 0)));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* area = dlg.findChild<QWidget*>("previewArea");
        QVERIFY(area);
        QVERIFY(dlg.rect().contains(area->geometry()));
        auto* model = dlg.findChild<QFileSystemModel*>();
        auto* view = dlg.findChild<QAbstractItemView*>("treeView");
        QVERIFY(view && view->isVisible());
        QTRY_VERIFY(!view->visualRect(model->index(picture)).isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(model->index(picture)).center());
        QTRY_COMPARE(dlg.findChild<QLineEdit*>("fileNameEdit")->text(), QStringLiteral("harbour.bmp"));
        QTRY_VERIFY(!dlg.Thumb()->Image().isNull());
        CheckPlacedControls(*area);
        if (auto* tree = qobject_cast<QTreeView*>(view))
            for (int column = 1; column < 4; ++column)
                tree->resizeColumnToContents(column);
        Shoot(dlg, "open-dialog.png");
    }
};

QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
