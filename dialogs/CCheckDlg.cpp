/*
 * Builds the Check dialog, runs the analysis on a thread of its own and fills the verdict texts,
 * chart and three picture views from the outcome. Check copies the carrier's pixels into a
 * CheckInput shared with the worker, numbers the run from m_nGeneration and clears the previous
 * texts; the worker writes a CheckOutcome that only the finished handler reads, back on the
 * dialog's thread, and Show runs only for the newest number. A file-level atomic counts running
 * workers across all dialogs so that the program's end can wait for them, and an optional gate
 * function, copied when a check starts, lets tests hold a worker back before it analyses.
 */
#include "dialogs/CCheckDlg.h"

#include "carrier/Carrier.h"
#include "dialogs/CCheckChart.h"
#include "dialogs/DialogUnits.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

namespace quillmere {

namespace {

// Raised before a worker is created and lowered by the worker itself once its outcome is written,
// so superseded and abandoned checks count until they end.
std::atomic<int> s_nRunning{0};
// Copied into each worker when its check starts; setting it later affects only checks started
// afterwards.
std::function<void(int)> s_workerGate;

// The pictures' box, in device-independent pixels.
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 180;

// The fixed size keeps the layout the same before and after the pictures arrive.
QLabel* PictureLabel(const QString& name, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAccessibleName(caption);
    label->setFixedSize(kPictureWidth, kPictureHeight);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

// Three decimals with the locale's decimal sign: 0.1234 gives "0.123" or "0,123".
QString Figure(double value)
{
    return QLocale().toString(value, 'f', 3);
}

} // namespace

CCheckDlg::CCheckDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("checkDialog"));
    setWindowTitle(tr("Check"));
    setFont(DialogUnits::DialogFont());

    m_pVerdict = new QLabel(this);
    m_pVerdict->setObjectName(QStringLiteral("verdictLabel"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_pVerdict->setFont(bold);
    m_pVerdict->setWordWrap(true);
    m_pNote = new QLabel(this);
    m_pNote->setObjectName(QStringLiteral("verdictNoteLabel"));
    m_pNote->setWordWrap(true);
    m_pFindings = new QLabel(this);
    m_pFindings->setObjectName(QStringLiteral("findingsLabel"));
    m_pFindings->setWordWrap(true);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("checkProgress"));
    m_pProgress->setAccessibleName(tr("Checking the picture"));
    m_pProgress->setRange(0, 0); // no figure to show: it only moves
    m_pProgress->setTextVisible(false);

    const QString captions[3] = {tr("Picture"), tr("Lowest bit plane"), tr("Second bit plane")};
    m_pPicture = PictureLabel(QStringLiteral("pictureView"), captions[0], this);
    m_pLowestPlane = PictureLabel(QStringLiteral("lowestPlaneView"), captions[1], this);
    m_pSecondPlane = PictureLabel(QStringLiteral("secondPlaneView"), captions[2], this);
    auto* pictures = new QGridLayout;
    QLabel* const views[3] = {m_pPicture, m_pLowestPlane, m_pSecondPlane};
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(captions[i], this);
        // The caption names its view for keyboard and screen-reader users.
        caption->setBuddy(views[i]);
        pictures->addWidget(caption, 0, i, Qt::AlignLeft);
        pictures->addWidget(views[i], 1, i);
    }

    m_pChart = new CCheckChart(this);
    // The bars and figures alone do not say which way is suspicious.
    m_pChartNote = new QLabel(this);
    m_pChartNote->setObjectName(QStringLiteral("chartNoteLabel"));
    m_pChartNote->setWordWrap(true);
    m_pHcf = new QLabel(this);
    m_pHcf->setObjectName(QStringLiteral("hcfLabel"));
    m_pHcf->setWordWrap(true);
    m_pHcfNote = new QLabel(this);
    m_pHcfNote->setObjectName(QStringLiteral("hcfNoteLabel"));
    m_pHcfNote->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    // The only button; it and Escape both reject the dialog.
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pVerdict);
    layout->addWidget(m_pNote);
    layout->addWidget(m_pFindings);
    layout->addWidget(m_pProgress);
    layout->addLayout(pictures);
    layout->addWidget(m_pChart);
    layout->addWidget(m_pChartNote);
    layout->addWidget(m_pHcf);
    layout->addWidget(m_pHcfNote);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // The dialog takes its layout's size as texts change and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CCheckDlg::~CCheckDlg() = default;

