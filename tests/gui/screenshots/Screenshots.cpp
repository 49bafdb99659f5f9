// Takes the documentation's screenshots: run by scripts/screenshots.sh under
// Xvfb with a window manager, so that captions and frames show as users see
// them. Each scene is set up through the program's own classes and captured
// from the screen with its window frame. Usage: quillmere_screenshots FOLDER SUFFIX
#include "app/CCarrierApp.h"
#include "app/CCarrierDlg.h"
#include "app/CTranslations.h"
#include "app/CUnlockProgress.h"
#include "carrier/Carrier.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CMSFlexGrid.h"
#include "dialogs/AddWizard.h"
#include "dialogs/CBmpDialog.h"
#include "dialogs/CCheckDlg.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/CShowMessageDlg.h"
#include "dialogs/Prompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QWizard>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

using namespace quillmere;

namespace {

QString g_folder;
QString g_suffix;

void Settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window with its frame, as the window manager draws it.
void Shoot(QWidget& window, const char* name)
{
    window.raise();
    window.activateWindow();
    Settle(700);
    // The window manager frames a new window a moment after it shows.
    for (int waited = 0; window.frameGeometry() == window.geometry() && waited < 3000; waited += 100)
        Settle(100);
    Settle(200);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name) + g_suffix + QStringLiteral(".png"));
    if (!shot.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Runs `scene` on the next modal window once it shows, then closes it.
void WhenModal(const std::function<void(QWidget&)>& scene)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, scene] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        scene(*modal);
    });
    timer->start(50);
}

// A landscape: sky, sun and two hills.
QString WritePicture(const QTemporaryDir& dir)
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(110, 160, 220));
    sky.setColorAt(1, QColor(200, 225, 245));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 195, 80));
    painter.drawEllipse(QPointF(230, 55), 26, 26);
    painter.setBrush(QColor(95, 145, 85));
    painter.drawEllipse(QPointF(80, 230), 170, 95);
    painter.setBrush(QColor(70, 120, 70));
    painter.drawEllipse(QPointF(280, 250), 190, 110);
    painter.end();
    const QString path = dir.filePath(QStringLiteral("holiday.bmp"));
    image.save(path, "BMP");
    // The same picture as PNG, for the open dialog, and as a progressive JPEG photo.
    image.save(dir.filePath(QStringLiteral("harbour.png")), "PNG");
    // The photo is larger and grainy, as a camera's are: a flat drawing leaves stealth items no room.
    QImage photo = image.scaled(960, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::uint32_t seed = 12345;
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 28) - 8;
            row[x] = qRgb(qBound(0, qRed(row[x]) + grain, 255), qBound(0, qGreen(row[x]) + grain, 255),
                          qBound(0, qBlue(row[x]) + grain, 255));
        }
    }
    QImageWriter jpeg(dir.filePath(QStringLiteral("lakeside.jpg")), "jpeg");
    jpeg.setQuality(90);
    jpeg.setProgressiveScanWrite(true);
    jpeg.write(photo);
    return path;
}

QString Tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// Sample data in the language of the screenshots (it is the user's own text, not the program's).
QString Sample(const char* english, const char* chinese)
{
    return QLocale::system().language() == QLocale::Chinese ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

} // namespace

