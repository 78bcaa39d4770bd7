// The patient dialog, the "Interpretation" window with its z-score chart, and the report
// command.

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/interpretation_view.h"
#include "app/main_window_layout.h"
#include "app/report.h"
#include "app/window_style.h"
#include "core/simulation_record.h"
#include "params/design_tables.h"
#include "results/patient_record.h"
#include "toolkit/message_box.h"
#include "toolkit/save_file.h"
#include "toolkit/user_interaction.h"

namespace pulmora {

namespace {

// The chart's scale: a severe impairment reaches about -6, a high value about +3.
constexpr double kChartMinZ = -6, kChartMaxZ = 3;

// The window and the chart's smallest size on a 1280-pixel screen; they grow with the scale.
constexpr int kWindowWidth = 560, kWindowHeight = 640;
// These are the minimum sizes at the design width; ScaleTo passes them through scaleByScreen for
// the current width.
constexpr int kChartWidth = 360, kChartHeight = 180;

// A number as the user typed it: the locale's comma accepted as well as the point.
QString plainNumber(const QString& text) {
    // Only the comma is replaced, so "1,5" becomes "1.5"; parsing and range checks are left to
    // parsePatient.
    return text.trimmed().replace(',', '.');
}

} // namespace

// The fields start from the stored profile, and any sex other than Male shows as "female".
PatientDialog::PatientDialog(const PatientProfile& patient, QWidget* parent) : QDialog(parent) {
    setObjectName("PatientDialog");
    setWindowTitle("Patient");
    sex_ = new QComboBox(this);
    sex_->setObjectName("PatientSex");
    sex_->addItems({"female", "male"});
    sex_->setCurrentIndex(patient.sex == Sex::Male ? 1 : 0);
    age_ = new QLineEdit(QString::number(patient.age), this);
    age_->setObjectName("PatientAge");
    // The tooltip states the accepted age range and the narrower range in which lung volumes have
    // predictions.
    age_->setToolTip(QString("%1 … %2 years (lung volumes: %3 … %4)")
                         .arg(kMinAge)
                         .arg(kMaxAge)
                         .arg(kMinVolumesAge)
                         .arg(kMaxVolumesAge));
    height_ = new QLineEdit(QString::number(patient.height), this);
    height_->setObjectName("PatientHeight");
    height_->setToolTip(QString("%1 … %2 cm").arg(kMinHeight).arg(kMaxHeight));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* form = new QFormLayout(this);
    form->addRow("Sex:", sex_);
    form->addRow("Age, years:", age_);
    form->addRow("Height, cm:", height_);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Joins the fields into the comma-separated text that parsePatient reads, for example
// "male,45,172.5". Because commas inside the numbers were replaced by points, a decimal comma
// cannot split a field in two.
std::string PatientDialog::text() const {
    return QString("%1,%2,%3")
        .arg(sex_->currentText(), plainNumber(age_->text()), plainNumber(height_->text()))
        .toStdString();
}

// Returns an empty string when the fields parse, and otherwise parsePatient's message, which
// accept and PatientDialogCommand show.
std::string PatientDialog::problem() const {
    PatientProfile p;
    return parsePatient(text(), p);
}

// Parses the same text again and ignores parsePatient's result, so callers check problem() first.
PatientProfile PatientDialog::patient() const {
    PatientProfile p;
    parsePatient(text(), p);
    return p;
}

// With bad fields, OK leaves the dialog open and shows the message instead of closing it.
void PatientDialog::accept() {
    const std::string why = problem();
    if (!why.empty()) {
        showError(this, QString::fromStdString(why));
        return;
    }
    QDialog::accept();
}

// Only run numbers 1 to runCount are interpreted; 0, a negative number or a number past the last
// run falls back to the reference. For example, selectedRun 4 with runCount 3 gives the reference.
int interpretedSlot(const RunHistory& history) {
    const int s = history.selectedRun;
    return s >= 1 && s <= history.runCount ? s : kReferenceSlot;
}

// Builds one line for the session's FEV1 and FVC grades, then one line per run numbered from 1.
// Each run line gives either the reason the run was not analysed, or its measurements and
// acceptability followed by every reason. With no runs, "No run yet." is added.
QString qualityText(const SessionQuality& q) {
    QStringList lines;
    lines << QString("Session: FEV1 grade %1; FVC grade %2")
                 .arg(QString::fromStdString(q.fev1.text), QString::fromStdString(q.fvc.text));
    for (std::size_t i = 0; i < q.runs.size(); ++i) {
        const BlowQuality& b = q.runs[i];
        QString line = QString("Run %1: ").arg(i + 1);
        if (!b.analysed) {
            line += QString::fromStdString(b.reason);
        } else {
            // BEV and its limit are shown to the millilitre and FET to a tenth of a second.
            line += QString("BEV %1 l (limit %2 l), FET %3 s, end of test: %4; FEV1 %5, FVC %6")
                        .arg(b.bev, 0, 'f', 3)
                        .arg(b.bevLimit, 0, 'f', 3)
                        .arg(b.fet, 0, 'f', 1)
                        .arg(endOfTestName(b.endOfTest))
                        .arg(b.fev1Acceptable ? "acceptable" : "not acceptable")
                        .arg(b.fvcAcceptable ? "acceptable" : "not acceptable");
            for (const std::string& r : b.reasons) line += "; " + QString::fromStdString(r);
        }
        lines << line;
    }
    if (q.runs.empty()) lines << "No run yet.";
    return lines.join('\n');
}

// The left fifth of area holds the row names. The plot has one row per interpreted value plus a
// bottom row for the scale, and each value is drawn as a bar from zero to its z. The painter is
// saved and restored, so the font and pen changes do not reach the caller.
void drawZScoreChart(QPainter& p, const QRectF& area, const Interpretation& in) {
    p.save();
    QFont f = p.font();
    // The font is a sixteenth of the area's height, at least 7 pixels: a 180-pixel area gets 11.
    f.setPixelSize(std::max(7, static_cast<int>(area.height() / 16)));
    p.setFont(f);
    const double labelW = area.width() * 0.2;
    // Dividing by one more than the number of rows leaves the bottom row for the tick labels.
    const double rowH = area.height() / (kInterpretedRows + 1); // the last row for the scale
    const QRectF plot(area.left() + labelW, area.top(), area.width() - labelW - 4,
                      rowH * kInterpretedRows);
    // Maps a z-score linearly onto the plot after clamping it to -6…3, so a z of -8 sits on the
    // left edge. With a plot 300 wide, z 0 lies 6/9 of the way across, 200 from the left.
    auto x = [&](double z) {
        z = std::clamp(z, kChartMinZ, kChartMaxZ);
        return plot.left() + (z - kChartMinZ) / (kChartMaxZ - kChartMinZ) * plot.width();
    };
    // The normal range between the limits of normal.
    p.fillRect(QRectF(QPointF(x(-kLimitZ), plot.top()), QPointF(x(kLimitZ), plot.bottom())),
               QColor(200, 230, 200));
    // A pen width of 0 is Qt's cosmetic pen, one device pixel wide at any scale.
    p.setPen(QPen(QColor(150, 150, 150), 0));
    // Draws a tick at each whole number from -6 to 3, ten in all, each labelled in a box 24 wide
    // centred on it.
    for (int z = static_cast<int>(kChartMinZ); z <= static_cast<int>(kChartMaxZ); ++z) {
        p.drawLine(QPointF(x(z), plot.bottom()), QPointF(x(z), plot.bottom() + 3));
        p.drawText(QRectF(x(z) - 12, plot.bottom() + 3, 24, rowH), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(z));
    }
    for (int r = 0; r < kInterpretedRows; ++r) {
        const InterpretedValue& v = in.rows[r];
        const QRectF row(plot.left(), plot.top() + r * rowH, plot.width(), rowH);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), row.top(), labelW - 4, rowH),
                   Qt::AlignRight | Qt::AlignVCenter, v.name);
        // A row without a known z keeps its name but gets no bar.
        if (!v.zKnown) continue;
        const double bar = rowH * 0.6;
        // min and max order the ends, so a negative z draws leftwards from zero.
        const QRectF r0(QPointF(std::min(x(0), x(v.z)), row.center().y() - bar / 2),
                        QPointF(std::max(x(0), x(v.z)), row.center().y() + bar / 2));
        // A bar is red beyond the limits of normal on either side and blue within them.
        const bool outside = std::abs(v.z) > kLimitZ;
        p.fillRect(r0, outside ? QColor(200, 40, 40) : QColor(40, 80, 170));
    }
    // The frame and the zero line are drawn last so that they lie over the band and the bars.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    p.drawLine(QPointF(x(0), plot.top()), QPointF(x(0), plot.bottom()));
    p.restore();
}