bool CCheckDlg::Check(const CCarrier& carrier)
{
    auto input = std::make_shared<CheckInput>();
    // On failure nothing changes: the number, the texts and the checking flag stay as they were.
    if (!CheckInput::FromCarrier(carrier, *input))
        return false;
    // Compared in the finished handler: only the newest check's outcome is shown.
    const int generation = ++m_nGeneration;
    m_bChecking = true;
    m_pVerdict->setText(tr("Checking…"));
    m_pNote->clear();
    m_pFindings->clear();
    m_pChartNote->clear();
    m_pHcf->clear();
    m_pHcfNote->clear();
    m_pProgress->show();

    // The worker owns its copy of the pixels and its outcome; the page only
    // reads the outcome once the worker has finished, on this thread.
    auto outcome = std::make_shared<CheckOutcome>();
    // Worked out here, as the ratio belongs to the widget; the worker gets a copy of the size.
    const QSize box = PictureBox();
    const std::function<void(int)> gate = s_workerGate;
    // Counted before the thread exists, so WaitForRunningChecks sees the worker even before it
    // starts.
    ++s_nRunning;
    // Everything is captured by value, the pointers shared, so input and outcome live as long as
    // the worker or the handler holds them, even once the dialog is gone.
    QThread* worker = QThread::create([input, outcome, box, gate, generation] {
        if (gate)
            gate(generation);
        *outcome = RunCheck(*input, box);
        --s_nRunning;
    });
    // The thread object deletes itself once finished, whether the dialog still exists or not.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Tied to this page: a page closed in the meantime hears nothing, and an
    // outcome of a superseded check is dropped.
    connect(worker, &QThread::finished, this, [this, outcome, generation] {
        // The connection has this dialog as context, so it goes away with the dialog; an older
        // number means a newer check was started since.
        if (generation == m_nGeneration)
            Show(*outcome);
    });
    worker->start();
    return true;
}

QSize CCheckDlg::PictureBox() const
{
    // Drawn at the screen's own resolution, so that the bits stay sharp at 200 %.
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 the box is 480×360 device pixels for the 240×180 label.
    return {static_cast<int>(kPictureWidth * ratio), static_cast<int>(kPictureHeight * ratio)};
}

void CCheckDlg::Show(const CheckOutcome& outcome)
{
    // Stored even when the analysis failed, so Outcome reports that failure.
    m_outcome = outcome;
    m_bChecking = false;
    m_pProgress->hide();
    if (!outcome.analysed) {
        m_pVerdict->setText(tr("The picture could not be checked: not enough memory."));
        emit Checked();
        return;
    }
    const PictureAnalysis& analysis = outcome.analysis;
    m_pVerdict->setText(VerdictText(analysis));
    m_pNote->setText(VerdictNote(analysis));
    const CarrierFindings& f = analysis.findings;
    // The analysis tells a JPEG apart: its pixels are only decoded, and the format's findings do not apply.
    if (f.jpeg)
        m_pNote->setText(tr("%1 %2").arg(
            m_pNote->text(),
            tr("The blind tests ran on the JPEG's decoded pixels, which tell nothing about stealth items in its "
               "coefficients.")));
    // JPEG is tested first, then a matching carrier, and anything else reads as no items found.
    const QString findings = f.jpeg ? tr("Quillmere carrier: does not apply to a JPEG; items in pixels need a "
                                         "lossless picture.")
                             : f.carrier
                                 ? tr("Quillmere carrier: yes, the digest matches; items: %1, sealed: %2, bytes "
                                      "used: %3.")
                                       .arg(f.items)
                                       .arg(f.sealed)
                                       .arg(QLocale().toString(f.usedBytes))
                                 : tr("Quillmere carrier: no classic or sealed Quillmere items found (the "
                                      "picture carries no Quillmere digest).");
    QString blind;
    // Blind tests that were not judged give the size sentence instead of a share.
    if (analysis.blind.judged)
        blind = tr("Share of the picture holding hidden data, by the blind tests alone: %1 %.")
                    .arg(QLocale().toString(analysis.blind.estimatedUsedFraction * 100.0, 'f', 0));
    else
        blind = tr("Blind tests not run: the picture has fewer than %1 pixels.").arg(ANALYSIS_MIN_PIXELS);
    //: Joins two sentences: what the format shows, what the blind tests estimate.
    m_pFindings->setText(tr("%1 %2").arg(findings, blind));

    QString hcf;
    // Tests outside the chart's scale are listed as text, one line each, in the analysis's order.
    for (const BlindTestResult& result : analysis.blind.tests) {
        if (CCheckChart::Charted(result.test))
            continue;
        hcf += (hcf.isEmpty() ? QString() : QStringLiteral("\n")) +
               tr("%1 (blue, green, red, whole picture): %2, %3, %4, %5")
                   .arg(CCheckChart::TestTitle(result.test), Figure(result.channels[0]), Figure(result.channels[1]),
                        Figure(result.channels[2]), Figure(result.picture));
    }
    m_pHcf->setText(hcf);
    m_pChart->SetAnalysis(analysis.blind);
    // Otherwise the note stays empty, as Check cleared it.
    if (analysis.blind.judged) {
        m_pChartNote->setText(
            tr("Each bar runs from 0 to 1: for RS and sample pairs the estimated share of colour bytes whose low "
               "bits were written, for chi-square the probability that the values were written at random. Short "
               "bars are what a natural picture shows; the longer a bar, the more the picture looks written."));
    }
    // Only when at least one test outside the chart gave a line.
    if (!hcf.isEmpty()) {
        m_pHcfNote->setText(
            tr("HCF centre of mass: a frequency from 1 to 128 that falls when noise is added to the colour "
               "bytes; calibrated: its ratio to that of the picture halved, which falls as well. Natural pictures "
               "differ widely (a ratio of about 0.7 to 1.7), so these figures compare "
               "a picture with its own kind, not with a fixed limit."));
    }

    const qreal ratio = devicePixelRatioF();
    const std::pair<QLabel*, const QImage*> views[3] = {
        {m_pPicture, &outcome.picture}, {m_pLowestPlane, &outcome.lowestPlane}, {m_pSecondPlane, &outcome.secondPlane}};
    for (const auto& view : views) {
        QPixmap pixmap = QPixmap::fromImage(*view.second);
        // Tagged with the ratio, the 480×360 image fills the 240×180 label at a ratio of 2.
        pixmap.setDevicePixelRatio(ratio);
        view.first->setPixmap(pixmap);
    }
    emit Checked();
}

