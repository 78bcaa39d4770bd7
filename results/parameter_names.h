#pragma once
// The names the program gives to the lung parts, the parameter columns, the options and the
// display variables, as the menus show them. The window's menus and the exports read them here,
// so a name is written once.

#include "core/parameter_set.h"

namespace pulmora {

// Lung parts in storage order (LungPart -2 ... 5, row lungPartRow(code)): the menu "Lobes".
constexpr const char* kLungPartNames[kLungPartCount] = {
    "Left lung",       "Right lung",       "Both lungs",        "Left upper lobe",
    "Left lower lobe", "Right upper lobe", "Right middle lobe", "Right lower lobe"};

constexpr const char* lungPartName(int lungPart) {
    return kLungPartNames[lungPartRow(lungPart)];
}

// The parameter columns 0 ... 7, with the label each carries beside its slider.
constexpr const char* kColumnNames[kColumnCount] = {"main airway resistance R",
                                                    "collapsible dead volume VDc",
                                                    "middle bronchi resistance",
                                                    "stiffness Stiff",
                                                    "peripheral bronchi resistance",
                                                    "closing volume CCC",
                                                    "lung size Size",
                                                    "compliance Cm"};

// Options 1 ... 6 at [0 ... 5]: the menu "Options"; options 7 ... 20 have no name.
constexpr int kNamedOptions = 6;
constexpr const char* kOptionNames[kNamedOptions] = {
    "expiration deepness",    "expiration rapidity",    "inspiration deepness",
    "end expiration airflow", "mediastinum compliance", "scoliosis (left%right)"};

// Display variables 1 ... 6 at [0 ... 5]: the caption in the menu "Variable" and the heading of
// the loop's second column, with its unit, in the exports.
struct DisplayVariableName {
    const char* caption;
    const char* loopColumn;
};
constexpr int kDisplayVariableCount = 6;
constexpr DisplayVariableName kDisplayVariableNames[kDisplayVariableCount] = {
    {"total airflow", "flow (l/s)"},
    {"airflow from lungs", "flow (l/s)"},
    {"airflow when limitation", "flow (l/s)"},
    {"intermediate bronchi resistance", "intermediate bronchi resistance (kPa s/l)"},
    {"peripheral bronchi resistance", "peripheral bronchi resistance (kPa s/l)"},
    {"intrathorax pressure", "intrathorax pressure (kPa)"},
};

} // namespace pulmora