ZScoreChart::ZScoreChart(QWidget* parent) : QWidget(parent) {
    setObjectName("ZScoreChart");
}

// Keeps a copy for paintEvent and schedules a repaint.
void ZScoreChart::setInterpretation(const Interpretation& interpretation) {
    interpretation_ = interpretation;
    update();
}

void ZScoreChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The chart is inset by 4 pixels on each side.
    drawZScoreChart(p, QRectF(rect()).adjusted(4, 4, -4, -4), interpretation_);
}

// Qt::Window makes this a separate top-level window owned by the main window, so it can stay open
// beside it.
InterpretationWindow::InterpretationWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("InterpretationWindow");
    setWindowTitle("Interpretation");
    patient_ = new QLabel(this);
    patient_->setObjectName("InterpretationPatient");
    // There is one row per interpreted value and five columns; refresh fills the cells.
    table_ = new QTableWidget(kInterpretedRows, 5, this);
    table_->setObjectName("InterpretationTable");
    table_->setHorizontalHeaderLabels({"Observed", "Predicted", "LLN", "z-score", "% predicted"});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // With no vertical scrollbar, a height adjusted to the contents and a fixed vertical size
    // policy, the table shows every row at once and the chart sits directly below it.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chart_ = new ZScoreChart(this);
    pattern_ = new QLabel(this);
    pattern_->setObjectName("InterpretationPattern");
    pattern_->setWordWrap(true);
    quality_ = new QLabel(this);
    quality_->setObjectName("InterpretationQuality");
    quality_->setWordWrap(true);
    quality_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(patient_);
    layout->addWidget(table_);
    layout->addWidget(chart_);
    layout->addWidget(pattern_);
    layout->addWidget(quality_);
    layout->addStretch();
    // Sets the fonts and sizes for the design width; the commands later rescale the window to the
    // current width.
    ScaleTo(kDesignScreenWidth);
}

