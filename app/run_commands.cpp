#include "app/run_commands.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "app/lung_picture_controller.h"
#include "app/result_views.h"
#include "params/parameter_editor.h"
#include "results/history_commands.h"
#include "toolkit/message_box.h"
#include "toolkit/sounds.h"
#include "toolkit/string_grid.h"

namespace pulmora {

RunCommands::RunCommands(ProgramState& state, const MainWindowControls& controls,
                         QMainWindow& window, ResultViews& views, ParameterEditor& editor,
                         LungPictureController& picture)
    : state_(state), c_(controls), window_(window), views_(views), editor_(editor),
      picture_(picture) {}

void RunCommands::connectControls() {
    QObject* context = &window_;
    c_.StringGrid2->onSelectCell = [this](int, int row) { SelectRun(row); };
    QObject::connect(c_.Button2, &QPushButton::clicked, context, [this] { Start(); });
    QObject::connect(c_.Button3, &QPushButton::clicked, context,
                     [this] { DeleteSelectedRunCommand(); });
    QObject::connect(c_.Button6, &QPushButton::clicked, context,
                     [this] { UseSelectedRunAsReference(); });
    QObject::connect(c_.menuItem("DE1"), &QAction::triggered, context,
                     [this] { DeleteSelectedRunCommand(); });
    QObject::connect(c_.menuItem("Useasref1"), &QAction::triggered, context,
                     [this] { UseSelectedRunAsReference(); });
}

void RunCommands::SelectRun(int row) {
    RunHistory& history = *state_.session.history;
    if (row >= 1 && row <= history.runCount) {
        history.selectedRun = row;
        loadOptionsFromRecord(state_.session.parameters, history.slot(row));
        editor_.PlaceSliders(row, false);
        views_.FillIndicesTable(row, true);
        views_.DrawFlowVolumePlot();
        views_.RedrawVolumeTimeCurve();
    }
    views_.RepaintTables();
}

void RunCommands::DeleteSelectedRunCommand() {
    RunHistory& history = *state_.session.history;
    if (!DeleteSelectedRun(history, state_.session.parameters.selectedLungPart)) return;
    for (int r = 1; r <= kShownRuns; ++r) views_.FillHistoryRow(r, r);
    // Row 1 becomes current; a move from another row selects run 1 through the table.
    if (history.selectedRun == 1) c_.StringGrid2->setRow(1);
    views_.DrawFlowVolumePlot();
    views_.DrawVolumeTimeForSelection();
    if (history.selectedRun == 1)
        views_.FillIndicesTable(1, true);
    else
        views_.FillIndicesTable(kReferenceSlot, false);
    if (history.selectedRun > 0) editor_.PlaceSliders(1, false);
    views_.RepaintTables();
    views_.ClearComment();
}

void RunCommands::UseSelectedRunAsReference() {
    RunHistory& history = *state_.session.history;
    const int run = history.selectedRun;
    if (run < 1 || run > history.runCount) return;
    RebaseRunsOn(history, run);
    views_.FillHistoryRows();
    views_.DrawFlowVolumePlot();
    views_.RedrawVolumeTimeCurve();
    views_.FillIndicesTable(run, true);
    editor_.PlaceSliders(run, false);
    views_.RepaintTables();
    views_.ClearComment();
}

RunObserver* RunCommands::runObserver() {
    return &picture_.liveDisplay();
}

void RunCommands::Start() {
    RunHistory& history = *state_.session.history;
    state_.RunInProgress = true;

    // Nothing may start while the patient breathes: every control is locked for the run.
    QList<QWidget*> locked = {c_.Button1, c_.Button2,  c_.Button3,  c_.Button6, c_.Button8,
                              c_.Button9, c_.Button10, c_.Button11, c_.Button12};
    QList<QAction*> menus = window_.menuBar()->actions();
    for (QWidget* w : locked) w->setEnabled(false);
    for (QAction* a : menus) a->setEnabled(false);
    const QList<QWidget*> areas = {c_.StringGrid2, c_.Panel1, c_.Panel2, c_.Panel3, c_.Panel4};
    for (QWidget* w : areas) w->setEnabled(false);
    c_.Timer1->stop();
    window_.setEnabled(false);

    state_.session.parameters.activePanel = kPanelNone;
    editor_.ApplyEnableRules();
    picture_.ShowPicture(-2, 0, 0);
    views_.DrawVolumeTimeFrame();
    views_.FillIndicesTable(kReferenceSlot, false);
    views_.ClearComment();
    processPendingEvents();

    // Slot 1 is saved, cleared and given the parameter set; the examination fills it; the
    // history moves down with the new run selected.
    state_.volumeTime.VolumeTimeCounter = 1;
    PerformRun(state_.session, runObserver());

    views_.FillIndicesTable(kNewestRunSlot, true);
    for (int r = 1; r <= kShownRuns; ++r) views_.FillHistoryRow(r, r);
    views_.RepaintTables();
    views_.DrawFlowVolumePlot();
    processPendingEvents();

    for (QWidget* w : locked) w->setEnabled(true);
    for (QAction* a : menus) a->setEnabled(true);
    for (QWidget* w : areas) w->setEnabled(true);
    c_.Timer1->start();
    window_.setEnabled(true);
    state_.RunInProgress = false;

    const float status = history.slot(kNewestRunSlot).runStatus;
    playSystemSound(&window_, static_cast<int>(std::nearbyint(status)) == kRunCompleted
                                  ? SystemSound::Asterisk
                                  : SystemSound::Hand);
}

} // namespace pulmora
