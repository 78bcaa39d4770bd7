#pragma once
// The reading of a run as a clinician does it, in the window: the patient dialog, the
// "Interpretation" window (the values against the patient's predicted values, their z-scores as
// a bar chart, the pattern and the quality of the blows) and the one-page report as PDF.

#include <QDialog>
#include <QWidget>

#include <string>

#include "app/program_state.h"
#include "app/report.h"
#include "params/window_controls.h"
#include "results/blow_quality.h"
#include "results/interpretation.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QRectF;
class QTableWidget;

namespace pulmora {

// Sex, age and height of the patient. The fields are text, so that a value out of range can be
// typed and refused with the range that holds.
class PatientDialog : public QDialog {
public:
    PatientDialog(const PatientProfile& patient, QWidget* parent);

    // Empty when the fields hold a profile within range, else why not.
    std::string problem() const;
    PatientProfile patient() const; // the fields' profile; valid when problem() is empty
    void accept() override;         // refuses a profile out of range, saying why

private:
    std::string text() const;

    QComboBox* sex_;
    QLineEdit* age_;
    QLineEdit* height_;
};

// The z-scores of the interpretation's rows as horizontal bars from zero, over the shaded band
// of normal values between -1.645 and +1.645. Rows without a z-score are left empty.
void drawZScoreChart(QPainter& p, const QRectF& area, const Interpretation& interpretation);

// The run the interpretation reads: the selected one, else the reference.
int interpretedSlot(const RunHistory& history);

// "A: 3 acceptable, ..." lines for the session and one line per run shown.
QString qualityText(const SessionQuality& quality);

class ZScoreChart : public QWidget {
public:
    explicit ZScoreChart(QWidget* parent);
    void setInterpretation(const Interpretation& interpretation);
    QSize sizeHint() const override { return {420, 210}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Interpretation interpretation_;
};

// The non-modal "Interpretation" window.
class InterpretationWindow : public QWidget {
public:
    explicit InterpretationWindow(QWidget* parent);
    void refresh(const RunHistory& history); // the selected run (else the reference) now
    // Text, chart and window follow the main window's scale `screenWidth`, as the help window
    // does; a size the user gave the window is kept until the scale itself changes.
    void ScaleTo(int screenWidth);

private:
    QLabel* patient_;
    QTableWidget* table_;
    ZScoreChart* chart_;
    QLabel* pattern_;
    QLabel* quality_;
    int scaledFor_ = 0;
};

// The items of the menus "Patient" and "File" that read the runs: the patient dialog, the
// interpretation window and the report.
class InterpretationCommands {
public:
    InterpretationCommands(ProgramState& state, const MainWindowControls& controls,
                           QWidget& window);

    void connectControls();
    void PatientDialogCommand(); // "Patient…"
    void ShowInterpretation();   // "Interpretation…"
    void ExportReportPdf();      // "Export report as PDF…"
    void PrintReport();          // "Print…": the same page on a printer
    void refresh();              // after every command that changes what is shown
    InterpretationWindow* shownWindow() const { return window_; }

private:
    ReportContent reportContent() const; // the selected run (else the reference), now

    ProgramState& state_;
    const MainWindowControls& c_;
    QWidget& main_;
    InterpretationWindow* window_ = nullptr;
};

} // namespace pulmora
