/*
 * Draws the blind tests' results as bars: a legend across the first row, then one row per charted
 * result with its title on the left and four bars, three channels then the whole picture, each
 * running from 0 at the title column's right edge to 1 two average characters short of the
 * widget's right edge, and dotted lines at 0, 0.5 and 1 with their figures below. Only tests
 * measured as an estimate or a p-value are charted. sizeHint reserves a row for each charted test
 * kind, while paintEvent and Describe walk the results the analysis holds. SetAnalysis copies the
 * results, rebuilds the accessible description and schedules a repaint.
 */
#include "dialogs/CCheckChart.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace quillmere {

namespace {

// The bars of one test: the three channels in the buffer's order, then the whole picture.
constexpr int kBars = ANALYSIS_CHANNELS + 1;
// Indexed by bar, in the same order as kBarNames.
const QColor kBarColours[kBars] = {QColor(0x3b, 0x6f, 0xc4), QColor(0x3c, 0x9a, 0x4f), QColor(0xc8, 0x3e, 0x35),
                                   QColor(0x4a, 0x4a, 0x4a)};
// Only marked for translation here; tr translates them where they are drawn or described.
const char* const kBarNames[kBars] = {
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "Blue"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "Green"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "Red"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "Whole picture"),
};
// The engine's titles (BlindTestTitle), for translation.
const char* const kTitles[BLIND_TEST_COUNT] = {
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "RS, lowest plane"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "RS, second plane"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "sample pairs, lowest plane"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "sample pairs, second plane"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "chi-square, pairs of values"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "chi-square, groups of four"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "HCF centre of mass"),
    QT_TRANSLATE_NOOP("quillmere::CCheckChart", "HCF centre of mass, calibrated"),
};

// Bars 0 to 2 take the channel figures, bar 3 the whole picture's.
double BarValue(const BlindTestResult& result, int bar)
{
    return bar < ANALYSIS_CHANNELS ? result.channels[bar] : result.picture;
}

} // namespace

