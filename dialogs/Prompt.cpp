#include "dialogs/Prompt.h"

#include "dialogs/CBmpDialog.h"

#include <QFileDialog>
#include <QQueue>

namespace quillmere {

namespace {

struct Hooks
{
    QQueue<QMessageBox::StandardButton> messageAnswers;
    QQueue<QString> fileAnswers;
    QList<Prompt::Shown> shown;
};

Hooks& TheHooks()
{
    static Hooks hooks;
    return hooks;
}

bool TakeFileAnswer(QString& path)
{
    Hooks& hooks = TheHooks();
    if (hooks.fileAnswers.isEmpty())
        return false;
    path = hooks.fileAnswers.dequeue();
    return true;
}

QString RunFileDialog(QFileDialog& dlg)
{
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

} // namespace

QMessageBox::StandardButton Prompt::Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons)
{
    Hooks& hooks = TheHooks();
    hooks.shown.append(Shown{icon, caption, text, buttons});
    if (!hooks.messageAnswers.isEmpty())
        return hooks.messageAnswers.dequeue();

    QMessageBox box(icon, caption, text, buttons, parent);
    box.setObjectName(QStringLiteral("promptMessageBox"));
    box.exec();
    // Escape or the close box count as the box's escape button (Cancel, No or the only button).
    return box.standardButton(box.clickedButton());
}

QString Prompt::OpenBitmapFile(QWidget* parent)
{
    QString path;
    if (TakeFileAnswer(path))
        return path;
    CBmpDialog dlg(parent);
    return RunFileDialog(dlg);
}

QString Prompt::OpenFile(QWidget* parent, const QString& title, const QString& filter)
{
    QString path;
    if (TakeFileAnswer(path))
        return path;
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setObjectName(QStringLiteral("openFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dlg);
}

QString Prompt::SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
                         const QString& initialName)
{
    QString path;
    if (TakeFileAnswer(path))
        return path;
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setObjectName(QStringLiteral("saveFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(defaultSuffix);
    if (!initialName.isEmpty())
        dlg.selectFile(initialName);
    return RunFileDialog(dlg);
}

void Prompt::QueueMessageAnswer(QMessageBox::StandardButton answer)
{
    TheHooks().messageAnswers.enqueue(answer);
}

void Prompt::QueueFileAnswer(const QString& path)
{
    TheHooks().fileAnswers.enqueue(path);
}

QList<Prompt::Shown> Prompt::TakeShownMessages()
{
    QList<Shown> shown;
    shown.swap(TheHooks().shown);
    return shown;
}

int Prompt::PendingAnswers()
{
    const Hooks& hooks = TheHooks();
    return int(hooks.messageAnswers.size() + hooks.fileAnswers.size());
}

void Prompt::ResetHooks()
{
    Hooks& hooks = TheHooks();
    hooks.messageAnswers.clear();
    hooks.fileAnswers.clear();
    hooks.shown.clear();
}

} // namespace quillmere
