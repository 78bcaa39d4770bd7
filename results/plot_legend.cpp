#include "results/plot_legend.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "results/parameter_names.h"

namespace pulmora {

namespace {

// Display variables 1 ... 3 are airflows in l/s.
constexpr int kAirflowVariables = 3;

// Options the user can change in the menu "Options"; the others have no name to show.
constexpr int kLegendOptions = 4;

std::string percent(float value) {
    // Whole percent, half to even; a float may hold far more than any integer type.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %%", std::nearbyint(double{value}));
    return text;
}

bool differs(float value) {
    return std::isfinite(value) && std::nearbyint(double{value}) != 100.0;
}

} // namespace

std::string runDifferences(const SimulationRecord& run, int items) {
    std::vector<std::string> found;
    // Both lungs first, then the lungs and the lobes in storage order.
    std::vector<int> parts = {kBothLungs};
    for (int part = kLeftLung; part <= kLobeCount; ++part)
        if (part != kBothLungs) parts.push_back(part);
    for (int part : parts)
        for (int column = 0; column < kColumnCount; ++column) {
            const float value = run.parameterMatrix[lungPartRow(part)][column];
            if (!differs(value)) continue;
            std::string item = part == kBothLungs ? "" : std::string(lungPartName(part)) + " ";
            found.push_back(item + kColumnShortNames[column] + " " + percent(value));
        }
    for (int option = 0; option < kLegendOptions; ++option)
        if (differs(run.options[option]))
            found.push_back(std::string(kOptionNames[option]) + " " + percent(run.options[option]));
    if (found.empty()) return "as Ref.";
    std::string text;
    for (std::size_t i = 0; i < found.size() && static_cast<int>(i) < items; ++i)
        text += (i ? ", " : "") + found[i];
    if (static_cast<int>(found.size()) > items) text += " …";
    return text;
}

std::string legendEntry(int row, const SimulationRecord& run) {
    return std::to_string(row) + ": " + runDifferences(run);
}

std::string plotSubject(int lungPart, int displayVariable) {
    const bool defaultSite = lungPart == kBothLungs;
    const bool defaultVariable = displayVariable == 1;
    if (defaultSite && defaultVariable) return "";
    if (displayVariable < 1 || displayVariable > kDisplayVariableCount || !isLungPart(lungPart))
        return "";
    // An airflow is named as the menu names it; any other quantity with its unit, since the
    // flow axis's labels are not drawn for it.
    const DisplayVariableName& name = kDisplayVariableNames[displayVariable - 1];
    return std::string(lungPartName(lungPart)) + ", " +
           (displayVariable <= kAirflowVariables ? name.caption : name.loopColumn);
}

} // namespace pulmora
