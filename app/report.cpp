// The one-page report of a run, drawn with QPainter so that the same page goes to the PDF
// writer (as vectors and text that can be searched and copied) and to a picture.

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "app/interpretation_view.h"
#include "app/report.h"
#include "core/simulation_record.h"
#include "graphics/plot_geometry.h"
#include "results/patient_record.h"

namespace pulmora {

namespace {

// The page margin in points on every side. It leaves a content width W of 595 − 80 = 515 points.
constexpr double kMargin = 40;

// The size is given as a pixel size in the painter's window units, which are points here. It is
// rounded to a whole number, at least 1: 7.4 becomes 7 and 0.3 becomes 1.
QFont pageFont(double size, bool bold = false) {
    QFont f("DejaVu Sans");
    // Sized in the painter's window, which is in points; whole sizes only.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setBold(bold);
    return f;
}

// A round step for axis ticks covering `span` in about `ticks` steps.
double tickStep(double span, int ticks) {
    // Takes the first of 1, 2, 5 or 10 times the decade of span/ticks that reaches it. For span
    // 7.3 and 6 ticks, raw is about 1.22 and the decade is 1, so 2 is chosen. For span 0.9 and 5
    // ticks, raw is 0.18 and the decade is 0.1, so 0.2 is chosen.
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

// Maps data coordinates onto the frame: x0 to x1 runs left to right, and y0 to y1 runs bottom to
// top, since page y grows downward. With frame left 74, width 200, x0 0 and x1 5, x = 2.5 lands at
// 174.
struct Axes {
    QRectF frame;
    double x0, x1, y0, y1;
    QPointF at(double x, double y) const {
        return {frame.left() + (x - x0) / (x1 - x0) * frame.width(),
                frame.bottom() - (y - y0) / (y1 - y0) * frame.height()};
    }
};

// Draws grey grid lines and black tick labels at every multiple of the tick step inside the range.
// It also draws the frame, a zero line only when the y range crosses zero, the x title below the
// frame and the y title above its left end.
void drawAxes(QPainter& p, const Axes& a, const QString& xLabel, const QString& yLabel) {
    p.setFont(pageFont(7));
    p.setPen(QPen(QColor(225, 225, 225), 0.4));
    const double xs = tickStep(a.x1 - a.x0, 6), ys = tickStep(a.y1 - a.y0, 5);
    // The first tick is the first multiple of the step at or above x0. For x0 −0.3 with step 0.2,
    // that is ceil(−1.5)·0.2 = −0.2. The 1e-9 slack keeps a tick that falls at x1 from being lost
    // to rounding.
    for (double x = std::ceil(a.x0 / xs) * xs; x <= a.x1 + 1e-9; x += xs) {
        p.setPen(QPen(QColor(225, 225, 225), 0.4));
        p.drawLine(a.at(x, a.y0), a.at(x, a.y1));
        p.setPen(Qt::black);
        const QPointF q = a.at(x, a.y0);
        p.drawText(QRectF(q.x() - 15, q.y() + 2, 30, 9), Qt::AlignCenter, QString::number(x));
    }
    for (double y = std::ceil(a.y0 / ys) * ys; y <= a.y1 + 1e-9; y += ys) {
        p.setPen(QPen(QColor(225, 225, 225), 0.4));
        p.drawLine(a.at(a.x0, y), a.at(a.x1, y));
        p.setPen(Qt::black);
        const QPointF q = a.at(a.x0, y);
        p.drawText(QRectF(q.x() - 32, q.y() - 5, 29, 10), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(y));
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(a.frame);
    if (a.y0 < 0 && a.y1 > 0) p.drawLine(a.at(a.x0, 0), a.at(a.x1, 0));
    p.drawText(QRectF(a.frame.left(), a.frame.bottom() + 11, a.frame.width(), 10), Qt::AlignCenter,
               xLabel);
    p.drawText(QRectF(a.frame.left(), a.frame.top() - 11, a.frame.width(), 10),
               Qt::AlignLeft | Qt::AlignVCenter, yLabel);
}

// Legend rows stack downward, 10 points apart, starting 4 points below the corner. Each row is a
// 12-point sample of the curve's pen followed by its text, all within 62 points left of the given
// corner.
void drawLegend(QPainter& p, QPointF topRight, const QList<std::pair<QString, QColor>>& rows) {
    p.setFont(pageFont(7));
    double y = topRight.y() + 4;
    for (const auto& [text, colour] : rows) {
        p.setPen(QPen(colour, 1.2));
        p.drawLine(QPointF(topRight.x() - 62, y + 4), QPointF(topRight.x() - 50, y + 4));
        p.setPen(Qt::black);
        p.drawText(QRectF(topRight.x() - 47, y, 45, 9), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += 10;
    }
}

// The loop's samples, as the window's plot takes them: until the first zero volume.
int loopSamples(const SimulationRecord& r) {
    // A record whose first volume is 0 gives 0 samples, so no loop is drawn for it.
    int n = 0;
    while (n < kFlowVolumeSamples && r.volumeCurve[n] != 0) ++n;
    return n;
}

QPainterPath loopPath(const SimulationRecord& r, const Axes& a) {
    QPainterPath path;
    const int n = loopSamples(r);
    // Fewer than 2 samples gives an empty path.
    if (n < 2) return path;
    // The largest volume maps to x = 0, and x grows as air leaves. With a maximum of 5.2 l, a
    // volume of 3.0 l plots at x = 2.2.
    const float vmax = *std::max_element(r.volumeCurve, r.volumeCurve + n);
    // Expiration upwards, as spirometry reports draw it (the record keeps it negative).
    path.moveTo(a.at(vmax - r.volumeCurve[0], -r.flowCurve[0]));
    for (int i = 1; i < n; ++i) path.lineTo(a.at(vmax - r.volumeCurve[i], -r.flowCurve[i]));
    return path;
}

void drawFlowVolume(QPainter& p, const QRectF& area, const RunHistory& h, int slot) {
    // The ranges start at a volume span of 1 and flows of −1 to 1, so an empty or tiny loop still
    // gets usable axes. Both the reference and the reported slot widen them, so both loops fit.
    double vspan = 1, fmin = -1, fmax = 1;
    for (int s : {kReferenceSlot, slot}) {
        const SimulationRecord& r = h.slot(s);
        const int n = loopSamples(r);
        if (n < 2) continue;
        const auto [lo, hi] = std::minmax_element(r.volumeCurve, r.volumeCurve + n);
        vspan = std::max(vspan, double{*hi} - *lo);
        const auto [flo, fhi] = std::minmax_element(r.flowCurve, r.flowCurve + n);
        // Flows are negated for drawing, so the lowest plotted flow is the negated highest
        // recorded flow, and the highest plotted is the negated lowest.
        fmin = std::min(fmin, -double{*fhi});
        fmax = std::max(fmax, -double{*flo});
    }
    const double fs = tickStep(fmax - fmin, 5);
    // The y bounds are rounded outward to whole steps. For flows −2.3 to 8.6, the span 10.9 gives
    // a step of 5, so the axis runs −5 to 10. The x axis runs from 0 to the span rounded up to a
    // whole litre.
    const Axes a{area, 0, std::ceil(vspan), std::floor(fmin / fs) * fs, std::ceil(fmax / fs) * fs};
    drawAxes(p, a, "Volume exhaled from the largest volume, l", "Flow, l/s (expiration up)");
    p.setBrush(Qt::NoBrush);
    p.setClipRect(area);
    QList<std::pair<QString, QColor>> legend;
    p.setPen(QPen(CurveColours[kReferenceSlot], 0.9));
    p.drawPath(loopPath(h.slot(kReferenceSlot), a));
    legend.append({"Reference", CurveColours[kReferenceSlot]});
    if (slot != kReferenceSlot) {
        p.setPen(QPen(CurveColours[slot], 1.3));
        p.drawPath(loopPath(h.slot(slot), a));
        legend.append({QString("Run %1").arg(slot), CurveColours[slot]});
    }
    // Clipping keeps the loops inside the frame and is then switched off, so the legend and the
    // rest of the page are drawn unclipped.
    p.setClipping(false);
    drawLegend(p, area.topRight(), legend);
}

void drawVolumeTime(QPainter& p, const QRectF& area, const SimulationRecord& r, int slot) {
    // Samples are counted up to the first zero time after index 0, so a start time of 0 still
    // counts as one sample. n is at least 1.
    int n = 1;
    while (n < kVolumeTimeSamples && r.vtTime[n] != 0) ++n;
    const auto [lo, hi] = std::minmax_element(r.vtVolume, r.vtVolume + n);
    // The volume span is taken as at least 0.5 for the step. When the curve is flat (hi equals
    // lo), one step is added above, so the y range never has zero height.
    const double vs = tickStep(std::max(0.5, double{*hi} - *lo), 5);
    // The time axis ends at the last time rounded up to a whole second, and at no less than 1 s.
    const Axes a{area, 0, std::max(1.0, std::ceil(double{r.vtTime[n - 1]})),
                 std::floor(*lo / vs) * vs, std::ceil(*hi / vs) * vs + (*hi == *lo ? vs : 0)};
    drawAxes(p, a, "Time, s", "Lung volume, l");
    QPainterPath path;
    path.moveTo(a.at(r.vtTime[0], r.vtVolume[0]));
    for (int i = 1; i < n; ++i) path.lineTo(a.at(r.vtTime[i], r.vtVolume[i]));
    const QColor colour = CurveColours[slot];
    p.setPen(QPen(colour, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    drawLegend(p, area.topRight(),
               {{slot == 0 ? QString("Reference") : QString("Run %1").arg(slot), colour}});
}

// Unknown values print as an en dash instead of a number.
QString number(bool known, double v, int decimals) {
    return known ? QString::number(v, 'f', decimals) : QString("–");
}

// Lays out a header row plus kInterpretedRows rows of equal height. Column edges are running sums
// of the width fractions, which add up to 1. Text sits 2 points inside each cell, names
// left-aligned and numbers right-aligned.
void drawTable(QPainter& p, const QRectF& area, const Interpretation& in) {
    const QStringList heads{"", "Observed", "Predicted", "LLN", "z-score", "% pred."};
    const double widths[] = {0.28, 0.15, 0.15, 0.14, 0.14, 0.14};
    const double rowH = area.height() / (kInterpretedRows + 1);
    auto cell = [&](int col, int row, const QString& text, bool bold) {
        double x = area.left();
        for (int c = 0; c < col; ++c) x += widths[c] * area.width();
        p.setFont(pageFont(8, bold));
        p.drawText(QRectF(x + 2, area.top() + row * rowH, widths[col] * area.width() - 4, rowH),
                   (col == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
    };
    p.setPen(Qt::black);
    for (int c = 0; c < heads.size(); ++c) cell(c, 0, heads[c], true);
    for (int r = 0; r < kInterpretedRows; ++r) {
        const InterpretedValue& v = in.rows[r];
        // An empty unit string marks a ratio, whose name gets no unit suffix.
        const bool ratio = *v.unit == 0;
        const int d = 3; // litres to the millilitre, the ratio to a thousandth
        QString name = v.name;
        if (!ratio) name += QString(", %1").arg(v.unit);
        // A row measured against VC but named otherwise is labelled "(vs VC)".
        if (v.measure == Measure::Vc && QString(v.name) != "VC") name += " (vs VC)";
        const bool ref = v.reference.available;
        cell(0, r + 1, name, false);
        cell(1, r + 1, number(v.observedKnown, v.observed, d), false);
        // Predicted and LLN appear only when a reference is available. The z-score (2 decimals)
        // and percent predicted (0 decimals) appear only when the z-score is known.
        cell(2, r + 1, number(ref, v.reference.predicted, d), false);
        cell(3, r + 1, number(ref, v.reference.lln, d), false);
        cell(4, r + 1, number(v.zKnown, v.z, 2), false);
        cell(5, r + 1, number(v.zKnown, v.percentPredicted, 0), false);
    }
    p.setPen(QPen(Qt::black, 0.5));
    p.drawLine(QPointF(area.left(), area.top() + rowH), QPointF(area.right(), area.top() + rowH));
}

} // namespace

// Builds the page from top to bottom. The header puts the title and program name in one band, then
// the patient and date, then the run line and a rule. Next come the two plots, the table with the
// z-score chart, the interpretation sentence, the quality grades and the comment. The running y
// keeps each block below the one before.
void drawReportPage(QPainter& p, const ReportContent& content) {
    const RunHistory& h = *content.history;
    const PatientProfile patient = patientOf(h);
    const SimulationRecord& record = h.slot(content.slot);
    const Interpretation in = interpretRecord(record, patient);
    const double W = kReportWidth - 2 * kMargin;
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, kReportWidth, kReportHeight), Qt::white);

    p.setPen(Qt::black);
    p.setFont(pageFont(15, true));
    p.drawText(QRectF(kMargin, kMargin - 8, W, 20), Qt::AlignLeft | Qt::AlignVCenter,
               "Spirometry report");
    p.setFont(pageFont(9));
    p.drawText(QRectF(kMargin, kMargin - 8, W, 20), Qt::AlignRight | Qt::AlignVCenter,
               "Pulmora simulation");
    p.drawText(QRectF(kMargin, kMargin + 16, W, 12), Qt::AlignLeft | Qt::AlignVCenter,
               QString("Patient: %1").arg(QString::fromStdString(describePatient(patient))));
    p.drawText(QRectF(kMargin, kMargin + 16, W, 12), Qt::AlignRight | Qt::AlignVCenter,
               QString("Date: %1").arg(content.when.toString("yyyy-MM-dd HH:mm")));
    p.drawText(QRectF(kMargin, kMargin + 29, W, 12), Qt::AlignLeft | Qt::AlignVCenter,
               content.slot == kReferenceSlot ? QString("Run reported: the reference")
                                              : QString("Run reported: run %1, against the "
                                                        "reference")
                                                    .arg(content.slot));
    p.setPen(QPen(Qt::black, 0.6));
    p.drawLine(QPointF(kMargin, kMargin + 45), QPointF(kMargin + W, kMargin + 45));

    // The two plots side by side, room left for the tick labels and axis titles.
    const double plotTop = kMargin + 68, plotH = 180, plotW = (W - 2 * 34 - 16) / 2;
    drawFlowVolume(p, QRectF(kMargin + 34, plotTop, plotW, plotH), h, content.slot);
    drawVolumeTime(p, QRectF(kMargin + 34 + plotW + 16 + 34, plotTop, plotW, plotH), record,
                   content.slot);

    double y = plotTop + plotH + 32;
    p.setPen(Qt::black);
    p.setFont(pageFont(10, true));
    p.drawText(QRectF(kMargin, y, W, 14), Qt::AlignLeft | Qt::AlignVCenter,
               "Interpretation (GLI 2022 spirometry, GLI 2021 lung volumes)");
    y += 16;
    // The table and the chart are 8 rows of 14 points high. The table takes 60% of the width and
    // the chart starts at 62%, leaving a 2% gap.
    drawTable(p, QRectF(kMargin, y, W * 0.6, 8 * 14), in);
    drawZScoreChart(p, QRectF(kMargin + W * 0.62, y, W * 0.38, 8 * 14), in);
    y += 8 * 14 + 10;

    p.setPen(Qt::black);
    p.setFont(pageFont(10, true));
    p.drawText(QRectF(kMargin, y, W, 28), Qt::AlignLeft | Qt::TextWordWrap,
               QString::fromStdString(in.sentence));
    y += 34;

    p.setFont(pageFont(10, true));
    p.drawText(QRectF(kMargin, y, W, 14), Qt::AlignLeft | Qt::AlignVCenter, "Quality of the blows");
    y += 16;
    p.setFont(pageFont(8));
    const QString quality = qualityText(analyseSession(h));
    const QRectF qualityRect(kMargin, y, W, 120);
    QRectF used;
    p.drawText(qualityRect, Qt::AlignLeft | Qt::TextWordWrap, quality, &used);
    // The quality text advances y by the height it actually used, at least 20 points. That lets
    // the comment follow directly, while the text itself is cut at 120 points.
    y += std::max(used.height(), 20.0) + 10;

    p.setFont(pageFont(10, true));
    p.drawText(QRectF(kMargin, y, W, 14), Qt::AlignLeft | Qt::AlignVCenter, "Comment");
    y += 16;
    p.setFont(pageFont(8));
    // A comment that is blank after trimming prints as "(none)". The comment box runs down to the
    // bottom margin.
    const QString comment =
        content.comment.trimmed().isEmpty() ? QString("(none)") : content.comment.trimmed();
    p.drawText(QRectF(kMargin, y, W, kReportHeight - kMargin - y), Qt::AlignLeft | Qt::TextWordWrap,
               comment);
}

// Writes A4 portrait with no margins at 300 dpi into an in-memory buffer. The writer and painter
// live in an inner block, so painting ends and the PDF is finished in the buffer before the bytes
// are returned.
QByteArray reportPdf(const ReportContent& content) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        pdf.setResolution(300);
        pdf.setTitle("Spirometry report");
        pdf.setCreator("Pulmora");
        QPainter p(&pdf);
        // The 595 × 842 point window is stretched over the device's full pixel size (about 2480 ×
        // 3508 at 300 dpi), so drawReportPage works in points.
        p.setWindow(0, 0, static_cast<int>(kReportWidth), static_cast<int>(kReportHeight));
        p.setViewport(0, 0, pdf.width(), pdf.height());
        drawReportPage(p, content);
    }
    return bytes;
}

} // namespace pulmora
