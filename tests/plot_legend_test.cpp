// The flow-volume plot's legend and subject texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "results/plot_legend.h"
#include "test_names.h"

using namespace pulmora;

namespace {

// A matrix cell to change in a run; lungPart goes through lungPartRow to find its row.
struct Cell {
    int lungPart, column;
    float value;
};

struct DifferenceCase {
    const char* name;
    std::vector<Cell> cells;
    std::vector<std::pair<int, float>> options; // option index 0 ... 19, value
    const char* expected;
};

class RunDifferences : public testing::TestWithParam<DifferenceCase> {};

TEST_P(RunDifferences, NameWhatWasChangedFromTheReference) {
    auto run = std::make_unique<SimulationRecord>();
    // Every parameter and every option starts at 100, so only the listed cells and options differ
    // and an empty list reads as the reference.
    for (auto& row : run->parameterMatrix)
        for (float& v : row) v = 100;
    for (float& v : run->options) v = 100;
    for (const Cell& c : GetParam().cells)
        run->parameterMatrix[lungPartRow(c.lungPart)][c.column] = c.value;
    for (const auto& [option, value] : GetParam().options) run->options[option] = value;
    EXPECT_EQ(runDifferences(*run), GetParam().expected);
    // legendEntry puts the run number and a colon in front of the same text.
    EXPECT_EQ(legendEntry(2, *run), std::string("2: ") + GetParam().expected);
}

// Values are printed as whole percent, with halves going to even (250.5 gives 250), and a value
// within rounding of 100 counts as unchanged. Option 10 has no name and is skipped. From three
// differences on, only the first two are listed, followed by an ellipsis, so option 0 at 400 is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunDifferences,
    testing::Values(
        DifferenceCase{"nothing", {}, {}, "as Ref."},
        DifferenceCase{"peripheral_resistance", {{kBothLungs, 4, 400}}, {}, "R(per) 400 %"},
        DifferenceCase{"a_lobe", {{kLeftUpperLobe, 6, 50}}, {}, "Left upper lobe Size 50 %"},
        DifferenceCase{"whole_percent_half_to_even", {{kBothLungs, 0, 250.5f}}, {}, "R 250 %"},
        DifferenceCase{"within_rounding_of_100", {{kBothLungs, 0, 100.4f}}, {}, "as Ref."},
        // From a damaged file: beyond every integer type, written out whole.
        DifferenceCase{"beyond_whole_number_types",
                       {{kBothLungs, 0, 1180591620717411303424.0f}},
                       {},
                       "R 1180591620717411303424 %"},
        DifferenceCase{"an_option", {}, {{1, 25}}, "expiration rapidity 25 %"},
        DifferenceCase{"unnamed_options_are_left_out", {}, {{10, 50}}, "as Ref."},
        DifferenceCase{"more_than_two",
                       {{kBothLungs, 2, 1600}, {kRightLung, 7, 50}},
                       {{0, 400}},
                       "R(mid) 1600 %, Right lung Cm 50 % …"}),
    pulmora::testing_support::caseName);

struct SubjectCase {
    const char* name;
    int lungPart, variable;
    const char* expected;
};

class PlotSubject : public testing::TestWithParam<SubjectCase> {};

TEST_P(PlotSubject, NamesAnythingButTheMouthAirflowOfBothLungs) {
    // An empty subject marks the default view, variable 1 for both lungs. A variable outside the
    // known set, such as 9, also gives an empty string, and resistances and pressures carry their
    // unit.
    EXPECT_EQ(plotSubject(GetParam().lungPart, GetParam().variable), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Subjects, PlotSubject,
    testing::Values(SubjectCase{"default", kBothLungs, 1, ""},
                    SubjectCase{"a_lobe", kLeftLowerLobe, 2, "Left lower lobe, airflow from lungs"},
                    SubjectCase{"another_variable", kBothLungs, 3,
                                "Both lungs, airflow when limitation"},
                    SubjectCase{"a_resistance_with_its_unit", kRightLung, 4,
                                "Right lung, intermediate bronchi resistance (kPa s/l)"},
                    SubjectCase{"a_pressure_with_its_unit", kBothLungs, 6,
                                "Both lungs, intrathorax pressure (kPa)"},
                    SubjectCase{"no_such_variable", kBothLungs, 9, ""}),
    pulmora::testing_support::caseName);

} // namespace
