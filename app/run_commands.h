#pragma once
// The history commands of the window (select a run, delete it, use it as the reference) and
// the run command "START".

#include "app/program_state.h"
#include "params/window_controls.h"

class QMainWindow;

namespace pulmora {

class LungPictureController;
class ParameterEditor;
class ResultViews;
class RunObserver;

class RunCommands {
public:
    RunCommands(ProgramState& state, const MainWindowControls& controls, QMainWindow& window,
                ResultViews& views, ParameterEditor& editor, LungPictureController& picture);

    // The history table, the buttons and the pop-up menu call the commands from now on.
    void connectControls();

    void SelectRun(int row);          // the history table's current row moved
    void DeleteSelectedRunCommand();  // "Delete selected row", "Delete row"
    void UseSelectedRunAsReference(); // "Use as reference", "Use as ref."
    void Start();                     // "START": one examination into the history
    // Ends the run in progress at its next simulated millisecond (Esc): the history stays as
    // it was before START. Nothing happens when no run is in progress.
    void RequestStop();
    // The run's observer: the live display of the lung picture.
    RunObserver* runObserver();

private:
    ProgramState& state_;
    const MainWindowControls& c_;
    QMainWindow& window_;
    ResultViews& views_;
    ParameterEditor& editor_;
    LungPictureController& picture_;
    bool stopRequested_ = false; // Esc or the close box during the run
    bool closeAfterRun_ = false; // the close box: the window closes once the run has ended
    friend class RunInterruptions;
};

} // namespace pulmora
