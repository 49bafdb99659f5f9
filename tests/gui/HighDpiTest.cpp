// At 200 % (this program runs with QT_SCALE_FACTOR=2) pictures are drawn from
// their vector sources at the device pixel ratio, not enlarged.
#include "controls/CBannerLink.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/Resources.h"
#include "tests/gui/MainWindowTestFixture.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using namespace quillmere;
using namespace quillmere::test;

namespace {

// The vector picture rendered straight at size x size device pixels.
QImage Direct(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// Share of pixels that differ between two images of one size.
double Differing(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y);
    return double(differ) / (a.width() * a.height());
}

} // namespace

class HighDpiTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        InitResources();
        QCOMPARE(qEnvironmentVariable("QT_SCALE_FACTOR"), QStringLiteral("2"));
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }

    void picturesCarryTheDevicePixelRatio()
    {
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QPixmap icon = dlg.findChild<QLabel*>(QStringLiteral("productIcon"))->pixmap();
        QCOMPARE(icon.devicePixelRatio(), 2.0);
        QCOMPARE(icon.size(), QSize(64, 64));
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(32, 32));
        const QPixmap banner = dlg.findChild<CBannerLink*>()->pixmap();
        QCOMPARE(banner.devicePixelRatio(), 2.0);
        QCOMPARE(banner.size(), QSize(604, 122));
        const QCursor hand = HandCursor();
        QCOMPARE(hand.pixmap().devicePixelRatio(), 2.0);
        QCOMPARE(hand.hotSpot(), QPoint(6, 0));
    }

    void navigationImagesAreSharp()
    {
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CGfxOutBarCtrl& bar = dlg.OutBar();
        QTRY_VERIFY(!bar.IsFolderAnimating());
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        const QRect icon = bar.GetIconRect(0);
        const QImage drawn =
            shot.copy(QRect(icon.topLeft() * 2, icon.size() * 2)).convertToFormat(QImage::Format_ARGB32_Premultiplied);

        // The bar shows the picture rendered at 64 x 64 device pixels...
        QImage sharp(64, 64, QImage::Format_ARGB32_Premultiplied);
        sharp.fill(QColor(0x5c, 0x6d, 0x8e));
        {
            QPainter painter(&sharp);
            painter.drawImage(0, 0, Direct(QStringLiteral(":/nav/open.svg"), 64));
        }
        QVERIFY2(Differing(drawn, sharp) < 0.02, qPrintable(QString::number(Differing(drawn, sharp))));
        // ... not the 32 x 32 one enlarged, which differs visibly.
        QImage enlarged(64, 64, QImage::Format_ARGB32_Premultiplied);
        enlarged.fill(QColor(0x5c, 0x6d, 0x8e));
        {
            QPainter painter(&enlarged);
            painter.drawImage(QRect(0, 0, 64, 64), Direct(QStringLiteral(":/nav/open.svg"), 32));
        }
        QVERIFY(Differing(drawn, enlarged) > 0.1);
    }

    // At 200 % every top-level window lies within the screen's available area, title bar included.
    void windowsOpenWithinTheAvailableArea()
    {
        CCarrierDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect area = dlg.screen()->availableGeometry();
        QVERIFY2(area.contains(dlg.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(dlg.frameGeometry().x())
                                                                    .arg(dlg.frameGeometry().y())
                                                                    .arg(dlg.frameGeometry().width())
                                                                    .arg(dlg.frameGeometry().height())));
        // Centred on the area (up to the frame guessed before the window system tells it).
        QVERIFY(qAbs(dlg.frameGeometry().center().x() - area.center().x()) <= 10);

        ClickNavFolder(dlg, 1);
        ClickNavItem(dlg, 0);
        CHelpWindow* help = dlg.HelpWindow();
        QVERIFY(help != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QVERIFY2(area.contains(help->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                      .arg(help->frameGeometry().x())
                                                                      .arg(help->frameGeometry().y())
                                                                      .arg(help->frameGeometry().width())
                                                                      .arg(help->frameGeometry().height())
                                                                      .arg(area.width())
                                                                      .arg(area.height())));
    }
};

QTEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
