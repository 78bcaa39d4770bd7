/*
 * Connects the window's sliders, reset buttons and the "Lobes" and "Options" menu items to the
 * session's parameter set. The design tables map each slider to its matrix column, panel and
 * history-table column. Slider changes write through setCellFromPosition or setOptionFromPosition
 * and echo the value into row 0 of StringGrid2 or StringGrid3 and into the slider's tooltip.
 * Choosing a panel or lung part reapplies the enable rules, and PlaceSliders moves the sliders to
 * a run's stored values. The Views callbacks redraw the region picture, the comment and the
 * history rows.
 */
#include "params/parameter_editor.h"

#include <QAction>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>

#include "params/design_tables.h"
#include "results/table_texts.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

namespace pulmora {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The slider's value in percent, in its tooltip, and beside the mouse while it is dragged.
void showSliderValue(TrackBar* slider, const QString& cellText) {
    const QString text = cellText.trimmed() + " %";
    slider->setToolTip(text);
    if (slider->isSliderDown()) QToolTip::showText(QCursor::pos(), text, slider);
}

} // namespace

ParameterEditor::ParameterEditor(Session& session, const MainWindowControls& controls,
                                 char decimalSeparator, Views views)
    : session_(session), c_(controls), decimalSeparator_(decimalSeparator),
      views_(std::move(views)) {}

void ParameterEditor::connectControls() {
    QObject* context = c_.client;
    // Slider k (1 ... 8) edits matrix column k - 1.
    for (int k = 1; k <= design::kParameterSliders; ++k)
        c_.TrackBars[k]->onChange = [this, k](int position) { SliderChanged(k - 1, position); };
    c_.TrackBars[design::kOptionSliderIndex]->onChange = [this](int position) {
        OptionSliderChanged(position);
    };
    // With the client as context, Qt drops these connections when the client is destroyed.
    QObject::connect(c_.Button1, &QPushButton::clicked, context, [this] { Reset(); });
    QObject::connect(c_.Button11, &QPushButton::clicked, context, [this] { ResetAll(); });
    // The nullptr entry is the menu separator and has no action to connect.
    for (const design::LungPartItem& item : design::kLungPartItems)
        if (item.action)
            QObject::connect(c_.menuItem(item.action), &QAction::triggered, context,
                             [this, code = item.lungPart] { LungPartMenuItem(code); });
    for (int i = 0; i < kNamedOptions; ++i)
        QObject::connect(c_.menuItem(design::kOptionActions[i]), &QAction::triggered, context,
                         [this, i] { OptionMenuItem(i + 1); });
}

void ParameterEditor::ApplyEnableRules() {
    const ParameterSet& p = session_.parameters;
    for (const design::PanelDesign& panel : design::kPanels) {
        // A panel's sliders and scale labels are enabled only while it is the active panel. With
        // code 0, every one is disabled.
        const bool open = p.activePanel == panel.activePanel;
        for (int k : panel.sliders) {
            c_.TrackBars[k]->setEnabled(open);
            for (const char* name : design::kSliders[k].scaleLabels)
                if (name) c_.label(name)->setEnabled(open);
        }
    }
    // Stiff is not edited in this version.
    c_.TrackBars[4]->setEnabled(false);
    // This runs after the panel rule so that it wins. For lung part 3, a lobe, sliders 1, 2 and 7
    // stay disabled even in their open panel. Codes 0, -1 and -2 keep them.
    if (p.selectedLungPart >= 1 && p.selectedLungPart <= kLobeCount)
        for (int k : design::kSlidersNotForLobes) c_.TrackBars[k]->setEnabled(false);
}

void ParameterEditor::PanelClick(QFrame* panel) {
    for (const design::PanelDesign& d : design::kPanels) {
        // A panel missing from kPanels does nothing.
        if (panel->objectName() != d.panel) continue;
        session_.parameters.activePanel = d.activePanel;
        ApplyEnableRules();
        views_.showRegionPicture(d.picture);
    }
}

void ParameterEditor::SliderChanged(int column, int position) {
    ParameterSet& p = session_.parameters;
    const double value = setCellFromPosition(p, p.selectedLungPart, column, position);
    const QString text = fromStd(historyCellText(value, decimalSeparator_));
    // Column 2 (TrackBar3) is shown in history column 3.
    c_.StringGrid2->setCells(design::kHistoryColumnOf[column], 0, text);
    showSliderValue(c_.TrackBars[column + 1], text);
    c_.StringGrid2->repaint();
    views_.showComment(column + 1);
}

