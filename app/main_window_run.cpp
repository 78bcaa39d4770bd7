// The history commands of the window and the run command "START".

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "app/main_window.h"
#include "results/history_commands.h"
#include "toolkit/message_box.h"
#include "toolkit/sounds.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

namespace pulmora {

// Makes history row `row` the selected run only when it names a stored run (1 to runCount). The
// parameter set takes that run's options, and then the sliders, indices table and both plots
// follow it. Row 0, the header, or a row past the last run changes nothing, but the tables are
// still repainted.
void TForm1::SelectRun(int row) {
    ProgramState& s = state();
    RunHistory& history = *s.session.history;
    if (row >= 1 && row <= history.runCount) {
        history.selectedRun = row;
        // The parameter set takes the options kept in the run's record, so the current settings
        // follow the selected run.
        loadOptionsFromRecord(s.session.parameters, history.slot(row));
        PlaceSliders(row, false);
        FillIndicesTable(row, true);
        DrawFlowVolumePlot();
        RedrawVolumeTimeCurve();
    }
    RepaintTables();
}

// Deletes the selected run through DeleteSelectedRun. When that returns false, the window is left
// exactly as it was and nothing is redrawn.
void TForm1::DeleteSelectedRunCommand() {
    ProgramState& s = state();
    RunHistory& history = *s.session.history;
    if (!DeleteSelectedRun(history, s.session.parameters.selectedLungPart)) return;
    // Each of the three shown rows is rewritten from the slot of the same number, so the table
    // matches the history as DeleteSelectedRun left it.
    for (int r = 1; r <= 3; ++r) FillHistoryRow(r, r);
    // Row 1 becomes current; a move from another row selects run 1 through the table.
    if (history.selectedRun == 1) StringGrid2->setRow(1);
    DrawFlowVolumePlot();
    DrawVolumeTimeForSelection();
    // Observed indices are shown only when run 1 ends up selected. Otherwise the table is filled
    // from slot 0 with showObserved false.
    if (history.selectedRun == 1)
        FillIndicesTable(1, true);
    else
        FillIndicesTable(0, false);
    // The sliders are placed from run 1 whenever any run is still selected, even when the
    // selection is not run 1.
    if (history.selectedRun > 0) PlaceSliders(1, false);
    RepaintTables();
    ClearComment();
}

// Rebases the history on the selected run and redraws everything for the same run number. It
// returns without any change when selectedRun is 0 or beyond runCount.
void TForm1::UseSelectedRunAsReference() {
    ProgramState& s = state();
    RunHistory& history = *s.session.history;
    const int run = history.selectedRun;
    if (run < 1 || run > history.runCount) return;
    RebaseRunsOn(history, run);
    for (int r = 1; r <= 3; ++r) FillHistoryRow(r, r);
    // Row 4 is the reference row and is filled from slot 0, so the new reference shows up after
    // the rebase.
    FillHistoryRow(4, 0);
    DrawFlowVolumePlot();
    RedrawVolumeTimeCurve();
    FillIndicesTable(run, true);
    PlaceSliders(run, false);
    RepaintTables();
    ClearComment();
}

// Runs one examination with the whole window locked. Controls, menu actions, tables, panels and
// the window itself are disabled, and Timer1 is stopped. PerformRun then runs synchronously with
// the live display as its observer. Afterwards the new run is shown, everything is re-enabled, and
// a sound reports the run's status. RunInProgress stays true from the first line until just before
// the sound.
void TForm1::Button2Click() {
    ProgramState& s = state();
    RunHistory& history = *s.session.history;
    s.RunInProgress = true;

    // Nothing may start while the patient breathes: every control is locked for the run.
    QList<QWidget*> locked = {Button1, Button2,  Button3,  Button6, Button8,
                              Button9, Button10, Button11, Button12};
    QList<QAction*> menus = menuBar()->actions();
    for (QWidget* w : locked) w->setEnabled(false);
    for (QAction* a : menus) a->setEnabled(false);
    const QList<QWidget*> areas = {StringGrid2, Panel1, Panel2, Panel3, Panel4};
    for (QWidget* w : areas) w->setEnabled(false);
    Timer1->stop();
    setEnabled(false);

    // Panel 0 is made active before ApplyEnableRules, so the rules are applied to that panel while
    // the run is going.
    s.session.parameters.activePanel = 0;
    ApplyEnableRules();
    ShowPicture(-2, 0, 0);
    DrawVolumeTimeFrame();
    FillIndicesTable(0, false);
    ClearComment();
    processPendingEvents();

    // Slot 1 is saved, cleared and given the parameter set; the examination fills it; the
    // history moves down with the new run selected.
    s.volumeTime.VolumeTimeCounter = 1;
    PerformRun(s.session, runObserver());

    // Slot 1 now holds the new run, so the indices table shows it with observed values, and the
    // three history rows are rewritten.
    FillIndicesTable(1, true);
    for (int r = 1; r <= 3; ++r) FillHistoryRow(r, r);
    RepaintTables();
    DrawFlowVolumePlot();
    processPendingEvents();

    // The same widget and action lists captured before the run are re-enabled, and then Timer1 is
    // started again.
    for (QWidget* w : locked) w->setEnabled(true);
    for (QAction* a : menus) a->setEnabled(true);
    for (QWidget* w : areas) w->setEnabled(true);
    Timer1->start();
    setEnabled(true);
    s.RunInProgress = false;

    // The status is rounded to the nearest whole number. Exactly 1 gives Asterisk, and anything
    // else gives Hand: 0.6 rounds to 1 and gives Asterisk, while 1.5 rounds to 2 and gives Hand.
    const float status = history.slot(1).runStatus;
    playSystemSound(std::nearbyint(status) == 1 ? SystemSound::Asterisk : SystemSound::Hand);
}

} // namespace pulmora

namespace pulmora {

// The observer PerformRun reports to is the window's live display, returned by address.
RunObserver* TForm1::runObserver() {
    return &liveDisplay();
}

} // namespace pulmora
