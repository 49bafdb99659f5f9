// The web address and the banner on the Help page.
#include "controls/CBannerLink.h"
#include "controls/CHyperLink.h"
#include "controls/Resources.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QtTest>

using namespace quillmere;

// Receives the addresses the links ask the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> m_urls;
public slots:
    void Open(const QUrl& url) { m_urls << url; }
};

// The address and the banner side by side, as the Help page holds them.
struct Links
{
    QWidget m_parent;
    CHyperLink m_link{&m_parent};
    CBannerLink m_banner{&m_parent};

    Links()
    {
        m_link.setText(QString::fromLatin1(QUILLMERE_WEB_SITE));
        m_link.setGeometry(0, 0, 150, 20);
        m_banner.setGeometry(0, 30, 302, 61);
        m_parent.show();
    }
};

class ControlLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitResources(); }

    void addressTurnsRedUnderThePointer()
    {
        QWidget parent;
        CHyperLink link(&parent);
        link.setText(QString::fromLatin1(QUILLMERE_WEB_SITE));
        link.setGeometry(10, 10, 160, 20);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(link.TextColor(), QColor(Qt::black));
        QVERIFY(!link.IsHover());
        const QImage before = link.grab().toImage();

        QTest::mouseMove(&link, QPoint(5, 5));
        QCOMPARE(link.TextColor(), QColor(255, 0, 0));
        QVERIFY(link.IsHover());
        QTest::mouseMove(&link, QPoint(30, 8));
        QCOMPARE(link.TextColor(), QColor(255, 0, 0));
        // The text itself is drawn in that colour.
        const QImage hovered = link.grab().toImage();
        bool reddish = false;
        for (int y = 0; y < hovered.height() && !reddish; ++y)
            for (int x = 0; x < hovered.width() && !reddish; ++x) {
                const QColor c = hovered.pixelColor(x, y);
                reddish = c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        QVERIFY(reddish);
        QVERIFY(hovered != before);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &leave);
        QCOMPARE(link.TextColor(), QColor(Qt::black));
        QVERIFY(!link.IsHover());
    }

    void addressKeepsTheDesktopFontWithoutUnderline()
    {
        CHyperLink link;
        QCOMPARE(link.LinkFont(), CHyperLink::IconTitleFont());
        QVERIFY(!link.LinkFont().underline());
        QVERIFY(!link.LinkFont().bold());
    }

    void bothOpenTheWebSite()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        Links links;
        CHyperLink& link = links.m_link;
        CBannerLink& banner = links.m_banner;

        QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(&banner, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
        QTest::mouseClick(&banner, Qt::RightButton, Qt::NoModifier, QPoint(100, 30));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // The address shown is the one opened.
        const QUrl site(QStringLiteral("https://quillmere.example.org/"));
        QCOMPARE(link.text(), site.host());
        QCOMPARE(catcher.m_urls, QList<QUrl>({site, site}));

        for (QWidget* w : {static_cast<QWidget*>(&link), static_cast<QWidget*>(&banner)}) {
            QCOMPARE(w->cursor().shape(), Qt::BitmapCursor);
            QCOMPARE(w->cursor().hotSpot(), QPoint(6, 0));
        }
    }

    void keyboardAndScreenReadersOpenThemToo()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        Links links;
        CHyperLink& link = links.m_link;
        CBannerLink& banner = links.m_banner;
        QVERIFY(QTest::qWaitForWindowExposed(&links.m_parent));

        // Tab reaches both; Enter (or Space) opens the site; other keys do not.
        for (QWidget* w : {static_cast<QWidget*>(&link), static_cast<QWidget*>(&banner)}) {
            QCOMPARE(w->focusPolicy(), Qt::StrongFocus);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_A);
            QTest::keyClick(w, Qt::Key_Return);
        }
        QTest::keyClick(&banner, Qt::Key_Space);
        const QUrl site(QStringLiteral("https://quillmere.example.org/"));
        QCOMPARE(catcher.m_urls, QList<QUrl>({site, site, site}));

        // Announced as links with a name; pressing them opens the site.
        QAccessibleInterface* address = QAccessible::queryAccessibleInterface(&link);
        QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(&banner);
        QCOMPARE(address->role(), QAccessible::Link);
        QCOMPARE(picture->role(), QAccessible::Link);
        QCOMPARE(address->text(QAccessible::Name), QStringLiteral("quillmere.example.org"));
        QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Quillmere web site"));
        QCOMPARE(picture->text(QAccessible::Value), site.toString());
        QVERIFY(address->state().focusable);
        QVERIFY(picture->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        picture->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        address->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.m_urls.size(), 5);
    }
};

QTEST_MAIN(ControlLinkTest)
#include "ControlLinkTest.moc"
