/*
 * Extends the widget-based file dialog with a preview area below its grid: a thumbnail, four
 * figure labels and a "Display Preview" box whose state is kept in a file-level flag for the rest
 * of the run. A selection, clicked or typed, is stored in m_strCurrent and, while the box is
 * checked, passed to ShowPreview, which reads the picture on the global thread pool and gets the
 * result back through a future watcher. Each read takes a new number from m_nPreviewRequest, and
 * ClearPreview bumps it too, so a result that arrives after a newer read or a clear is dropped.
 * m_nPending counts reads whose result has not come back, superseded ones included.
 */
#include "dialogs/CBmpDialog.h"

#include "dialogs/BmpPreview.h"
#include "dialogs/CBmpThumb.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/Prompt.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace quillmere {

namespace {

// On at program start; never stored on disk.
bool s_bDisplayPreview = true;

} // namespace

CBmpDialog::CBmpDialog(QWidget* parent) : QFileDialog(parent, tr("Open Bitmap File"))
{
    setObjectName(QStringLiteral("bmpDialog"));
    // The widget-based dialog is needed: the preview area is added to its grid layout and its name
    // field is looked up among its children, and a native dialog offers neither.
    setOption(QFileDialog::DontUseNativeDialog);
    // Every carrier format at first; each alone on request.
    const QString allPictures = tr("All Pictures (*.bmp *.png *.jpg *.jpeg)");
    setNameFilters(
        {tr("Bitmap File (*.bmp)"), tr("PNG Picture (*.png)"), tr("JPEG Picture (*.jpg *.jpeg)"), allPictures});
    selectNameFilter(allPictures);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    // A name typed without a suffix gets ".bmp" appended.
    setDefaultSuffix(QStringLiteral("bmp"));

    const QFont font = DialogUnits::DialogFont();
    const DialogUnits du(font);
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("previewArea"));
    area->setFont(font);
    area->setFixedSize(du.X(232), du.Y(94));

    auto* caption = new QLabel(tr("Preview"), area);
    caption->setGeometry(du.Rect(8, 2, 68, 8));

    m_pThumb = new CBmpThumb(area);
    m_pThumb->setGeometry(du.Rect(7, 12, 122, 77));

    // The four figure labels share one column; their tops step down by 13 units (30, 43, 56, 69),
    // in the same units as the rest of the area.
    auto makeLabel = [&](const char* name, int y) {
        auto* label = new QLabel(area);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(du.Rect(139, y, 80, 10));
        return label;
    };
    m_pWidth = makeLabel("previewWidth", 30);
    m_pHeight = makeLabel("previewHeight", 43);
    m_pColors = makeLabel("previewColors", 56);
    m_pSize = makeLabel("previewSize", 69);

    m_pDisplay = new QCheckBox(tr("Display Preview"), area);
    m_pDisplay->setObjectName(QStringLiteral("displayPreview"));
    m_pDisplay->setGeometry(du.Rect(138, 14, 80, 10));
    m_pDisplay->setChecked(s_bDisplayPreview);
    connect(m_pDisplay, &QCheckBox::toggled, this, &CBmpDialog::OnDisplayPreview);

    // The standard part keeps its grid; the preview area goes below it.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(area, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);

    // Fires when the highlighted entry changes, before anything is accepted.
    connect(this, &QFileDialog::currentChanged, this, &CBmpDialog::OnSelChange);
    // A name typed instead of clicked is previewed as soon as it names a file.
    if (auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(nameEdit, &QLineEdit::textChanged, this, &CBmpDialog::OnNameTyped);
    Prompt::SizeFileDialog(*this);
}

// Relative text is resolved against the directory shown: with "/pics" open, "a.bmp" becomes
// "/pics/a.bmp". Directories, names of no existing file and the path already current start no
// read, so each keystroke does not restart one.
void CBmpDialog::OnNameTyped(const QString& text)
{
    // Emptying the field leaves the last preview as it is.
    if (text.isEmpty())
        return;
    const QString path = QDir(directory()).absoluteFilePath(QDir::fromNativeSeparators(text));
    if (path != m_strCurrent && QFileInfo(path).isFile())
        OnSelChange(path);
}

bool CBmpDialog::DisplayPreview()
{
    return s_bDisplayPreview;
}

// Clearing first bumps the request number, so a read still running when the dialog closes shows
// nothing.
void CBmpDialog::done(int result)
{
    ClearPreview();
    QFileDialog::done(result);
}

// The last path seen wins; otherwise the first selected file, or an empty string when none is
// selected.
QString CBmpDialog::CurrentSelection() const
{
    if (!m_strCurrent.isEmpty())
        return m_strCurrent;
    return selectedFiles().value(0);
}

// The path is kept even with the preview off, so that ticking the box later previews it.
void CBmpDialog::OnSelChange(const QString& path)
{
    m_strCurrent = path;
    if (!m_pDisplay->isChecked()) {
        ClearPreview();
        return;
    }
    ShowPreview(path);
}

void CBmpDialog::OnDisplayPreview(bool checked)
{
    // Kept in the file-level flag, so the next dialog of this run opens with the same choice.
    s_bDisplayPreview = checked;
    if (checked)
        ShowPreview(CurrentSelection());
    else
        ClearPreview();
}

void CBmpDialog::ShowPreview(const QString& path)
{
    // A large picture takes a while to read: the dialog keeps taking input meanwhile,
    // and a newer selection supersedes this one.
    const quint64 request = ++m_nPreviewRequest;
    // The fit is in device pixels: a 200×120 box at a ratio of 1.5 asks for at most 300×180.
    const QSize fitInto = m_pThumb->contentsRect().size() * m_pThumb->devicePixelRatioF();
    // Shared between the pool task and this thread; the task's copy keeps the promise alive while
    // no one else holds it.
    auto promise = std::make_shared<QPromise<BmpPreviewData>>();
    auto* watcher = new QFutureWatcher<BmpPreviewData>(this);
    connect(watcher, &QFutureWatcher<BmpPreviewData>::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // Counted down for every finished read, whether or not its result is shown.
        --m_nPending;
        // Dropped when a newer read or a clear came after this one, or the box was unticked
        // meanwhile.
        if (request != m_nPreviewRequest || !m_pDisplay->isChecked())
            return;
        const BmpPreviewData preview = watcher->result();
        // Nothing here reports an error: what cannot be previewed shows an empty area.
        if (preview.image.isNull()) {
            ClearPreview();
            return;
        }
        m_pThumb->SetImage(preview.image);
        m_pWidth->setText(tr("Width: %1 pixels").arg(preview.size.width()));
        m_pHeight->setText(tr("Height: %1 pixels").arg(preview.size.height()));
        m_pColors->setText(preview.colors);
        m_pSize->setText(SizeText(preview.fileSize));
    });
    ++m_nPending;
    // The future is started before the watcher gets it and before the task can add its result.
    promise->start();
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, path, fitInto] {
        BmpPreviewData preview;
        // The return value is not used: a failed read leaves a null image, which the handler shows
        // as an empty area.
        static_cast<void>(LoadPreviewBitmap(path, preview, fitInto));
        promise->addResult(std::move(preview));
        promise->finish();
    });
}

void CBmpDialog::ClearPreview()
{
    // A preview still being read must not show up after this.
    ++m_nPreviewRequest;
    m_pThumb->SetImage(QImage());
    m_pWidth->clear();
    m_pHeight->clear();
    m_pColors->clear();
    m_pSize->clear();
}

} // namespace quillmere