void InterpretationWindow::ScaleTo(int screenWidth) {
    // Returning early for an unchanged width keeps any size the user gave the window until the
    // scale changes.
    if (screenWidth == scaledFor_) return;
    scaledFor_ = screenWidth;
    auto scaled = [screenWidth](int v) { return scaleByScreen(v, screenWidth); };
    setFont(style::windowFont(scaled(design::kWindowFontPixels)));
    // The pattern sentence uses the window's font in bold.
    QFont bold = font();
    bold.setBold(true);
    pattern_->setFont(bold);
    chart_->setMinimumSize(scaled(kChartWidth), scaled(kChartHeight));
    resize(scaled(kWindowWidth), scaled(kWindowHeight));
}

// Rebuilds every part from the history: the patient and slot line, the table, the chart, the
// sentence and the quality text.
void InterpretationWindow::refresh(const RunHistory& history) {
    const PatientProfile patient = patientOf(history);
    const int slot = interpretedSlot(history);
    const Interpretation in = interpretRecord(history.slot(slot), patient);
    patient_->setText(QString("Patient: %1. %2")
                          .arg(QString::fromStdString(describePatient(patient)),
                               slot == kReferenceSlot ? QString("The reference (no run selected)")
                                                      : QString("Run %1").arg(slot)));
    QStringList names;
    for (int r = 0; r < kInterpretedRows; ++r) {
        const InterpretedValue& v = in.rows[r];
        // An empty unit marks a ratio, which is named without a unit.
        const bool ratio = *v.unit == 0;
        names << (ratio ? QString(v.name) : QString("%1, %2").arg(v.name, v.unit)) +
                     (v.measure == Measure::Vc ? QString(" (vs VC)") : QString());
        const int d = 3; // litres to the millilitre, the ratio to a thousandth
        // Without reference values, predicted and LLN show a dash, and every cell's tooltip gives
        // the reason.
        const bool ref = v.reference.available;
        const QString cells[] = {
            v.observedKnown ? QString::number(v.observed, 'f', d) : QString("–"),
            ref ? QString::number(v.reference.predicted, 'f', d) : QString("–"),
            ref ? QString::number(v.reference.lln, 'f', d) : QString("–"),
            v.zKnown ? QString::number(v.z, 'f', 2) : QString("–"),
            v.zKnown ? QString::number(v.percentPredicted, 'f', 0) : QString("–"),
        };
        for (int c = 0; c < 5; ++c) {
            // setItem takes ownership of the new item and replaces the one from the previous
            // refresh.
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!ref) item->setToolTip(QString::fromStdString(v.reference.reason));
            table_->setItem(r, c, item);
        }
    }
    table_->setVerticalHeaderLabels(names);
    chart_->setInterpretation(in);
    pattern_->setText(QString::fromStdString(in.sentence));
    quality_->setText(qualityText(analyseSession(history)));
}

InterpretationCommands::InterpretationCommands(ProgramState& state,
                                               const MainWindowControls& controls, QWidget& window)
    : state_(state), c_(controls), main_(window) {}

