#include "app/run_commands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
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

// While a run is in progress the window is disabled and the examination does not return to
// the event loop. Every few hundredths of a second of the user's time the run lets pending
// events through (repaints, the clock), and this filter, on the whole application because
// disabled controls receive no keys, turns Esc and the close box into a stop request.
class RunInterruptions : public QObject, public RunObserver {
public:
    RunInterruptions(RunCommands& commands, RunObserver& display)
        : commands_(commands), display_(display) {
        QCoreApplication::instance()->installEventFilter(this);
        sincePump_.start();
    }
    ~RunInterruptions() override { QCoreApplication::instance()->removeEventFilter(this); }

    void ShowRunClock(double seconds) override { display_.ShowRunClock(seconds); }
    void ShowLiveStep(const ModelState& model, const SimulationRecord& run, int sample) override {
        display_.ShowLiveStep(model, run, sample);
    }
    void Beep() override { display_.Beep(); }
    bool StopRequested() override {
        // A check of the clock costs far less than the simulated millisecond around it.
        if (sincePump_.elapsed() >= kPumpIntervalMs) {
            QCoreApplication::processEvents();
            sincePump_.restart();
        }
        return commands_.stopRequested_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            commands_.RequestStop();
            return true;
        }
        if (event->type() == QEvent::Close && watched == &commands_.window_) {
            // The run ends first, with the history as it was; then the window closes.
            commands_.RequestStop();
            commands_.closeAfterRun_ = true;
            event->ignore();
            return true;
        }
        return false;
    }

private:
    static constexpr qint64 kPumpIntervalMs = 40;
    RunCommands& commands_;
    RunObserver& display_;
    QElapsedTimer sincePump_;
};

RunCommands::RunCommands(ProgramState& state, const MainWindowControls& controls,
                         QMainWindow& window, ResultViews& views, ParameterEditor& editor,
                         LungPictureController& picture)
    : state_(state), c_(controls), window_(window), views_(views), editor_(editor),
      picture_(picture) {}

void RunCommands::connectControls() {
    QObject* context = &window_;
    c_.StringGrid2->onSelectCell = [this](int, int row) { SelectRun(row); };
    QObject::connect(c_.Button2, &QPushButton::clicked, context, [this] { Start(); });
    // F5 presses START, whenever START itself could be pressed.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), &window_);
    f5->setObjectName("StartShortcut");
    QObject::connect(f5, &QShortcut::activated, context, [this] {
        if (c_.Button2->isEnabled() && !state_.RunInProgress) Start();
    });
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
    if (!RebaseRunsOn(history, run)) {
        showError(&window_, kRebaseRefusedMessage);
        return;
    }
    views_.FillHistoryRows();
    views_.DrawFlowVolumePlot();
    views_.RedrawVolumeTimeCurve();
    views_.FillIndicesTable(run, true);
    editor_.PlaceSliders(run, false);
    views_.RepaintTables();
    views_.ClearComment();
}

void RunCommands::RequestStop() {
    if (state_.RunInProgress) stopRequested_ = true;
}

RunObserver* RunCommands::runObserver() {
    return &picture_.liveDisplay();
}

void RunCommands::Start() {
    RunHistory& history = *state_.session.history;
    stopRequested_ = false;
    closeAfterRun_ = false;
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
    RunSummary summary;
    {
        RunInterruptions interruptions(*this, *runObserver());
        summary = PerformRun(state_.session, &interruptions);
    }

    if (summary.stopped) {
        // Nothing of the run is kept: the views show the history as it was before START.
        const int selected = history.selectedRun;
        views_.FillIndicesTable(selected >= 1 ? selected : kReferenceSlot, selected >= 1);
        views_.DrawVolumeTimeForSelection();
    } else {
        state_.unsavedRuns = true;
        views_.FillIndicesTable(kNewestRunSlot, true);
        for (int r = 1; r <= kShownRuns; ++r) views_.FillHistoryRow(r, r);
    }
    views_.RepaintTables();
    views_.DrawFlowVolumePlot();
    processPendingEvents();

    for (QWidget* w : locked) w->setEnabled(true);
    for (QAction* a : menus) a->setEnabled(true);
    for (QWidget* w : areas) w->setEnabled(true);
    c_.Timer1->start();
    window_.setEnabled(true);
    state_.RunInProgress = false;

    stopRequested_ = false;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        QTimer::singleShot(0, &window_, &QWidget::close);
    }
    if (summary.stopped) return;
    const float status = history.slot(kNewestRunSlot).runStatus;
    playSystemSound(&window_, static_cast<int>(std::nearbyint(status)) == kRunCompleted
                                  ? SystemSound::Asterisk
                                  : SystemSound::Hand);
}

} // namespace pulmora
