#include "dialogs/Prompt.h"

#include "dialogs/CBmpDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QQueue>
#include <QRegularExpression>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeView>

namespace quillmere {

namespace {

struct Hooks
{
    QQueue<QMessageBox::StandardButton> messageAnswers;
    QQueue<QString> fileAnswers;
    QList<Prompt::Shown> shown;
    QStringList proposedNames;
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

// "*.*" means every file only where names always have a dot; here it would hide
// "README". The dialog filters with "*" and shows the filter's text unchanged.
void SetNameFilter(QFileDialog& dlg, const QString& filter)
{
    if (filter != Prompt::AllFilesFilter()) {
        dlg.setNameFilter(filter);
        return;
    }
    dlg.setNameFilter(QStringLiteral("* (*)"));
    if (auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        combo->setItemText(0, filter);
}

// The program's own file dialog (not the platform's), for opening an existing file or saving.
void PrepareFileDialog(QFileDialog& dlg, bool save)
{
    dlg.setObjectName(save ? QStringLiteral("saveFileDialog") : QStringLiteral("openFileDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
}

QString RunFileDialog(QFileDialog& dlg)
{
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.selectedFiles().value(0);
}

} // namespace

QMessageBox::StandardButton Prompt::Message(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    return ShowMessage(parent, Shown{icon, caption, text, buttons, defaultButton, QString()});
}

QMessageBox::StandardButton Prompt::MessageWithDetail(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                                      const QString& text, const QString& detail)
{
    return ShowMessage(parent, Shown{icon, caption, text, QMessageBox::Ok, QMessageBox::NoButton, detail});
}

QMessageBox::StandardButton Prompt::ShowMessage(QWidget* parent, const Shown& message)
{
    const QString& caption = message.caption;
    const QMessageBox::StandardButton defaultButton = message.defaultButton;
    Hooks& hooks = TheHooks();
    hooks.shown.append(message);
    if (!hooks.messageAnswers.isEmpty())
        return hooks.messageAnswers.dequeue();

    QMessageBox box(message.icon, caption, message.text, message.buttons, parent);
    box.setObjectName(QStringLiteral("promptMessageBox"));
    if (!message.detail.isEmpty())
        box.setInformativeText(message.detail);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A box narrower than its caption has the caption cut by the window manager.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int left = grid->contentsMargins().left() + grid->contentsMargins().right();
        grid->addItem(new QSpacerItem(qMax(0, CaptionWidth(box.font(), caption) - left), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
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
    QFileDialog dlg(parent, title);
    PrepareFileDialog(dlg, false);
    SetNameFilter(dlg, filter);
    SizeFileDialog(dlg);
    return RunFileDialog(dlg);
}

QString Prompt::SaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix,
                         const QString& initialName)
{
    QString path;
    if (TakeFileAnswer(path))
        return path;
    QFileDialog dlg(parent, title);
    PrepareFileDialog(dlg, true);
    SetNameFilter(dlg, filter);
    dlg.setDefaultSuffix(defaultSuffix);
    if (!initialName.isEmpty())
        dlg.selectFile(initialName);
    SizeFileDialog(dlg);
    return RunFileDialog(dlg);
}

namespace {

// "png" of "PNG Picture (*.png)", the first of several ("jpg" of "(*.jpg *.jpeg)"); empty when the filter
// names no extension.
QString FilterSuffix(const QString& filter)
{
    static const QRegularExpression kSuffix(QStringLiteral("\\(\\*\\.(\\w+)[^()]*\\)$"));
    return kSuffix.match(filter).captured(1);
}

} // namespace

QString Prompt::SaveFileAs(QWidget* parent, const QString& title, const QStringList& filters, int selected,
                           const QString& proposed)
{
    TheHooks().proposedNames.append(proposed);
    QString path;
    if (TakeFileAnswer(path))
        return path;
    QFileDialog dlg(parent, title);
    PrepareFileDialog(dlg, true);
    dlg.setNameFilters(filters);
    const QString first = filters.value(selected);
    dlg.selectNameFilter(first);
    dlg.setDefaultSuffix(FilterSuffix(first));
    auto* nameEdit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, nameEdit, filters](const QString& filter) {
        const QString suffix = FilterSuffix(filter);
        dlg.setDefaultSuffix(suffix);
        if (nameEdit == nullptr || suffix.isEmpty())
            return;
        // Any extension a filter names, not only its first: "photo.jpeg" becomes "photo.png".
        static const QRegularExpression kPattern(QStringLiteral("\\*\\.(\\w+)"));
        const QString name = nameEdit->text();
        for (const QString& other : filters) {
            for (auto it = kPattern.globalMatch(other); it.hasNext();) {
                const QString otherSuffix = QLatin1Char('.') + it.next().captured(1);
                if (name.endsWith(otherSuffix, Qt::CaseInsensitive)) {
                    nameEdit->setText(name.left(name.size() - otherSuffix.size() + 1) + suffix);
                    return;
                }
            }
        }
    });
    if (!proposed.isEmpty()) {
        // Before exec(): a focused name box would ignore it.
        dlg.setDirectory(QFileInfo(proposed).absolutePath());
        dlg.selectFile(QFileInfo(proposed).fileName());
    }
    SizeFileDialog(dlg);
    return RunFileDialog(dlg);
}

QString Prompt::AllFilesFilter()
{
    return tr("All Files (*.*)");
}

int Prompt::CaptionWidth(const QFont& font, const QString& caption)
{
    // Captions are drawn in a bold face of about the dialog's size, between the
    // window's icon and its buttons, often centred: room for both on each side.
    QFont bold(font);
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

void Prompt::SizeFileDialog(QFileDialog& dlg)
{
    const QFontMetrics metrics(dlg.font());
    const int pad = 4 * metrics.averageCharWidth();
    // The widest texts each column shows for ordinary files.
    const QLocale locale = QLocale::system();
    const int name = metrics.horizontalAdvance(QLatin1Char('x')) * 36;
    const int size = metrics.horizontalAdvance(locale.formattedDataSize(Q_INT64_C(1023) * 1024 * 1024 - 1)) + pad;
    const int type = metrics.horizontalAdvance(QLatin1Char('x')) * 22;
    const int date = metrics.horizontalAdvance(
                         locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat)) +
                     pad;
    const int sidebar = metrics.horizontalAdvance(QLatin1Char('x')) * 18;
    QSize wanted(sidebar + name + size + type + date + 8 * metrics.height(), 34 * metrics.height());
    wanted = wanted.expandedTo(dlg.sizeHint());
    // Columns that were too narrow would be cut; the name column takes what is left.
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        tree->header()->resizeSection(1, size);
        tree->header()->resizeSection(2, type);
        tree->header()->resizeSection(3, date);
        tree->header()->resizeSection(0, name);
    }
    if (const QScreen* screen = dlg.screen())
        wanted = wanted.boundedTo(screen->availableSize());
    dlg.resize(wanted);
    // The places on the left keep their names whole too.
    auto* splitter = dlg.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* placesView = dlg.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (splitter != nullptr && placesView != nullptr && splitter->count() == 2) {
        const int places =
            qMax(placesView->sizeHintForColumn(0) + 2 * placesView->frameWidth() + metrics.height(), sidebar);
        splitter->setSizes({places, qMax(0, splitter->width() - places)});
    }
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
    hooks.proposedNames.clear();
}

QStringList Prompt::TakeProposedNames()
{
    QStringList names;
    names.swap(TheHooks().proposedNames);
    return names;
}

} // namespace quillmere
