#pragma once

// Carrier files and window driving shared by the main window's test programs.

#include "app/CCarrierDlg.h"
#include "carrier/Carrier.h"
#include "controls/CGfxOutBarCtrl.h"
#include "controls/CMSFlexGrid.h"
#include "controls/CStatusBarCtrl.h"
#include "dialogs/CPasswordDlg.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

namespace quillmere::test {

struct ItemToHide
{
    bool m_bFile = false;
    QString m_strTitle;   // subject of a message; file name of a file
    QByteArray m_content; // text of a message; bytes of a file
    QString m_strPassword;
    bool m_bSealed = false; // sealed at the least costs, so that tests derive keys in microseconds
};

class CarrierFiles
{
public:
    CarrierFiles() { QVERIFY(m_dir.isValid()); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A 24-bit BMP of one colour, or a colour gradient when colour is invalid.
    QString Plain(const QString& name, int width = 64, int height = 48, QColor colour = QColor()) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, y, colour.isValid() ? colour : QColor(x * 4 % 256, y * 5 % 256, 128));
        const QString path = Path(name);
        if (!image.save(path, "BMP"))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A carrier holding these items, saved as name (all of them locked once loaded).
    QString WithItems(const QString& name, const std::vector<ItemToHide>& items, int width = 64, int height = 48) const
    {
        CCarrier carrier;
        if (!carrier.LoadBitmapFile(Plain(QStringLiteral("base-") + name, width, height).toStdString()) ||
            !carrier.SetSealCosts(SEAL_MIN_COSTS))
            qFatal("cannot load the base picture");
        for (const ItemToHide& item : items) {
            const std::string password = item.m_strPassword.toStdString();
            const ItemProtection protection = item.m_bSealed ? ItemProtection::Sealed : ItemProtection::Classic;
            bool bAdded = false;
            if (item.m_bFile) {
                const QString source = Path(item.m_strTitle);
                QFile file(source);
                if (!file.open(QIODevice::WriteOnly) || file.write(item.m_content) != item.m_content.size())
                    qFatal("cannot write the file to hide");
                file.close();
                bAdded = carrier.AddFile(source.toStdString(), password, protection);
            } else {
                bAdded = carrier.AddMessage(item.m_strTitle.toStdString(), item.m_content.toStdString(), password,
                                            protection);
            }
            if (!bAdded)
                qFatal("cannot hide %s", qPrintable(item.m_strTitle));
        }
        const QString path = Path(name);
        if (!carrier.SaveBitmapFile(path.toStdString()))
            qFatal("cannot save %s", qPrintable(path));
        return path;
    }

private:
    QTemporaryDir m_dir;
};

inline QLabel* Label(CCarrierDlg& dlg, const char* name)
{
    return dlg.findChild<QLabel*>(QString::fromLatin1(name));
}

// Clicks an item of the current folder the way a user does; the command runs
// when the bar's posted notification is delivered, which this waits for.
inline void ClickNavItem(CCarrierDlg& dlg, int index)
{
    CGfxOutBarCtrl& bar = dlg.OutBar();
    // Items take no clicks while the folder switch is still sliding.
    QTRY_VERIFY(!bar.IsFolderAnimating());
    const QPoint at = bar.GetItemRect(index).center();
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

inline void ClickNavFolder(CCarrierDlg& dlg, int folder)
{
    CGfxOutBarCtrl& bar = dlg.OutBar();
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, bar.GetFolderRect(folder).center());
}

// Opens a carrier through the Open command with the file dialog answered.
inline void OpenThroughCommand(CCarrierDlg& dlg, const QString& path)
{
    Prompt::QueueFileAnswer(path);
    ClickNavItem(dlg, 0);
}

inline QStringList GridTitles(CCarrierDlg& dlg)
{
    QStringList titles;
    CMSFlexGrid& grid = dlg.Grid();
    for (long r = 1; r < grid.GetRows(); ++r)
        titles << grid.GetTextArray(r * 3);
    return titles;
}

// The grid's Class column: "Message", "File (sealed)", ...
inline QStringList GridClasses(CCarrierDlg& dlg)
{
    QStringList classes;
    for (long r = 1; r < dlg.Grid().GetRows(); ++r)
        classes << dlg.Grid().GetTextArray(r * 3 + 2);
    return classes;
}

// The status bar's message pane.
inline QString StatusText(CCarrierDlg& dlg)
{
    return dlg.findChild<CStatusBarCtrl*>()->GetText(1);
}

// The centre of a grid row (from 1; the grid counts its header as row 0, the table beneath it does not).
inline QPoint RowCentre(CMSFlexGrid& grid, long row)
{
    return grid.visualRect(grid.model()->index(static_cast<int>(row - 1), 0)).center();
}

inline void ClickRow(CMSFlexGrid& grid, long row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, RowCentre(grid, row));
}

// Runs Decode with the password dialog answered.
inline void DecodeWith(CCarrierDlg& dlg, const QString& password)
{
    ModalDriver driver;
    driver.On<CPasswordDlg>([&](CPasswordDlg& d) {
        d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
        d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    ClickNavItem(dlg, 1);
    QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));
}

inline QStringList ShownTexts()
{
    QStringList texts;
    for (const Prompt::Shown& shown : Prompt::TakeShownMessages())
        texts << shown.text;
    return texts;
}

} // namespace quillmere::test
