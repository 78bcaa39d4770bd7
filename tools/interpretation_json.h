#pragma once
// The JSON the headless tool prints for the interpretation: a run's `interpretation` object
// (--patient with --json) and the reference values alone (--predict).

#include <string>
#include <vector>

#include "results/patient.h"

namespace pulmora {

struct SimulationRecord;

// {"patient":{...},"fev1":{"observed":..,"predicted":..,"lln":..,"uln":..,"z":..,
//  "percentPredicted":..},"fvc":..,"fev1Fvc":..,"fvcex":..,"frc":..,"tlc":..,"erv":..,
//  "pattern":"normal","severity":"none","sentence":"...","quality":{...}}; null where a value is
// not defined. `earlierFvcs` are the blow FVCs of the earlier runs shown in the history.
std::string interpretationJson(const SimulationRecord& record, const PatientProfile& patient,
                               const std::vector<double>& earlierFvcs);

// {"patient":{...},"fev1":{"predicted":..,"lln":..,"uln":..},"fvc":..,"fev1Fvc":..,"frc":..,
//  "tlc":..,"erv":..,"vc":..}; null (with a "reason") where the equation does not cover the age.
std::string predictionJson(const PatientProfile& patient);

} // namespace pulmora
