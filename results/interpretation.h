#pragma once
// Reading a run as a clinician does: its values against the patient's predicted values (z-score,
// limits of normal, percent predicted) and the pattern by the ERS/ATS 2022 interpretation
// strategy, with the severity from the FEV1 z-score.

#include <array>
#include <string>

#include "results/patient.h"
#include "results/reference_values.h"

namespace pulmora {

struct SimulationRecord;

// The forced vital capacity of the blow itself: the volume exhaled from the loop's largest volume
// to the smallest volume after it (0 when nothing follows the largest volume). Beside the
// record's FVCEX, which is measured from the loop's smallest volume anywhere.
double blowFvc(const SimulationRecord& record);

// The rows of the interpretation table, in its order.
enum class InterpretedRow { Fev1, Fvc, Fev1Fvc, Fvcex, Frc, Tlc, Erv };
constexpr int kInterpretedRows = 7;

struct InterpretedValue {
    const char* name = "";      // "FEV1", "FVC", "FEV1/FVC", "FVCEX", "FRC", "TLC", "ERV"
    const char* unit = "";      // "l", or "" for the ratio
    Measure measure{};          // the equation it is compared with (FVCEX: VC)
    bool observedKnown = false; // the run completed (and, for the ratio, FVC is above 0)
    double observed = 0;
    ReferenceValue reference; // predicted, LLN, ULN, or why not available
    bool zKnown = false;      // observed and reference both known
    double z = 0;
    double percentPredicted = 0;
};

enum class Pattern { NotAvailable, Normal, Obstruction, Restriction, Mixed, NonSpecific };
enum class Severity { None, Mild, Moderate, Severe };

struct Interpretation {
    PatientProfile patient;
    std::array<InterpretedValue, kInterpretedRows> rows;
    Pattern pattern = Pattern::NotAvailable;
    Severity severity = Severity::None;
    std::string sentence; // "Obstruction, moderate: FEV1/FVC z = -3.1, below the LLN; ..."

    const InterpretedValue& row(InterpretedRow r) const { return rows[static_cast<int>(r)]; }
};

// "normal", "obstruction", "restriction", "mixed", "non-specific", "not available".
const char* patternName(Pattern pattern);
// "none", "mild", "moderate", "severe".
const char* severityName(Severity severity);

// Severity of an impairment from the FEV1 z-score: none from -1.645 up, mild down to -2.5,
// moderate down to -4, severe below -4.
Severity severityOf(double fev1Z);

// Interprets a run record (a completed one has values; any other gets the pattern
// "not available" and says why) for the patient.
Interpretation interpretRecord(const SimulationRecord& record, const PatientProfile& patient);

} // namespace pulmora
