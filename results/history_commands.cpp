#include "results/history_commands.h"

#include <cmath>
#include <memory>

#include "core/simulation_record.h"

namespace pulmora {

void AddRun(RunHistory& history, const SimulationRecord& previousNewest) {
    history.slot(4) = history.slot(3);
    history.slot(3) = history.slot(2);
    history.slot(2) = previousNewest;
    history.selectedRun = 1;
    if (history.runCount < kShownRuns) history.runCount += 1;
}

bool DeleteSelectedRun(RunHistory& history, int lungPart) {
    const int s = history.selectedRun;
    if (s < 1 || s >= kHistorySlots) return false;
    for (int i = s; i <= 3; ++i) history.slot(i) = history.slot(i + 1);
    for (int c = 0; c < kColumnCount; ++c)
        history.slot(4).parameterMatrix[lungPartRow(lungPart)][c] = 100.0f;
    if (history.runCount > 0) history.runCount -= 1;
    for (int i = history.runCount + 1; i <= 4; ++i) emptySlot(history.slot(i));
    history.selectedRun = history.runCount == 0 ? -1 : 1;
    return true;
}

namespace {

// One value of every record: an option or a matrix cell, by a pointer into the record.
template <class Access> void rebaseValue(RunHistory& history, int s, Access value, float& aside) {
    const float divisor = value(history.slot(s));
    aside = value(history.slot(0)) * divisor / 100.0f;
    for (int j = 1; j <= history.runCount; ++j) {
        if (j == s || divisor == 0.0f) continue;
        value(history.slot(j)) = 100.0f * value(history.slot(j)) / divisor;
    }
    // The run itself is 100 % of itself exactly: 100 x v / v in float can round one step off
    // (100.000008), which the next rebase would carry on. Non-finite values stay NaN as before.
    if (divisor != 0.0f)
        value(history.slot(s)) = std::isfinite(divisor) ? 100.0f : 100.0f * divisor / divisor;
}

} // namespace

namespace {

// Whether every stored percentage that `after` changed from `before` is one the record and the
// next commands can carry: finite and within kMaxStoredPercent.
bool changedValuesWithinBound(const RunHistory& before, const RunHistory& after) {
    const auto fits = [](float was, float now) {
        if (now == was || (std::isnan(now) && std::isnan(was))) return true;
        return std::isfinite(now) && std::fabs(now) <= kMaxStoredPercent;
    };
    for (int slot = 0; slot < kHistorySlots; ++slot) {
        const SimulationRecord& a = before.slot(slot);
        const SimulationRecord& b = after.slot(slot);
        for (int i = 0; i < kOptionCount; ++i)
            if (!fits(a.options[i], b.options[i])) return false;
        for (int row = 0; row < kLungPartCount; ++row)
            for (int c = 0; c < kColumnCount; ++c)
                if (!fits(a.parameterMatrix[row][c], b.parameterMatrix[row][c])) return false;
    }
    return true;
}

// Applies `command` to a copy and keeps the result only when it stays within the bound, so a
// refused command changes nothing.
template <class Command> bool applyWithinBound(RunHistory& history, Command command) {
    auto result = std::make_unique<RunHistory>(history);
    command(*result);
    if (!changedValuesWithinBound(history, *result)) return false;
    history = *result;
    return true;
}

void rebaseUnchecked(RunHistory& history, int s) {
    float options[kOptionCount];
    float cells[kLungPartCount][kColumnCount];
    for (int i = 0; i < kOptionCount; ++i)
        rebaseValue(
            history, s, [i](SimulationRecord& r) -> float& { return r.options[i]; }, options[i]);
    for (int row = 0; row < kLungPartCount; ++row)
        for (int c = 0; c < kColumnCount; ++c)
            rebaseValue(
                history, s,
                [row, c](SimulationRecord& r) -> float& { return r.parameterMatrix[row][c]; },
                cells[row][c]);
    SimulationRecord& reference = history.slot(0);
    reference = history.slot(s);
    for (int i = 0; i < kOptionCount; ++i) reference.options[i] = options[i];
    for (int row = 0; row < kLungPartCount; ++row)
        for (int c = 0; c < kColumnCount; ++c) reference.parameterMatrix[row][c] = cells[row][c];
}

void restoreUnchecked(RunHistory& history) {
    const SimulationRecord& reference = history.slot(0);
    for (int row = 0; row < kLungPartCount; ++row)
        for (int j = 1; j <= history.runCount; ++j)
            for (int c = 0; c < kColumnCount; ++c) {
                float& v = history.slot(j).parameterMatrix[row][c];
                v = v * reference.parameterMatrix[row][c] / 100.0f;
            }
    for (int j = 1; j <= history.runCount; ++j)
        for (int i = 0; i < 16; ++i) {
            float& v = history.slot(j).options[i];
            v = v * reference.options[i] / 100.0f;
        }
}

} // namespace

bool RebaseRunsOn(RunHistory& history, int s) {
    if (s < 1 || s > history.runCount) return true;
    return applyWithinBound(history, [s](RunHistory& h) { rebaseUnchecked(h, s); });
}

bool RestoreAbsoluteRunValues(RunHistory& history) {
    return applyWithinBound(history, [](RunHistory& h) { restoreUnchecked(h); });
}

} // namespace pulmora
