#pragma once
// The texts the flow-volume plot writes beside its curves: each run's entry in the legend (what
// was changed from the reference for it) and the plot's subject when it is not the airflow at
// the mouth.

#include <string>

#include "core/simulation_record.h"

namespace pulmora {

// The parameter columns 0 ... 7 as short as a legend writes them.
constexpr const char* kColumnShortNames[kColumnCount] = {"R",      "VDc",  "R(mid)", "Stiff",
                                                         "R(per)", "CCC",  "Size",   "Cm"};

// What differs in `run` from the reference it was made against: its parameter cells and named
// options that are not 100 % of the reference, in whole percent, lung part by lung part, at
// most `items` of them ("R(per) 400 %, Left upper lobe Size 50 %", then " …" for more).
// "as Ref." when nothing differs.
std::string runDifferences(const SimulationRecord& run, int items = 2);

// A run's legend entry: its history row and what differs ("1: R(per) 400 %").
std::string legendEntry(int row, const SimulationRecord& run);

// What the loop shows when it is not the mouth airflow of both lungs ("Left lower lobe,
// airflow from lungs"); empty for the default.
std::string plotSubject(int lungPart, int displayVariable);

} // namespace pulmora
