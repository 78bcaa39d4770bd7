#pragma once
// The bookkeeping of the run history: adding, deleting and promoting runs, and the rescaling
// that keeps the runs' percentages meaningful when the reference changes.

namespace pulmora {

struct RunHistory;
struct SimulationRecord;

// After a run: the older runs move down (what was in slot 4 is lost), the run that was newest
// before (its saved copy) takes slot 2, the new run stays in slot 1 and is selected.
void AddRun(RunHistory& history, const SimulationRecord& previousNewest);

// Deletes the selected run: the records below it move up, slot 4 keeps its content but the
// stored row of `lungPart` there becomes 100 %, the count drops by one and the slots beyond
// it are emptied. The selection becomes 1, or -1 when no run is left. Nothing happens without
// a selection. Returns whether a run was deleted.
bool DeleteSelectedRun(RunHistory& history, int lungPart);

// The largest stored percentage the rescaling commands produce. The commands multiply two
// stored percentages (the reference's by a run's), so a bound far below the square root of the
// single-precision range keeps every result finite and every saved file one that opens again.
// The sliders reach 1600 %: "Use as reference" on a run at the top end multiplies the
// reference's value by 16, thirteen times in a row before the bound is reached.
constexpr float kMaxStoredPercent = 1e18f;

// What the window shows when a rescaling command is refused.
inline constexpr const char* kRebaseRefusedMessage =
    "This run cannot become the reference: a value of the reference would exceed 1e18 %. "
    "Nothing was changed.";
inline constexpr const char* kRestoreRefusedMessage =
    "The runs cannot be rescaled to the standard reference: a value would exceed 1e18 %. "
    "Nothing was changed.";

// Makes run s the reference: the new reference's percentages are the old reference's times
// run s's; every other shown run is divided by run s (x 100) and run s reads 100 throughout.
// A zero divisor leaves a value unchanged. Slot 0 becomes a whole copy of slot s with the new
// reference percentages. All arithmetic on the records' single-precision values. Returns false,
// with the history unchanged, when a value it would change would be infinite, NaN or beyond
// kMaxStoredPercent (a reference rebased again and again at the sliders' top end).
bool RebaseRunsOn(RunHistory& history, int s);

// Before the standard reference replaces slot 0: each shown run's cells (and options 1 ... 16)
// are multiplied back by the reference's, so that they stay absolute. Returns false, with the
// history unchanged, on the same condition as RebaseRunsOn.
bool RestoreAbsoluteRunValues(RunHistory& history);

} // namespace pulmora
