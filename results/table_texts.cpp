/*
 * Fills the cell texts of two grids. One is the indices table: name, unit, reference, observed
 * value and percentage for each index. The other is one history row: a lung part's parameter cells
 * and one option. All numbers go through formatFixed with the caller's decimal separator.
 * FillIndicesTable returns a comment number chosen from the status of the selected run, or of the
 * reference when no run is selected.
 */
#include "results/table_texts.h"

#include <cmath>

#include "core/simulation_record.h"
#include "results/number_format.h"

namespace pulmora {

namespace {

// Table rows are not consecutive: rows 9, 10 and 14 are never written here.
struct IndexRow {
    int row;                        // row of the table
    const char* name;               // shown in column 0
    const char* unit;               // shown in column 1
    float SimulationRecord::*field; // the index in the record
    // A volume index keeps its percentage even when the recorded display variable is not an
    // airflow.
    bool volumeIndex;               // independent of the DisplayVariable
};

constexpr IndexRow kIndexRows[] = {
    {1, "FEV1", "l", &SimulationRecord::fev1, true},
    {2, "FVCEX", "l", &SimulationRecord::fvc, true},
    {3, "FEV1%FVC", "%", &SimulationRecord::fev1PercentFvc, true},
    {4, "PEF", "l/s", &SimulationRecord::pef, false},
    {5, "MEF75", "l/s", &SimulationRecord::mef75, false},
    {6, "MEF50", "l/s", &SimulationRecord::mef50, false},
    {7, "MEF25", "l/s", &SimulationRecord::mef25, false},
    {8, "ERV", "l", &SimulationRecord::erv, true},
    {11, "FET", "s", &SimulationRecord::fet, false},
    {12, "FRC", "l", &SimulationRecord::frc, false},
    {13, "TLC", "l", &SimulationRecord::tlc, false},
    {15, "Variable", " ", &SimulationRecord::displayVariableCode, false},
};

// -1 gives 10, 0 gives 9, 1 gives 11, and any other status gives 0.
int commentFor(float status) {
    if (status == -1.0f) return 10;
    if (status == 0.0f) return 9;
    if (status == 1.0f) return 11;
    return 0;
}

} // namespace

// The status can come from a different slot than `slot`: selectedRun when it is 1 or more and
// below kHistorySlots, else slot 0.
int FillIndicesTable(IndicesTableTexts& t, const RunHistory& history, int slot, bool showObserved,
                     char sep) {
    auto& cells = t.cells;
    cells[0][1] = "Unit";
    cells[0][2] = "Ref.";
    cells[0][3] = "Obs.";
    cells[0][4] = "%";
    const SimulationRecord& observed = history.slot(slot);
    const SimulationRecord& reference = history.slot(0);
    // The status that decides the observed column is the selected run's, or the reference's.
    const int statusSlot =
        history.selectedRun >= 1 && history.selectedRun < kHistorySlots ? history.selectedRun : 0;
    const float status = history.slot(statusSlot).runStatus;
    const bool completed = status == 1.0f;
    // Below the first resistance code (any damaged value too) the indices read as airflows.
    const bool airflowVariable =
        observed.displayVariableCode < static_cast<int>(kDisplayIntermediateR);

    for (const IndexRow& ix : kIndexRows) {
        auto& row = cells[ix.row];
        const bool isVariable = ix.field == &SimulationRecord::displayVariableCode;
        const bool isFet = ix.field == &SimulationRecord::fet;
        const double o = observed.*ix.field;
        // The Variable row has no reference. r = 0 keeps its percentage off.
        const double r = isVariable ? 0.0 : double{reference.*ix.field};
        row[0] = ix.name;
        row[1] = ix.unit;
        // For FET and the Variable row column 2 is not touched, so it keeps whatever it held
        // before.
        if (!isFet && !isVariable) row[2] = formatFixed(r, 4, 2, sep);
        // Hiding the observed values clears both observed columns, not only column 3.
        if (!showObserved) {
            row[3].clear();
            row[4].clear();
            continue;
        }
        if (isVariable) {
            row[3] = formatFixed(o, 2, 0, sep);
            continue;
        }
        // A run that is not completed shows "dead" for status 0 and "error" for every other
        // status, -1 and unknown codes alike.
        row[3] = completed ? formatFixed(o, 4, 2, sep) : status == 0.0f ? "dead" : "error";
        // The percentage needs a positive reference: o = 3.2 l and r = 4 l give "80".
        const bool percentage = r > 0 && completed && !isFet && (airflowVariable || ix.volumeIndex);
        row[4] = percentage ? formatFixed(100 * o / r, 3, 0, sep) : " ";
    }
    return commentFor(status);
}

// Three blanks, then the value with width 5 and no decimals.
std::string historyCellText(double value, char sep) {
    return "   " + formatFixed(value, 5, 0, sep);
}

HistoryRowTexts FillHistoryRow(const SimulationRecord& record, int lungPart, int option, char sep) {
    HistoryRowTexts texts;
    const auto& m = record.parameterMatrix[lungPartRow(lungPart)];
    // Matrix column -> table column; the stiffness column is written by its slider only.
    constexpr int kTableColumn[kColumnCount] = {0, 1, 3, -1, 6, 7, 9, 10};
    for (int c = 0; c < kColumnCount; ++c) {
        if (kTableColumn[c] < 0) continue;
        texts.cells[kTableColumn[c]] = historyCellText(m[c], sep);
        texts.written[kTableColumn[c]] = true;
    }
    // Options are 1-based. An out-of-range option leaves `option` as HistoryRowTexts starts it.
    if (option >= 1 && option <= kOptionCount)
        texts.option = historyCellText(record.options[option - 1], sep);
    return texts;
}

} // namespace pulmora
