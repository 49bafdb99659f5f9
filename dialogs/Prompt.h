#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QFileDialog;
class QFont;
class QWidget;

namespace quillmere {

// Every message box and file dialog of the program goes through here, so that
// tests can preset the user's answers instead of driving real dialogs.
class Prompt
{
    Q_DECLARE_TR_FUNCTIONS(quillmere::Prompt)

public:
    // Modal message box with exactly these texts; returns the button pressed.
    // `defaultButton` is the one Enter presses (Qt's choice when NoButton).
    static QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The same with `detail` (the reason behind `text`) as the box's informative text.
    static QMessageBox::StandardButton MessageWithDetail(QWidget* parent, QMessageBox::Icon icon,
                                                         const QString& caption, const QString& text,
                                                         const QString& detail);
    // Open dialog for the carrier picture, with a preview; empty when cancelled.
    static QString OpenBitmapFile(QWidget* parent);
    // Plain open dialog for an existing file; empty when cancelled.
    static QString OpenFile(QWidget* parent, const QString& title, const QString& filter);
    // Save dialog that asks before overwriting; empty when cancelled.
    static QString SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
                            const QString& initialName);

    // Save dialog offering several file kinds, each filter "Text (*.ext)",
    // `selected` chosen at first. A name typed without an extension takes the
    // chosen filter's; choosing another filter changes the extension of a name
    // typed with one of theirs. `proposed` (a path) is the name offered at
    // first, in its folder. Empty when cancelled.
    static QString SaveFileAs(QWidget* parent, const QString& title, const QStringList& filters, int selected,
                              const QString& proposed = QString());

    // The filter that shows "All Files (*.*)" and lists every file, also those without a dot in their name.
    static QString AllFilesFilter();
    // Narrowest a message box may be so that a window manager can show its whole caption.
    static int CaptionWidth(const QFont& font, const QString& caption);
    // Opens a file dialog at a size where its name, size, type and date columns show in full.
    static void SizeFileDialog(QFileDialog& dlg);

    // Test hooks: while answers are queued, the next calls take them instead of showing a dialog.
    struct Shown
    {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QString detail;
    };
    static void QueueMessageAnswer(QMessageBox::StandardButton answer);
    static void QueueFileAnswer(const QString& path); // empty string = the user cancelled
    static QList<Shown> TakeShownMessages();          // every message requested since the last call (hooked or not)
    static int PendingAnswers();
    static QStringList TakeProposedNames(); // what each save dialog offered since the last call
    static void ResetHooks();

private:
    static QMessageBox::StandardButton ShowMessage(QWidget* parent, const Shown& message);
};

} // namespace quillmere
