/*
 * Writes one history slot as a CSV text made of six sections. They are the run's status, the
 * parameter matrix, the options, the indices, the flow-volume samples and the volume-time samples.
 * Each section has its own header row and is separated from the next by an empty line. CsvWriter
 * builds the text in one string: it puts commas between the fields of a row and quotes texts
 * through csvField. The sample counts come from scanning the curves up to their first zero.
 */
#include "results/run_csv.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "core/parameter_set.h"
#include "core/simulation_record.h"
#include "results/parameter_names.h"

namespace pulmora {

namespace {

// The pointer to member lets one loop read each index field of a record.
struct IndexColumn {
    const char* name;
    const char* unit;
    float SimulationRecord::*field;
};

// The indices in the order of the indices table.
constexpr IndexColumn kIndices[] = {
    {"FEV1", "l", &SimulationRecord::fev1},
    {"FVCEX", "l", &SimulationRecord::fvc},
    {"FEV1%FVC", "%", &SimulationRecord::fev1PercentFvc},
    {"PEF", "l/s", &SimulationRecord::pef},
    {"MEF75", "l/s", &SimulationRecord::mef75},
    {"MEF50", "l/s", &SimulationRecord::mef50},
    {"MEF25", "l/s", &SimulationRecord::mef25},
    {"ERV", "l", &SimulationRecord::erv},
    {"FET", "s", &SimulationRecord::fet},
    {"FRC", "l", &SimulationRecord::frc},
    {"TLC", "l", &SimulationRecord::tlc},
};

// The texts of the indices table for the three outcomes of a run.
const char* statusText(float status) {
    // Exact comparisons: any code other than 1, 0 and -1 reads "unknown".
    if (status == 1.0f) return "completed";
    if (status == 0.0f) return "dead";
    if (status == -1.0f) return "error";
    return "unknown";
}

// rowStarted_ puts a comma before every field but a row's first. endRow must close a row before
// the next one begins.
class CsvWriter {
public:
    CsvWriter& text(std::string_view field) {
        separate();
        out_ += csvField(field);
        return *this;
    }
    // The shortest digits that read back as exactly this float; to_chars ignores the locale.
    CsvWriter& number(float value) {
        separate();
        char buffer[32];
        // std::to_chars with no format writes the shortest text that reads back to the same float.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        assert(error == std::errc() && "32 characters hold any float");
        out_.append(buffer, end);
        return *this;
    }
    CsvWriter& number(int value) {
        separate();
        out_ += std::to_string(value);
        return *this;
    }
    void endRow() {
        out_ += '\n';
        rowStarted_ = false;
    }
    // A header row is just a row of quoted-if-needed texts.
    void header(std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) text(n);
        endRow();
    }
    // The empty line between two sections.
    void endSection() { endRow(); }
    // Moves the buffer out, so call it once, after the last row.
    std::string take() { return std::move(out_); }

private:
    void separate() {
        if (rowStarted_) out_ += ',';
        rowStarted_ = true;
    }
    std::string out_;
    bool rowStarted_ = false;
};

} // namespace

// Only texts holding a comma, a quote, CR or LF are quoted, and inner quotes are doubled: a"b
// becomes "a""b".
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A zero first volume means no loop. After that the count stops at the first zero volume: 3.1,
// 3.0, 0 gives 2.
int flowVolumeSampleCount(const SimulationRecord& r) {
    if (r.volumeCurve[0] == 0) return 0;
    int n = 1;
    while (n < kFlowVolumeSamples && r.volumeCurve[n] != 0) ++n;
    return n;
}

// Counts samples up to the first zero time, so a series starting at time 0 gives 0.
int volumeTimeSampleCount(const SimulationRecord& r) {
    int n = 0;
    while (n < kVolumeTimeSamples && r.vtTime[n] != 0) ++n;
    return n;
}

std::string runCsv(const SimulationRecord& r, int slot) {
    assert(slot >= 0 && slot < kHistorySlots && "history slots are 0 ... 4");
    CsvWriter csv;
    const std::string recordName = slot == 0 ? "reference" : "run " + std::to_string(slot);
    // Reference values are percentages of the model's norm, and the runs' values are percentages
    // of the reference.
    const char* percentUnit = slot == 0 ? "% of the model's norm" : "% of the reference";
    // A damaged file may hold any float here, NaN included: only a whole 1 ... 6 names one.
    const float variable = r.displayVariableCode;
    // NaN fails every comparison and 2.5 fails the floor test; either one leaves code at 0, which
    // is never used to index.
    const bool knownVariable = variable >= 1 && variable <= 6 && variable == std::floor(variable);
    const int code = knownVariable ? static_cast<int>(variable) : 0;

    csv.header({"record", "status", "status code", "display variable code", "display variable"});
    csv.text(recordName).text(statusText(r.runStatus)).number(r.runStatus);
    csv.number(r.displayVariableCode)
        .text(knownVariable ? kDisplayVariableNames[code - 1].caption : "");
    csv.endRow();
    csv.endSection();

    csv.header({"lung part", "column", "name", "unit", "value"});
    // One row per cell: kLungPartCount x kColumnCount rows in matrix order.
    for (int row = 0; row < kLungPartCount; ++row)
        for (int c = 0; c < kColumnCount; ++c) {
            csv.text(kLungPartNames[row]).number(c).text(kColumnNames[c]).text(percentUnit);
            csv.number(r.parameterMatrix[row][c]);
            csv.endRow();
        }
    csv.endSection();

    csv.header({"option", "name", "unit", "value"});
    // Options are numbered from 1. Those past kNamedOptions get an empty name.
    for (int k = 1; k <= kOptionCount; ++k) {
        csv.number(k).text(k <= kNamedOptions ? kOptionNames[k - 1] : "").text(percentUnit);
        csv.number(r.options[k - 1]);
        csv.endRow();
    }
    csv.endSection();

    csv.header({"index", "unit", "value"});
    for (const IndexColumn& ix : kIndices) {
        csv.text(ix.name).text(ix.unit).number(r.*ix.field);
        csv.endRow();
    }
    csv.endSection();

    // The loop's second column is named after the display variable it holds, or "value" when the
    // code is not known.
    csv.header(
        {"lung volume (l)", knownVariable ? kDisplayVariableNames[code - 1].loopColumn : "value"});
    for (int i = 0, n = flowVolumeSampleCount(r); i < n; ++i) {
        csv.number(r.volumeCurve[i]).number(r.flowCurve[i]);
        csv.endRow();
    }
    csv.endSection();

    // The last section has no trailing empty line.
    csv.header({"time (s)", "lung volume (l)"});
    for (int i = 0, n = volumeTimeSampleCount(r); i < n; ++i) {
        csv.number(r.vtTime[i]).number(r.vtVolume[i]);
        csv.endRow();
    }
    return csv.take();
}

} // namespace pulmora
