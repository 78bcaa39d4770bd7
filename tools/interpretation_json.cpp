/*
 * Turns a run's interpretation, or only a patient's predicted values, into compact JSON text built
 * by hand. interpretationJson asks interpretRecord for the interpreted rows and analyseBlow for
 * the blow quality, writing each row's observed value, reference limits, z-score and percent
 * predicted; predictionJson writes reference values only. Every number goes through number(), so
 * unknown or non-finite values become null.
 */
#include "tools/interpretation_json.h"

#include <cmath>
#include <cstdio>

#include "results/blow_quality.h"
#include "results/interpretation.h"
#include "results/reference_values.h"

namespace pulmora {

namespace {

std::string number(double v, bool known = true) {
    // Unknown and non-finite values both become null, since JSON has no NaN or infinity.
    if (!known || !std::isfinite(v)) return "null";
    char buffer[40];
    // %.9g keeps up to nine significant digits: 2.5 gives "2.5" and 1e-10 gives "1e-10".
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string boolean(bool b) {
    return b ? "true" : "false";
}

std::string patientJson(const PatientProfile& p) {
    return "{\"sex\":" + quoted(sexName(p.sex)) + ",\"age\":" + number(p.age) +
           ",\"height\":" + number(p.height) + "}";
}

std::string referenceJson(const ReferenceValue& r) {
    std::string out = "{\"predicted\":" + number(r.predicted, r.available) +
                      ",\"lln\":" + number(r.lln, r.available) +
                      ",\"uln\":" + number(r.uln, r.available);
    // The reason is written only when the reference is unavailable.
    if (!r.available) out += ",\"reason\":" + quoted(r.reason);
    return out + "}";
}

std::string qualityJson(const BlowQuality& q) {
    // A blow that was not analysed gets only the flag and its reason.
    if (!q.analysed) return "{\"analysed\":false,\"reason\":" + quoted(q.reason) + "}";
    std::string reasons = "[";
    for (std::size_t i = 0; i < q.reasons.size(); ++i)
        reasons += (i ? "," : "") + quoted(q.reasons[i]);
    reasons += "]";
    return "{\"analysed\":true,\"pef\":" + number(q.pef) + ",\"t0\":" + number(q.t0) +
           ",\"bev\":" + number(q.bev) + ",\"bevLimit\":" + number(q.bevLimit) +
           ",\"fet\":" + number(q.fet) + ",\"lastSecondVolume\":" + number(q.lastSecondVolume) +
           ",\"endOfTest\":" +
           (q.endOfTest == EndOfTest::None ? std::string("null")
                                           : quoted(endOfTestName(q.endOfTest))) +
           ",\"plateau\":" + boolean(q.plateau) +
           ",\"expiratoryTime15s\":" + boolean(q.longExpiration) +
           ",\"repeatableFvc\":" + boolean(q.repeatable) +
           ",\"fev1Acceptable\":" + boolean(q.fev1Acceptable) +
           ",\"fvcAcceptable\":" + boolean(q.fvcAcceptable) + ",\"usable\":" + boolean(q.usable) +
           ",\"reasons\":" + reasons + "}";
}

} // namespace

std::string interpretationJson(const SimulationRecord& record, const PatientProfile& patient,
                               const std::vector<double>& earlierFvcs) {
    const Interpretation in = interpretRecord(record, patient);
    // The i-th key names in.rows[i], so the order must follow the interpretation's rows.
    static const char* const keys[kInterpretedRows] = {"fev1", "fvc", "fev1Fvc", "fvcex",
                                                       "frc",  "tlc", "erv"};
    std::string out = "{\"patient\":" + patientJson(patient);
    for (int i = 0; i < kInterpretedRows; ++i) {
        const InterpretedValue& v = in.rows[i];
        const bool ref = v.reference.available;
        // Predicted and limits share the reference's availability; percentPredicted is written
        // only when z is known.
        out += ",\"" + std::string(keys[i]) +
               "\":{\"observed\":" + number(v.observed, v.observedKnown) +
               ",\"predicted\":" + number(v.reference.predicted, ref) +
               ",\"lln\":" + number(v.reference.lln, ref) +
               ",\"uln\":" + number(v.reference.uln, ref) + ",\"z\":" + number(v.z, v.zKnown) +
               ",\"percentPredicted\":" + number(v.percentPredicted, v.zKnown) + "}";
    }
    // Blow quality is analysed separately from the record and the earlier FVCs, not taken from the
    // interpretation.
    out += ",\"pattern\":" + quoted(patternName(in.pattern)) +
           ",\"severity\":" + quoted(severityName(in.severity)) +
           ",\"sentence\":" + quoted(in.sentence) +
           ",\"quality\":" + qualityJson(analyseBlow(record, earlierFvcs)) + "}";
    return out;
}

std::string predictionJson(const PatientProfile& patient) {
    // Predictions include vc, which the interpretation keys do not, and leave out fvcex.
    const struct {
        const char* key;
        Measure measure;
    } rows[] = {{"fev1", Measure::Fev1}, {"fvc", Measure::Fvc}, {"fev1Fvc", Measure::Fev1Fvc},
                {"frc", Measure::Frc},   {"tlc", Measure::Tlc}, {"erv", Measure::Erv},
                {"vc", Measure::Vc}};
    std::string out = "{\"patient\":" + patientJson(patient);
    for (const auto& row : rows)
        out += ",\"" + std::string(row.key) +
               "\":" + referenceJson(referenceValue(row.measure, patient));
    return out + "}";
}

} // namespace pulmora