int main(int argc, char* argv[])
{
    CCarrierApp app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [SUFFIX]\n", argv[0]);
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    g_suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(g_folder);
    QTemporaryDir dir;

    // A carrier with three items under one password, the last one sealed (at the least
    // costs: the picture is the same), saved and opened again.
    const QString picture = WritePicture(dir);
    {
        CCarrier carrier;
        const QString note = dir.filePath(QStringLiteral("route-map.txt"));
        QFile file(note);
        if (!carrier.LoadBitmapFile(picture.toStdString()) || !file.open(QIODevice::WriteOnly))
            return 1;
        file.write("North gate, then the old mill.\n");
        file.close();
        if (!carrier.AddMessage(Sample("Meeting at the old mill", "老磨坊见面").toUtf8().toStdString(),
                                "Nine o'clock, by the water wheel.", "tulip garden") ||
            !carrier.AddFile(note.toStdString(), "tulip garden") || !carrier.SetSealCosts(SEAL_MIN_COSTS) ||
            !carrier.AddMessage(Sample("Where the boat keys are", "船钥匙在哪里").toUtf8().toStdString(),
                                "Under the third stone.", "tulip garden", ItemProtection::Sealed) ||
            !carrier.SaveBitmapFile(picture.toStdString()))
            return 1;
    }

    CCarrierDlg dlg;
    dlg.show();
    Prompt::QueueFileAnswer(picture);
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 0);
    WhenModal([](QWidget& w) {
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("tulip garden"));
        Shoot(w, "password-dialog");
        static_cast<QDialog&>(w).accept();
    });
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 1);
    dlg.Grid().setFocus();
    dlg.Grid().SetRow(1);
    dlg.Grid().SetRowSel(1);
    Shoot(dlg, "main-actions");

    // The Check page on the carrier, once its analysis has come back.
    WhenModal([](QWidget& w) {
        for (int waited = 0; static_cast<CCheckDlg&>(w).Checking() && waited < 10000; waited += 50)
            Settle(50);
        Shoot(w, "check");
        static_cast<QDialog&>(w).reject();
    });
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 3);

    // The message read back, long enough to need its scroll bar.
    {
        CShowMessageDlg message(&dlg);
        message.m_strSubject = Sample("Meeting at the old mill", "老磨坊见面");
        // Long paragraphs: the words wrap to the window, which scrolls down.
        QStringList lines;
        for (int i = 1; i <= 8; ++i)
            lines << QStringLiteral("%1. ").arg(i) +
                         Sample("Nine o'clock, by the water wheel, where the path from the north gate meets the old "
                                "road along the river; bring the map and wait if nobody is there yet.",
                                "九点，在水车旁边，也就是北门过来的小路与沿河旧路相交的地方；请带上地图，如果还没有人到"
                                "，就在那里等候。");
        message.m_strContent = lines.join(QStringLiteral("\n\n"));
        WhenModal([](QWidget& w) {
            Shoot(w, "show-message");
            static_cast<QDialog&>(w).accept();
        });
        message.exec();
    }

    // A short box keeps its whole caption.
    WhenModal([](QWidget& w) {
        Shoot(w, "message-box");
        static_cast<QDialog&>(w).accept();
    });
    Prompt::Message(&dlg, QMessageBox::Information, Tr("quillmere::CCarrierDlg", "Information"),
                    Tr("quillmere::CCarrierDlg", "NO file opened!"));

    // The wizard, step by step.
    WhenModal([&](QWidget& window) {
        auto& w = static_cast<QWizard&>(window);
        Shoot(w, "wizard-step1");
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(Sample("Meeting place", "见面地点"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))
            ->setPlainText(Sample("North gate, at nine.", "北门，九点。"));
        Shoot(w, "wizard-step2-message");
        w.back();
        w.findChild<QRadioButton*>(QStringLiteral("diskFileRadio"))->setChecked(true);
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("filePathEdit"))->setText(QStringLiteral("/home/user/notes.txt"));
        Shoot(w, "wizard-step2-file");
        w.back();
        w.findChild<QRadioButton*>(QStringLiteral("instantMessageRadio"))->setChecked(true);
        w.next();
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
        Shoot(w, "wizard-step3");
        w.findChild<QRadioButton*>(QStringLiteral("sealCheck"))->setChecked(true);
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
            ->setText(QStringLiteral("a long passphrase of many words"));
        Shoot(w, "wizard-step3-sealed");
        w.findChild<QRadioButton*>(QStringLiteral("stealthRadio"))->setChecked(true);
        Shoot(w, "wizard-step3-stealth");
        w.reject();
    });
    // Stealth as a picture without items offers it: the same picture, fresh.
    AddStealthOffer stealth;
    stealth.unseen = true;
    {
        CCarrier fresh;
        if (fresh.LoadBitmapFile(dir.filePath(QStringLiteral("harbour.png")).toStdString()))
            stealth.capacity = fresh.StealthCapacity();
    }
    AddWizardResult result;
    RunAddWizard(&dlg, 41230, result, {}, stealth);

    // For a JPEG stealth comes first; classic chosen says what it makes of the picture.
    const QString photo = dir.filePath(QStringLiteral("lakeside.jpg"));
    CCarrier jpeg;
    if (!jpeg.LoadBitmapFile(photo.toStdString()))
        return 1;
    WhenModal([&](QWidget& window) {
        auto& w = static_cast<QWizard&>(window);
        // Framed by the window manager before its pages change its size.
        Settle(700);
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(Sample("Meeting place", "见面地点"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))
            ->setPlainText(Sample("North gate, at nine.", "北门，九点。"));
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
        w.findChild<QRadioButton*>(QStringLiteral("classicRadio"))->setChecked(true);
        Shoot(w, "wizard-step3-jpeg");
        w.reject();
    });
    AddStealthOffer jpegStealth;
    jpegStealth.capacity = jpeg.StealthCapacity();
    jpegStealth.jpeg = true;
    jpegStealth.unseen = true;
    RunAddWizard(&dlg, jpeg.FreeBytes(), result, {}, jpegStealth);

    // A picture with no room for stealth items: the choice says why.
    WhenModal([&](QWidget& window) {
        auto& w = static_cast<QWizard&>(window);
        Settle(700);
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("subjectEdit"))->setText(Sample("Meeting place", "见面地点"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("contentEdit"))
            ->setPlainText(Sample("North gate, at nine.", "北门，九点。"));
        w.next();
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
        Shoot(w, "wizard-step3-no-stealth-room");
        w.reject();
    });
    RunAddWizard(&dlg, 41230, result, {}, AddStealthOffer{});

    // The Check page on the JPEG: what its tests cannot see there.
    {
        CCheckDlg page(&dlg);
        WhenModal([&page](QWidget&) {
            for (int waited = 0; page.Checking() && waited < 10000; waited += 50)
                Settle(50);
            Shoot(page, "check-jpeg");
            page.reject();
        });
        if (page.Check(jpeg))
            page.exec();
    }

    // The open dialog listing every format, with the PNG picture previewed, then the JPEG.
    for (const char* name : {"harbour.png", "lakeside.jpg"}) {
        CBmpDialog open(&dlg);
        open.setDirectory(dir.path());
        WhenModal([&](QWidget&) {
            auto* model = open.findChild<QFileSystemModel*>();
            auto* edit = open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            Settle(500);
            (void)model;
            edit->setText(QString::fromLatin1(name));
            Shoot(open, QByteArray(name).endsWith(".jpg") ? "open-dialog-jpeg" : "open-dialog");
            open.reject();
        });
        open.exec();
    }

    // The Help page.
    dlg.OutBar().SetSelFolder(1);
    Settle(300);
    Shoot(dlg, "main-help");

    // Decode of a carrier holding many sealed items at the usual costs: the progress dialog,
    // taken a moment after it shows so that its bar has moved.
    const QString archive = dir.filePath(QStringLiteral("archive.bmp"));
    {
        CCarrier carrier;
        if (!carrier.LoadBitmapFile(picture.toStdString()))
            return 1;
        for (int i = 1; i <= 16; ++i) {
            if (!carrier.AddMessage(Sample("Letter", "信").toUtf8().toStdString() + ' ' + std::to_string(i), "Sealed.",
                                    "a long passphrase of many words", ItemProtection::Sealed))
                return 1;
        }
        if (!carrier.SaveBitmapFile(archive.toStdString()))
            return 1;
    }
    dlg.OutBar().SetSelFolder(0);
    Prompt::QueueFileAnswer(archive);
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 0);
    CUnlockProgress::SetShownHookForTests([](QProgressDialog& shown) {
        QPointer<QProgressDialog> dialog(&shown);
        QTimer::singleShot(400, [dialog] {
            // Only while the unlock still runs (the dialog stays until the decode is over).
            if (dialog && dialog->isVisible() && dialog->value() > 0 && dialog->value() < dialog->maximum())
                Shoot(*dialog, "unlock-progress");
        });
    });
    WhenModal([](QWidget& w) {
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
            ->setText(QStringLiteral("a long passphrase of many words"));
        static_cast<QDialog&>(w).accept();
    });
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 1);

    // The window after a save under a new name: the panel and the status bar tell the file now open.
    Prompt::QueueFileAnswer(picture);
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 0);
    WhenModal([](QWidget& w) {
        w.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("tulip garden"));
        static_cast<QDialog&>(w).accept();
    });
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 1);
    dlg.Grid().SetRow(2);
    dlg.Grid().SetRowSel(2);
    Prompt::QueueMessageAnswer(QMessageBox::Yes);
    short key = CMSFlexGrid::VK_DELETE;
    dlg.OnGridKeyDown(key, 0);
    // Unsaved: the title marks it.
    Shoot(dlg, "main-modified");
    Prompt::QueueFileAnswer(dir.filePath(QStringLiteral("holiday-2.png")));
    emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 1);
    dlg.Grid().SetRow(1);
    dlg.Grid().SetRowSel(1);
    Shoot(dlg, "main-saved");

    // The progress of an open and of a save, held while it is taken.
    {
        QSemaphore gate;
        CUnlockProgress::SetDelayForTests(0);
        CUnlockProgress::SetWorkHookForTests([&gate] { gate.acquire(); });
        const auto shootThenGo = [&gate](const char* name) {
            CUnlockProgress::SetShownHookForTests([&gate, name](QProgressDialog& shown) {
                QPointer<QProgressDialog> dialog(&shown);
                QTimer::singleShot(0, [dialog, &gate, name] {
                    if (dialog)
                        Shoot(*dialog, name);
                    gate.release();
                });
            });
        };
        shootThenGo("open-progress");
        Prompt::QueueFileAnswer(picture);
        emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 0);
        if (!dlg.Carrier().AddMessage("note", "text", "tulip"))
            return 1;
        dlg.RefreshGrid();
        shootThenGo("save-progress");
        Prompt::QueueFileAnswer(dir.filePath(QStringLiteral("holiday-3.png")));
        emit dlg.OutBar().OutBarNotify(CGfxOutBarCtrl::NAV_ITEM_CLICKED, 1);
        CUnlockProgress::SetWorkHookForTests({});
        CUnlockProgress::SetShownHookForTests({});
        CUnlockProgress::SetDelayForTests(-1);
    }
    return 0;
}
