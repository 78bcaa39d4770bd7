/*
 * Turns a run record into an Interpretation for one patient. Seven rows are built from the record,
 * with FVC and the ratio's denominator taken from blowFvc; each row is compared with the patient's
 * reference equation for a z-score and percent predicted. The pattern comes from which rows fall
 * below -kLimitZ, and the severity from the FEV1 z-score. patternName and severityName supply the
 * words that open the sentence. A run that did not complete, or has no ratio or FEV1 z-score, gets
 * only a sentence saying why, and its pattern stays NotAvailable.
 */
#include "results/interpretation.h"

#include <cmath>
#include <cstdio>

#include "core/manoeuvre_driver.h"
#include "core/simulation_record.h"

namespace pulmora {

namespace {

// Bounds used by severityOf: a z from -2.5 up is mild, from -4 up is moderate.
constexpr double kModerateZ = -2.5;
constexpr double kSevereZ = -4.0;

std::string oneDecimal(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

// A row whose z is unknown never counts as below the limit, so a missing TLC z can give neither
// restriction nor mixed.
bool belowLln(const InterpretedValue& v) {
    return v.zKnown && v.z < -kLimitZ;
}

} // namespace

// Strict > keeps the earliest sample of a tied maximum, and since vmax starts at 0, a curve with
// no positive sample returns 0. Samples of 0 or less after the maximum are skipped. For example,
// 0.5, 3.0, 2.0, 0.8, 0 gives vmax 3.0 at k = 1 and vmin 0.8, so the result is 2.2.
double blowFvc(const SimulationRecord& record) {
    int kmax = -1;
    float vmax = 0;
    for (int k = 0; k < kFlowVolumeSamples; ++k)
        if (record.volumeCurve[k] > vmax) vmax = record.volumeCurve[k], kmax = k;
    if (kmax < 0) return 0;
    float vmin = vmax;
    for (int k = kmax + 1; k < kFlowVolumeSamples; ++k)
        if (record.volumeCurve[k] > 0 && record.volumeCurve[k] < vmin) vmin = record.volumeCurve[k];
    return double{vmax} - double{vmin};
}

const char* patternName(Pattern pattern) {
    switch (pattern) {
    case Pattern::NotAvailable:
        return "not available";
    case Pattern::Normal:
        return "normal";
    case Pattern::Obstruction:
        return "obstruction";
    case Pattern::Restriction:
        return "restriction";
    case Pattern::Mixed:
        return "mixed";
    case Pattern::NonSpecific:
        return "non-specific";
    }
    return "";
}

const char* severityName(Severity severity) {
    switch (severity) {
    case Severity::None:
        return "none";
    case Severity::Mild:
        return "mild";
    case Severity::Moderate:
        return "moderate";
    case Severity::Severe:
        return "severe";
    }
    return "";
}

// The negated test sends a NaN z to None. For example, -3.1 is below the limit but under -2.5 and
// not under -4, so it is Moderate.
Severity severityOf(double fev1Z) {
    if (!(fev1Z < -kLimitZ)) return Severity::None;
    if (fev1Z >= kModerateZ) return Severity::Mild;
    if (fev1Z >= kSevereZ) return Severity::Moderate;
    return Severity::Severe;
}

Interpretation interpretRecord(const SimulationRecord& record, const PatientProfile& patient) {
    Interpretation out;
    out.patient = patient;
    // runStatus is held as a float, so the completed code is compared as one.
    const bool completed = record.runStatus == static_cast<float>(kRunCompleted);
    const double fvc = completed ? blowFvc(record) : 0;
    struct RowSpec {
        const char* name;
        const char* unit;
        Measure measure;
        double observed;
        bool known;
    };
    // The order must match InterpretedRow, because row() indexes by the enum's value. The ratio is
    // only known when fvc > 0, which keeps the division away from zero.
    const RowSpec specs[kInterpretedRows] = {
        {"FEV1", "l", Measure::Fev1, record.fev1, completed},
        {"FVC", "l", Measure::Fvc, fvc, completed},
        {"FEV1/FVC", "", Measure::Fev1Fvc, fvc > 0 ? record.fev1 / fvc : 0, completed && fvc > 0},
        {"FVCEX", "l", Measure::Vc, record.fvc, completed},
        {"FRC", "l", Measure::Frc, record.frc, completed},
        {"TLC", "l", Measure::Tlc, record.tlc, completed},
        {"ERV", "l", Measure::Erv, record.erv, completed},
    };
    for (int i = 0; i < kInterpretedRows; ++i) {
        InterpretedValue& v = out.rows[i];
        const RowSpec& s = specs[i];
        v.name = s.name;
        v.unit = s.unit;
        v.measure = s.measure;
        // A non-finite observation is shown as unknown and stored as 0.
        v.observedKnown = s.known && std::isfinite(s.observed);
        v.observed = v.observedKnown ? s.observed : 0;
        // The reference is looked up even for an incomplete run, so the table can still show
        // predicted values.
        v.reference = referenceValue(s.measure, patient);
        // Otherwise zKnown stays false, and z and percentPredicted keep their default 0.
        if (v.observedKnown && v.reference.available) {
            const double z = zScore(v.reference.lms, v.observed);
            v.zKnown = std::isfinite(z);
            v.z = v.zKnown ? z : 0;
            v.percentPredicted = percentPredicted(v.reference.lms, v.observed);
        }
    }
    if (!completed) {
        out.sentence = "Not interpreted: the run did not complete.";
        return out;
    }
    const InterpretedValue& fev1 = out.row(InterpretedRow::Fev1);
    const InterpretedValue& fvcRow = out.row(InterpretedRow::Fvc);
    const InterpretedValue& ratio = out.row(InterpretedRow::Fev1Fvc);
    const InterpretedValue& tlc = out.row(InterpretedRow::Tlc);
    // When the ratio's reference is available, the missing z is put down to the blow; otherwise
    // the reference's own reason is given.
    if (!ratio.zKnown || !fev1.zKnown) {
        out.sentence = "Not interpreted: " + (ratio.reference.available
                                                  ? std::string("the blow has no FEV1 or no FVC.")
                                                  : ratio.reference.reason + ".");
        return out;
    }
    const bool obstruction = belowLln(ratio);
    const bool restriction = belowLln(tlc);
    const bool lowSpirometry = belowLln(fev1) || belowLln(fvcRow);
    // Obstruction with restriction is Mixed; a low FEV1 or FVC with neither is NonSpecific.
    if (obstruction && restriction)
        out.pattern = Pattern::Mixed;
    else if (obstruction)
        out.pattern = Pattern::Obstruction;
    else if (restriction)
        out.pattern = Pattern::Restriction;
    else if (lowSpirometry)
        out.pattern = Pattern::NonSpecific;
    else
        out.pattern = Pattern::Normal;
    out.severity = out.pattern == Pattern::Normal ? Severity::None : severityOf(fev1.z);

    const std::string fev1Part = "FEV1 z = " + oneDecimal(fev1.z);
    std::string head = patternName(out.pattern);
    // Every name that can reach here starts with a lowercase ASCII letter, so shifting it gives
    // the capital: "non-specific" becomes "Non-specific".
    head[0] = static_cast<char>(head[0] - 'a' + 'A');
    if (out.severity != Severity::None) head += std::string(", ") + severityName(out.severity);
    // Appended only to the obstruction, non-specific and normal sentences, since restriction and
    // mixed need a known TLC z.
    const std::string tlcUnknown =
        tlc.zKnown ? std::string() : " (TLC not assessed: " + tlc.reference.reason + ")";
    switch (out.pattern) {
    case Pattern::Obstruction:
        out.sentence = head + ": FEV1/FVC z = " + oneDecimal(ratio.z) + ", below the LLN; " +
                       fev1Part + "." + tlcUnknown;
        break;
    case Pattern::Restriction:
        out.sentence =
            head + ": TLC z = " + oneDecimal(tlc.z) + ", below the LLN; " + fev1Part + ".";
        break;
    case Pattern::Mixed:
        out.sentence = head + ": FEV1/FVC z = " + oneDecimal(ratio.z) +
                       " and TLC z = " + oneDecimal(tlc.z) + ", both below the LLN; " + fev1Part +
                       ".";
        break;
    case Pattern::NonSpecific: {
        // FEV1 is named when it is below the limit; otherwise it must be FVC.
        const InterpretedValue& low = belowLln(fev1) ? fev1 : fvcRow;
        out.sentence = head + ": " + low.name + " z = " + oneDecimal(low.z) +
                       ", below the LLN, with FEV1/FVC" + (tlc.zKnown ? " and TLC" : "") +
                       " normal." + tlcUnknown;
        break;
    }
    // Only Normal reaches here, because NotAvailable returned earlier.
    default:
        out.sentence = "Normal: FEV1, FVC, FEV1/FVC" + std::string(tlc.zKnown ? " and TLC" : "") +
                       " within normal limits (FEV1/FVC z = " + oneDecimal(ratio.z) + ")." +
                       tlcUnknown;
        break;
    }
    return out;
}

} // namespace pulmora