QString CCheckDlg::VerdictText(const PictureAnalysis& analysis)
{
    switch (analysis.verdict) {
    case AnalysisVerdict::ItemsFound:
        return tr("Quillmere items found (certain)");
    case AnalysisVerdict::DataLikely:
        // The share is rounded to a whole percent: 0.237 shows as 24.
        return tr("Hidden data likely (about %1 % of the picture)")
            .arg(std::lround(analysis.blind.estimatedUsedFraction * 100.0));
    case AnalysisVerdict::TooSmall:
        return tr("Too small to judge");
    case AnalysisVerdict::NothingFound:
        // Falls out of the switch to the text below, as does any verdict not listed.
        break;
    }
    return tr("Nothing found by these tests");
}

QString CCheckDlg::VerdictNote(const PictureAnalysis& analysis)
{
    switch (analysis.verdict) {
    case AnalysisVerdict::ItemsFound:
        return tr("The picture's digest matches and its directory lists items: anyone with Quillmere can see "
                  "that they are there, though not what they hold.");
    case AnalysisVerdict::DataLikely:
        return tr("The low bits of the picture's colour bytes read as written from the start on; the tests cannot "
                  "tell who wrote them or what they hold.");
    case AnalysisVerdict::TooSmall:
        return tr("The blind tests need a picture of at least %1 pixels; this one has fewer.").arg(ANALYSIS_MIN_PIXELS);
    case AnalysisVerdict::NothingFound:
        // A matching digest without items gets its own sentence ahead of the general caution.
        if (analysis.findings.carrier)
            return tr("The picture's digest matches: Quillmere saved it, with no items. Beyond that, nothing found "
                      "does not promise that nothing is hidden: a little data, or data hidden by adaptive methods "
                      "such as stealth embedding, can pass these tests unseen.");
        break;
    }
    return tr("This does not promise that nothing is hidden: a little data, or data hidden by adaptive methods "
              "such as stealth embedding, can pass these tests unseen.");
}

int CCheckDlg::RunningChecks()
{
    return s_nRunning.load();
}

void CCheckDlg::WaitForRunningChecks()
{
    // Polls every 5 ms and blocks the calling thread, so no finished handler runs there meanwhile.
    while (s_nRunning.load() > 0)
        QThread::msleep(5);
}

void CCheckDlg::SetWorkerGate(std::function<void(int)> gate)
{
    // Applies to checks started from now on; running workers keep the gate they copied.
    s_workerGate = std::move(gate);
}

} // namespace quillmere