// Each connection uses the main window as its context, so it ends when that window is destroyed.
void InterpretationCommands::connectControls() {
    QObject::connect(c_.menuItem("Patient1"), &QAction::triggered, &main_,
                     [this] { PatientDialogCommand(); });
    QObject::connect(c_.menuItem("Interpretation1"), &QAction::triggered, &main_,
                     [this] { ShowInterpretation(); });
    QObject::connect(c_.menuItem("ExportReportPdf1"), &QAction::triggered, &main_,
                     [this] { ExportReportPdf(); });
    QObject::connect(c_.menuItem("Print1"), &QAction::triggered, &main_, [this] { PrintReport(); });
}

// Edits the profile stored in the history. If the answer equals the current profile, nothing
// changes and the runs are not marked unsaved.
void InterpretationCommands::PatientDialogCommand() {
    RunHistory& history = *state_.session.history;
    PatientDialog dialog(patientOf(history), &main_);
    const UserInteraction& ui = userInteraction(&main_);
    if (ui.showModal) {
        // Accepted is preset, so an interaction that returns without choosing counts as OK unless
        // it sets Rejected itself.
        dialog.setResult(QDialog::Accepted);
        ui.showModal(dialog);
        if (dialog.result() != QDialog::Accepted) return;
        // The dialog was answered without its OK button: refuse here what it would refuse.
        if (const std::string why = dialog.problem(); !why.empty()) {
            showError(&main_, QString::fromStdString(why));
            return;
        }
    } else if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const PatientProfile patient = dialog.patient();
    if (patient == patientOf(history)) return;
    setPatient(history, patient);
    state_.unsavedRuns = true; // the profile is saved with the runs
    refresh();
}

void InterpretationCommands::ShowInterpretation() {
    // The window is created on first use and kept as a child of the main window; each later call
    // rescales it, refills it and brings it to the front.
    if (!window_) window_ = new InterpretationWindow(&main_);
    window_->ScaleTo(state_.layoutScaleWidth);
    window_->refresh(*state_.session.history);
    window_->show();
    window_->raise();
}

// A window that is hidden or not yet created is skipped, because ShowInterpretation refreshes it
// when it is shown.
void InterpretationCommands::refresh() {
    if (!window_ || !window_->isVisible()) return;
    window_->ScaleTo(state_.layoutScaleWidth);
    window_->refresh(*state_.session.history);
}

// The path comes from the interaction's chooseFile when it has one, and otherwise from a save
// dialog opened in the simulations folder. A cancel gives an empty path, and then nothing is
// written.
void InterpretationCommands::ExportReportPdf() {
    const QString folder = state_.ProgramFolder + "simulations";
    QString path;
    const UserInteraction& ui = userInteraction(&main_);
    if (ui.chooseFile) {
        path = ui.chooseFile(FileDialogKind::Save, folder);
    } else {
        QFileDialog dialog(&main_);
        dialog.setDirectory(folder);
        dialog.setNameFilter("PDF documents (*.pdf)");
        dialog.setDefaultSuffix("pdf");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty()) return;
    // The extension is added when it is missing: "visit" becomes "visit.pdf", while "visit.PDF" is
    // kept as it is.
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    saveWholeFile(&main_, path, reportPdf(reportContent()));
}

// The report uses the same slot as the interpretation window and is stamped with the current time.
// It also carries the main window's comment text when there is a RichEdit1.
ReportContent InterpretationCommands::reportContent() const {
    const RunHistory& history = *state_.session.history;
    ReportContent content;
    content.history = &history;
    content.slot = interpretedSlot(history);
    content.when = QDateTime::currentDateTime();
    content.comment = c_.RichEdit1 ? c_.RichEdit1->toPlainText() : QString();
    return content;
}

void InterpretationCommands::PrintReport() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true); // the page keeps its own margins
    printer.setDocName("Spirometry report");
    QPrintDialog dialog(&printer, &main_);
    dialog.setObjectName("PrintDialog");
    const UserInteraction& ui = userInteraction(&main_);
    if (ui.showModal) {
        dialog.setResult(QDialog::Accepted);
        ui.showModal(dialog);
        if (dialog.result() != QDialog::Accepted) return;
    } else if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    QPainter p;
    // begin fails when the printer cannot start; the user is told, and nothing is drawn.
    if (!p.begin(&printer)) {
        showError(&main_, "The report cannot be printed: the printer did not start.");
        return;
    }
    // The viewport is the whole page in device pixels and the window is the report's own size, so
    // drawReportPage draws in report units whatever the printer's resolution.
    p.setViewport(printer.pageLayout().fullRectPixels(printer.resolution()));
    p.setWindow(0, 0, static_cast<int>(kReportWidth), static_cast<int>(kReportHeight));
    drawReportPage(p, reportContent());
}

} // namespace pulmora