void ParameterEditor::PlaceSliders(int slot, bool keepMatrix) {
    // -1 stands for the reference.
    if (slot == -1) slot = kReferenceSlot;
    ParameterSet& p = session_.parameters;
    const SimulationRecord& record = session_.history->slot(slot);
    // With keepMatrix, the edited matrix stays, and only the sliders follow its values.
    if (!keepMatrix) loadMatrixFromRecord(p, record);
    // Each slider whose position changes writes its own value back (an off-grid value is
    // replaced by its nearest slider value).
    for (int k = 1; k <= design::kParameterSliders; ++k)
        c_.TrackBars[k]->setPosition(
            positionFromValue(kColumnSliders[k - 1], p.cell(p.selectedLungPart, k - 1)));
    // selectedOption must be 1 ... 6, since it indexes options at selectedOption - 1.
    p.currentOptionValue = record.options[p.selectedOption - 1];
    c_.TrackBars[design::kOptionSliderIndex]->setPosition(
        positionFromValue(kOptionSlider, p.currentOptionValue));
}

void ParameterEditor::LungPartMenuItem(int lungPart) {
    for (const design::LungPartItem& item : design::kLungPartItems) {
        // A code with no menu item leaves the selection as it was, but the rows and sliders below
        // are still refreshed.
        if (!item.action || item.lungPart != lungPart) continue;
        session_.parameters.selectedLungPart = lungPart;
        c_.menuItem(item.action)->setChecked(true);
        QLabel* caption = c_.label("Label56");
        caption->setText(lungPartName(lungPart));
        caption->adjustSize();
    }
    for (int r = 1; r <= kShownRuns; ++r) views_.fillHistoryRow(r, r);
    views_.fillHistoryRow(kShownRuns + 1, kReferenceSlot);
    c_.StringGrid2->repaint();
    c_.StringGrid3->repaint();
    ApplyEnableRules();
    const int selected = session_.history->selectedRun;
    // Without a selected run, the sliders follow the reference.
    PlaceSliders(selected >= 1 ? selected : kReferenceSlot, true);
}

void ParameterEditor::Reset() {
    // Moved sliders write their initial values into the parameter set through their onChange
    // handlers.
    for (int k = 1; k <= design::kParameterSliders; ++k)
        c_.TrackBars[k]->setPosition(design::kSliders[k].initial);
    c_.TrackBars[design::kOptionSliderIndex]->setPosition(design::kOptionSliderInitial);
    views_.clearComment();
}

void ParameterEditor::ResetAll() {
    Reset();
    // This runs after Reset, so the defaults overwrite what the sliders wrote, and the sliders are
    // not moved again.
    session_.parameters.resetToDefaults();
}

void ParameterEditor::OptionMenuItem(int option) {
    // An option outside 1 ... kNamedOptions changes nothing.
    if (option < 1 || option > kNamedOptions) return;
    ParameterSet& p = session_.parameters;
    p.selectedOption = option;
    c_.menuItem(design::kOptionActions[option - 1])->setChecked(true);
    QLabel* caption = c_.label("Label53");
    caption->setText(kOptionNames[option - 1]);
    caption->adjustSize();
    p.currentOptionValue = p.option(option);
    c_.TrackBars[design::kOptionSliderIndex]->setPosition(
        positionFromValue(kOptionSlider, p.currentOptionValue));
    const RunHistory& history = *session_.history;
    for (int r = 1; r <= kShownRuns; ++r)
        c_.StringGrid3->setCells(
            0, r, fromStd(historyCellText(history.slot(r).options[option - 1], decimalSeparator_)));
    c_.StringGrid3->setCells(
        0, kShownRuns + 1,
        fromStd(
            historyCellText(history.slot(kReferenceSlot).options[option - 1], decimalSeparator_)));
    c_.StringGrid3->repaint();
}

void ParameterEditor::OptionSliderChanged(int position) {
    ParameterSet& p = session_.parameters;
    const double value = setOptionFromPosition(p, p.selectedOption, position);
    p.currentOptionValue = value;
    const QString text = fromStd(historyCellText(value, decimalSeparator_));
    c_.StringGrid3->setCells(0, 0, text);
    // Unlike OptionMenuItem, this also updates the slider's tooltip and the value shown while
    // dragging.
    showSliderValue(c_.TrackBars[design::kOptionSliderIndex], text);
    c_.StringGrid3->repaint();
}

} // namespace pulmora