CCheckChart::CCheckChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkChart"));
    setAccessibleName(tr("Estimates per channel and test"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// True for the estimate and p-value measures, whose figures lie on the 0 … 1 scale.
bool CCheckChart::Charted(BlindTest test)
{
    const BlindMeasure measure = MeasureOf(test);
    return measure == BlindMeasure::Estimate || measure == BlindMeasure::PValue;
}

// kTitles is indexed by the enum's value; a value outside it gets an empty title.
QString CCheckChart::TestTitle(BlindTest test)
{
    const int index = static_cast<int>(test);
    if (index < 0 || index >= BLIND_TEST_COUNT)
        return {};
    return QCoreApplication::translate("quillmere::CCheckChart", kTitles[index]);
}

void CCheckChart::SetAnalysis(const BlindAnalysis& analysis)
{
    m_analysis = analysis;
    Describe();
    update();
}

// With a font 15 pixels high: max(15 + 4, 4 × (5 + 1) + 4) = 28 pixels.
int CCheckChart::RowHeight() const
{
    // A row: its title, with the four bars beside it, each a third of a line.
    return std::max(fontMetrics().height() + 4, kBars * (fontMetrics().height() / 3 + 1) + 4);
}

// The widest charted title, plus two average characters between the titles and the bars.
int CCheckChart::TitleWidth() const
{
    int width = 0;
    for (int t = 0; t < BLIND_TEST_COUNT; ++t)
        if (Charted(static_cast<BlindTest>(t)))
            width = std::max(width, fontMetrics().horizontalAdvance(TestTitle(static_cast<BlindTest>(t))));
    return width + fontMetrics().averageCharWidth() * 2;
}

QSize CCheckChart::sizeHint() const
{
    // With six charted kinds and rows of 28 pixels, the height is (6 + 2) × 28 = 224.
    int rows = 0;
    for (int t = 0; t < BLIND_TEST_COUNT; ++t)
        rows += Charted(static_cast<BlindTest>(t)) ? 1 : 0;
    // The legend and the scale take a line each.
    return {TitleWidth() + fontMetrics().averageCharWidth() * 40, (rows + 2) * RowHeight()};
}

QSize CCheckChart::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Half the bar width of sizeHint; the height stays, as the vertical policy is fixed.
    return {TitleWidth() + fontMetrics().averageCharWidth() * 20, hint.height()};
}

void CCheckChart::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int rowHeight = RowHeight();
    const int left = TitleWidth();
    const int right = width() - metrics.averageCharWidth() * 2;
    // At least 1, so a widget narrower than its title column still gets bars and scale positions.
    const int span = std::max(1, right - left);

    // The legend: a swatch and a name per bar.
    int x = left;
    const int swatch = metrics.height() * 2 / 3;
    for (int bar = 0; bar < kBars; ++bar) {
        painter.fillRect(x, (rowHeight - swatch) / 2, swatch, swatch, kBarColours[bar]);
        x += swatch + metrics.averageCharWidth();
        const QString name = tr(kBarNames[bar]);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(name) + 1, rowHeight), Qt::AlignVCenter, name);
        x += metrics.horizontalAdvance(name) + metrics.averageCharWidth() * 3;
    }

    int y = rowHeight;
    int rows = 0;
    // With rows of 28 pixels, each bar gets (28 − 4) / 4 = 6 pixels and is drawn 5 high, leaving a
    // 1-pixel gap.
    const int barHeight = (rowHeight - 4) / kBars;
    for (const BlindTestResult& result : m_analysis.tests) {
        if (!Charted(result.test))
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, y, left, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, TestTitle(result.test));
        for (int bar = 0; bar < kBars; ++bar) {
            // Estimates may stray a little outside 0 … 1: drawn at the edge.
            const double value = std::clamp(BarValue(result, bar), 0.0, 1.0);
            // Rounded, and at least 1 pixel so that a zero still shows: 0.25 on a span of 300
            // gives 75.
            const int length = std::max(1, static_cast<int>(value * span + 0.5));
            painter.fillRect(left, y + 2 + bar * barHeight, length, std::max(1, barHeight - 1), kBarColours[bar]);
        }
        y += rowHeight;
        ++rows;
    }

    // The scale: lines at 0, 0.5 and 1 over the rows, with their figures below.
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    for (int step = 0; step <= 2; ++step) {
        const int at = left + span * step / 2;
        // From the top of the first test row to the bottom of the last.
        painter.drawLine(at, rowHeight, at, rowHeight * (rows + 1));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const QString marks[3] = {QStringLiteral("0"), QLocale().toString(0.5), QStringLiteral("1")};
    for (int step = 0; step <= 2; ++step) {
        const int at = left + span * step / 2;
        const int w = metrics.horizontalAdvance(marks[step]);
        // The figure is centred on its line but moved left where it would run past the widget's
        // right edge.
        painter.drawText(QRect(std::min(at - w / 2, width() - w), rowHeight * (rows + 1), w + 1, rowHeight),
                         Qt::AlignTop, marks[step]);
    }
}

void CCheckChart::Describe()
{
    // Screen readers get the figures the bars show.
    QStringList lines;
    for (const BlindTestResult& result : m_analysis.tests) {
        if (!Charted(result.test))
            continue;
        QStringList figures;
        for (int bar = 0; bar < kBars; ++bar)
            figures << QStringLiteral("%1 %2").arg(tr(kBarNames[bar]),
                                                   QLocale().toString(BarValue(result, bar), 'f', 3));
        // One line per charted result, e.g. "title: Blue 0.012, Green 0.008, Red 0.015, Whole
        // picture 0.011", with the locale's decimal sign.
        lines << TestTitle(result.test) + QStringLiteral(": ") + figures.join(QStringLiteral(", "));
    }
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
}

} // namespace quillmere
