#pragma once

#include "dialogs/CheckJob.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;

namespace quillmere {

class CCarrier;
class CCheckChart;

// The Check page: what someone examining the picture would find. The verdict
// in the analysis's words, a chart of the blind tests' figures, and the
// picture beside its two lowest bit planes made black and white. The
// analysis runs on a worker thread over a copy of the pixels, so that the
// window keeps painting; a newer check supersedes an older one, and closing
// the page while one runs leaves the worker to finish on its own.
class CCheckDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CCheckDlg(QWidget* parent = nullptr);
    ~CCheckDlg() override;

    // Starts checking the carrier's picture as it stands; false (with nothing
    // started) when nothing is loaded or its pixels cannot be copied.
    bool Check(const CCarrier& carrier);

    // True while no check's outcome has been shown since the last Check.
    [[nodiscard]] bool Checking() const { return m_bChecking; }
    // The outcome shown last.
    [[nodiscard]] const CheckOutcome& Outcome() const { return m_outcome; }

    // The verdict, and the sentence on what it rests on, in the user's language.
    [[nodiscard]] static QString VerdictText(const PictureAnalysis& analysis);
    [[nodiscard]] static QString VerdictNote(const PictureAnalysis& analysis);

    // Checks whose worker still runs, the superseded and abandoned ones included.
    [[nodiscard]] static int RunningChecks();
    // Waits until every worker has finished (the program's end).
    static void WaitForRunningChecks();
    // For tests: runs on the worker before its analysis, with the check's
    // number (1 for a page's first); lets a test hold a worker back.
    static void SetWorkerGate(std::function<void(int)> gate);

signals:
    // An outcome was shown.
    void Checked();

private:
    void Show(const CheckOutcome& outcome);
    [[nodiscard]] QSize PictureBox() const;

    QLabel* m_pVerdict = nullptr;
    QLabel* m_pNote = nullptr;
    QLabel* m_pFindings = nullptr;
    QLabel* m_pChartNote = nullptr;
    QLabel* m_pHcf = nullptr;
    QLabel* m_pHcfNote = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pLowestPlane = nullptr;
    QLabel* m_pSecondPlane = nullptr;
    CCheckChart* m_pChart = nullptr;
    CheckOutcome m_outcome;
    int m_nGeneration = 0;
    bool m_bChecking = false;
};

} // namespace quillmere
