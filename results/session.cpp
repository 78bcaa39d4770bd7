#include "results/session.h"

#include <optional>

#include "results/history_commands.h"
#include "results/indices.h"
#include "results/patient_record.h"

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
    const PatientProfile patient = patientOf(history);
    *session.previousNewest = history.slot(kNewestRunSlot);
    clearForRun(history.slot(kNewestRunSlot));
    copyIntoRecord(session.parameters, history.slot(kNewestRunSlot));
    // Only a run that can be stopped needs the copies (a model state is a few kilobytes).
    std::optional<ModelState> modelBefore;
    std::optional<DriverState> driverBefore;
    if (observer) modelBefore = session.model, driverBefore = session.driver;
    const RunSummary summary =
        RunManoeuvre(history, session.model, session.driver, session.parameters.displayVariable,
                     session.parameters.selectedLungPart, observer);
    if (summary.stopped) {
        history.slot(kNewestRunSlot) = *session.previousNewest;
        session.model = *modelBefore;
        session.driver = *driverBefore;
        return summary;
    }
    // The indices are read off the recorded curves, so only a completed run has them.
    if (summary.status == kRunCompleted) DeriveIndices(history.slot(kNewestRunSlot));
    // The run is the history's patient's, whatever the reserved bytes of the slot it was
    // recorded into held (the default patient leaves them as they were).
    storePatient(history.slot(kNewestRunSlot), patient);
    AddRun(history, *session.previousNewest);
    return summary;
}

} // namespace pulmora
