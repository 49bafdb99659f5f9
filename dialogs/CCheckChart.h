#pragma once

#include "analysis/BlindTests.h"

#include <QString>
#include <QWidget>

namespace quillmere {

// The blind tests' figures per colour channel and for the whole picture as
// bars on a scale of 0 to 1: the estimated shares of changed bytes (RS,
// sample pairs) and the chi-square p-values. Tests with other measures have
// no place on that scale and are left to the page's text.
class CCheckChart : public QWidget
{
    Q_OBJECT
public:
    explicit CCheckChart(QWidget* parent = nullptr);

    // Shows these results; an analysis that was not judged empties the chart.
    void SetAnalysis(const BlindAnalysis& analysis);
    // The tests the chart draws, in their order.
    [[nodiscard]] static bool Charted(BlindTest test);
    // A test's title in the user's language.
    [[nodiscard]] static QString TestTitle(BlindTest test);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int RowHeight() const;
    [[nodiscard]] int TitleWidth() const;
    void Describe();

    BlindAnalysis m_analysis;
};

} // namespace quillmere
