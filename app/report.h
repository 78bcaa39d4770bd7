#pragma once
// The one-page report of a run, as a clinician would file it: the patient and the date, the
// flow-volume loop against the reference and the volume-time curve (drawn as lines, with a
// legend), the interpretation table, the z-score chart, the pattern, the quality grades and the
// run's comment.

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPainter;

namespace pulmora {

struct RunHistory;

struct ReportContent {
    const RunHistory* history = nullptr;
    int slot = 0;    // the run reported: a shown run, or the reference (0)
    QDateTime when;  // the date printed
    QString comment; // the run's comment, as the comment box shows it
};

// A4 portrait in points (1/72 inch).
constexpr double kReportWidth = 595.0, kReportHeight = 842.0;

// Draws the page on `p`, whose window must be 0 ... kReportWidth by 0 ... kReportHeight.
void drawReportPage(QPainter& p, const ReportContent& content);

// The page as a one-page PDF document.
QByteArray reportPdf(const ReportContent& content);

} // namespace pulmora
