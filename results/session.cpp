#include "results/session.h"

#include "results/history_commands.h"
#include "results/indices.h"

namespace pulmora {

Session::Session()
    : history(makeRunHistory()), previousNewest(std::make_unique<SimulationRecord>()) {}

void StartSession(Session& session) {
    session.history->runCount = 0;
    session.history->selectedRun = -1;
    session.parameters.resetToDefaults();
    InitialiseModel(session.model);
    resetParameterCopies(*session.history);
}

RunSummary PerformRun(Session& session, RunObserver* observer) {
    RunHistory& history = *session.history;
    *session.previousNewest = history.slot(kNewestRunSlot);
    clearForRun(history.slot(kNewestRunSlot));
    copyIntoRecord(session.parameters, history.slot(kNewestRunSlot));
    const RunSummary summary =
        RunManoeuvre(history, session.model, session.driver, session.parameters.displayVariable,
                     session.parameters.selectedLungPart, observer);
    // The indices are read off the recorded curves, so only a completed run has them.
    if (summary.status == kRunCompleted) DeriveIndices(history.slot(kNewestRunSlot));
    AddRun(history, *session.previousNewest);
    return summary;
}

} // namespace pulmora
