/*
 * Holds the next manoeuvre's pathology matrix and options as percentages, and converts between
 * them and slider positions. Setters turn a position into a whole percentage (halves rounded to
 * even, floored at 10) and store it through cell() or option(), whose asserts check the lung-part
 * code and the 1-based option number. positionFromValue goes the other way and clamps to the
 * slider's range. copyIntoRecord narrows every value to float for a SimulationRecord, and the two
 * load functions widen the matrix and the options back separately.
 */
#include "core/parameter_set.h"

#include <cassert>
#include <cmath>

#include "core/rounding.h"
#include "core/simulation_record.h"

namespace pulmora {

namespace {

// The logarithmic sliders: the value doubles every 100 positions, and 100 % sits two doublings
// above position 0 (0 ... 400 is 25 ... 400 %).
constexpr double kPositionsPerDoubling = 100.0;
// Logarithmic positions: position 0 gives 2^-2 × 100 = 25 %, position 200 gives 100 %, and 400
// gives 400 %.
constexpr double kDoublingsBelowNorm = 2.0;
// The linear sliders: two positions per percent, or four above an offset of 25 %.
constexpr double kHalfPositionsPerPercent = 2.0;
constexpr double kQuarterPositionsPerPercent = 4.0;
// Quarter positions: position 100 gives 100/4 + 25 = 50 %, and 500 gives 150 %.
constexpr double kQuarterOffset = 25.0;

} // namespace

double& ParameterSet::cell(int lungPart, int column) {
    assert(isLungPart(lungPart) && "lung part code must be -2 ... 5");
    assert(column >= 0 && column < kColumnCount && "parameter column must be 0 ... 7");
    // The row is the code plus 2: kLeftLung (-2) is row 0, and kRightUpperLobe (3) is row 5.
    return matrix[lungPartRow(lungPart)][column];
}

double ParameterSet::cell(int lungPart, int column) const {
    // Reuses the non-const accessor so that the same asserts guard reads; the cast only reads the
    // cell.
    return const_cast<ParameterSet*>(this)->cell(lungPart, column);
}

double& ParameterSet::option(int k) {
    assert(k >= 1 && k <= kOptionCount && "options are numbered 1 ... 20");
    return options[k - 1];
}

double ParameterSet::option(int k) const {
    return const_cast<ParameterSet*>(this)->option(k);
}

void ParameterSet::resetToDefaults() {
    for (auto& row : matrix) row.fill(100.0);
    options.fill(100.0);
}

double valueFromPosition(SliderMapping mapping, int position) {
    const double p = position;
    double value = 0;
    switch (mapping) {
    case SliderMapping::Logarithmic:
        value =
            roundHalfEven(std::pow(2.0, p / kPositionsPerDoubling - kDoublingsBelowNorm) * 100.0);
        break;
    case SliderMapping::Half:
        value = roundHalfEven(p / kHalfPositionsPerPercent);
        break;
    case SliderMapping::Quarter:
        value = roundHalfEven(p / kQuarterPositionsPerPercent + kQuarterOffset);
        break;
    }
    // The floor applies after rounding: a Half position of 10 gives 5, which is stored as 10.
    return value < kMinimumSliderValue ? kMinimumSliderValue : value;
}

int positionFromValue(const ColumnSlider& slider, double value) {
    double position = 0;
    switch (slider.mapping) {
    case SliderMapping::Logarithmic:
        // A value of 0 gives log2 = -infinity, and the clamp turns it into minPosition.
        position = (std::log2(value / 100.0) + kDoublingsBelowNorm) * kPositionsPerDoubling;
        break;
    case SliderMapping::Half:
        position = value * kHalfPositionsPerPercent;
        break;
    case SliderMapping::Quarter:
        position = (value - kQuarterOffset) * kQuarterPositionsPerPercent;
        break;
    }
    // A stored value may be anything a file held (0, negative, NaN): the slider only clamps.
    return roundToIntClamped(position, slider.minPosition, slider.maxPosition);
}

double setCellFromPosition(ParameterSet& set, int lungPart, int column, int position) {
    assert(column >= 0 && column < kColumnCount && "parameter column must be 0 ... 7");
    const double value = valueFromPosition(kColumnSliders[column].mapping, position);
    set.cell(lungPart, column) = value;
    return value;
}

double setOptionFromPosition(ParameterSet& set, int k, int position) {
    const double value = valueFromPosition(kOptionSlider.mapping, position);
    set.option(k) = value;
    return value;
}

void copyIntoRecord(const ParameterSet& set, SimulationRecord& record) {
    for (int row = 0; row < kLungPartCount; ++row)
        for (int c = 0; c < kColumnCount; ++c)
            record.parameterMatrix[row][c] = static_cast<float>(set.matrix[row][c]);
    // Floats 8 … 15 of each record row stay as they were, since only kColumnCount columns are
    // written.
    for (int k = 0; k < kOptionCount; ++k) record.options[k] = static_cast<float>(set.options[k]);
}

void loadMatrixFromRecord(ParameterSet& set, const SimulationRecord& record) {
    for (int row = 0; row < kLungPartCount; ++row)
        for (int c = 0; c < kColumnCount; ++c) set.matrix[row][c] = record.parameterMatrix[row][c];
}

void loadOptionsFromRecord(ParameterSet& set, const SimulationRecord& record) {
    for (int k = 0; k < kOptionCount; ++k) set.options[k] = record.options[k];
}

} // namespace pulmora
