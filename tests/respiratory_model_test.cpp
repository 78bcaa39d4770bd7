/*
 * Checks the respiratory model through its public calls. SetParameterTargets turns a reference
 * record and a run record into model targets and muscle pressures. InitialiseModel settles a fresh
 * ModelState, and ModelStep moves current values toward their targets while checking validity
 * limits. The records start at 100 in every parameter cell and option, which the tests treat as
 * the norm, and each test changes only the cells it is about. The step tests call things in this
 * order: initialise, set targets, begin the transition, choose an integration class, then step.
 */
#include "core/respiratory_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/simulation_record.h"
#include "test_names.h"

using namespace pulmora;

namespace {

std::unique_ptr<SimulationRecord> normRecord() {
    auto r = std::make_unique<SimulationRecord>();
    // Zeroes every field first, so that whatever the loops below leave alone starts from a known
    // value; the loops then put 100 into every parameter cell and option.
    std::memset(r.get(), 0, sizeof(SimulationRecord));
    for (auto& row : r->parameterMatrix)
        for (int c = 0; c < kColumnCount; ++c) row[c] = 100.0f;
    for (float& o : r->options) o = 100.0f;
    return r;
}

TEST(ModelTargets, AtTheNormEqualTheInitialValuesButTheCollapsibleVolumes) {
    ModelState m;
    InitialiseModel(m);
    const auto ref = normRecord(), run = normRecord();
    // With the run equal to the reference every ratio is 1, so the targets are the model's base
    // values. The nominal collapsible volumes are the exception: their target 0.016 is half the
    // 0.032 that InitialiseModel leaves as the current value.
    const MusclePressures mp = SetParameterTargets(m, *ref, *run);
    EXPECT_DOUBLE_EQ(mp.Pexp, 3.54);
    EXPECT_DOUBLE_EQ(mp.Pinsp, -2.5);
    EXPECT_DOUBLE_EQ(mp.rate, 68.04);
    EXPECT_DOUBLE_EQ(mp.endFlow, 0.025);
    EXPECT_DOUBLE_EQ(m.VnomL.target, 0.016);
    EXPECT_DOUBLE_EQ(m.VnomR.target, 0.016);
    EXPECT_DOUBLE_EQ(m.VnomL.current, 0.032) << "initialisation leaves the nominal volume";
    for (int i = 0; i < kLobeCount; ++i) {
        EXPECT_DOUBLE_EQ(m.Vmax.target[i], m.Vmax.current[i]);
        EXPECT_DOUBLE_EQ(m.K.target[i], 500.0);
        EXPECT_DOUBLE_EQ(m.Rm.target[i], 0.0567 / kLobeShare[i]);
    }
    EXPECT_DOUBLE_EQ(m.Rt2.target, m.Rt2.current);
    EXPECT_DOUBLE_EQ(m.VminCw.target, 1.5 * m.Z);
    EXPECT_NEAR(m.Z, 1.0, 1e-15);
}

struct TargetCase {
    const char* name;
    int row; // LungPart + 2
    int column;
    float run; // the run's percentage
    float reference;
    double ModelState::*scalarTarget; // or null: check a lobe target
    double expected;
};

TEST(ModelTargets, MultiplyRunAndReferenceDownTheLungHierarchy) {
    ModelState m;
    auto ref = normRecord(), run = normRecord();
    // Run 200 against reference 100 doubles the trachea resistance, from 0.0454575 to 0.090915.
    // The left-lung change is made on the reference side, so it acts through the reference instead
    // of the run.
    run->parameterMatrix[lungPartRow(kBothLungs)][0] = 200; // trachea x2
    ref->parameterMatrix[lungPartRow(kLeftLung)][0] = 200;  // left main bronchus R x4
    run->parameterMatrix[lungPartRow(kRightLung)][4] = 50;  // right peripheral R
    run->parameterMatrix[lungPartRow(kRightMiddleLobe)][4] = 50;
    run->parameterMatrix[lungPartRow(kLeftUpperLobe)][6] = 150; // left upper lobe size
    run->options[0] = 200;                                      // expiration deepness
    ref->options[3] = 50;                                       // end expiration airflow
    const MusclePressures mp = SetParameterTargets(m, *ref, *run);
    EXPECT_DOUBLE_EQ(m.Rt2.target, 0.0454575 * 2);
    EXPECT_DOUBLE_EQ(m.RL.target, 0.00057 * 4);
    EXPECT_DOUBLE_EQ(m.RR.target, 0.00057);
    // Right lung 50 and right middle lobe 50 multiply to 0.25 for that lobe, and the expected
    // stiffness 500 / 0.25² = 8000 shows the factor is applied squared. The right upper lobe only
    // gets the lung's 0.5, which gives 500 / 0.25 = 2000.
    EXPECT_DOUBLE_EQ(m.K.target[kRightMiddleLobe - 1], 500 / (0.25 * 0.25));
    EXPECT_DOUBLE_EQ(m.K.target[kRightUpperLobe - 1], 500 / (0.5 * 0.5));
    EXPECT_DOUBLE_EQ(m.K.target[kLeftUpperLobe - 1], 500.0);
    // The left upper lobe's size of 150 appears as the factor 1.5 on lobe 0's maximal volume: 6.2
    // × 0.2 × 1.5 = 1.86.
    EXPECT_DOUBLE_EQ(m.Vmax.target[0], 6.2 * 0.2 * 1.5);
    EXPECT_DOUBLE_EQ(m.Z, 1.0 + 0.2 * 0.5);
    // An expiration deepness of 200 doubles the expiratory muscle pressure, from 3.54 to 7.08.
    EXPECT_DOUBLE_EQ(mp.Pexp, 3.54 * 2);
    EXPECT_DOUBLE_EQ(mp.endFlow, 0.025 * 0.5);
}

// After the first run's setup the nominal collapsible volume ramps from 0.032 to 0.016 within
// the first millisecond and stays there: the ramp is not repeated in later steps.
TEST(ModelStep, RampsTheNominalVolumeOnceWithinTheFirstMillisecond) {
    ModelState m;
    InitialiseModel(m);
    const auto ref = normRecord(), run = normRecord();
    SetParameterTargets(m, *ref, *run);
    BeginTransition(m);
    m.integrationClass = 7;
    ModelStep(m);
    // A failed step stops early, so the volume checks below only mean something once the step is
    // known to have run through.
    ASSERT_FALSE(m.failed);
    EXPECT_DOUBLE_EQ(m.VnomL.current, 0.016);
    EXPECT_FALSE(m.airwayTransition);
    EXPECT_TRUE(m.mainTransition) << "the main flag holds for 100 more steps";
    for (int step = 0; step < 50; ++step) {
        ModelStep(m);
        ASSERT_EQ(m.VnomL.current, 0.016) << step;
    }
    // That makes 1 + 50 + 60 = 111 steps in all, more than the 100 further steps the main
    // transition is held for, so the flag must have cleared by now.
    for (int step = 0; step < 60; ++step) ModelStep(m);
    EXPECT_FALSE(m.mainTransition);
}

TEST(ModelStep, MusclePressureReachesItsTargetLinearlyWithinTheMillisecond) {
    ModelState m;
    InitialiseModel(m);
    m.integrationClass = 2; // 4 sub-steps
    const double start = m.Pmus.current;
    m.Pmus.target = start - 0.4;
    // A failing limit would stop the step early; the pressure's end value shows it ran through.
    ModelStep(m);
    ASSERT_FALSE(m.failed);
    // Exact equality: the sub-steps of a linear ramp must end on the target itself, not merely
    // near it.
    EXPECT_DOUBLE_EQ(m.Pmus.current, start - 0.4);
}

TEST(ModelStep, ShrinkingLobeKeepsItsMaximalVolumeAboveItsVolume) {
    ModelState m;
    InitialiseModel(m);
    auto ref = normRecord(), run = normRecord();
    // Column 6 on the both-lungs row halves every lobe's size, so each maximal-volume target falls
    // below the lobe's current volume.
    run->parameterMatrix[lungPartRow(kBothLungs)][6] = 50; // every lobe half the size
    SetParameterTargets(m, *ref, *run);
    BeginTransition(m);
    m.integrationClass = 7;
    ModelStep(m);
    ASSERT_FALSE(m.failed);
    for (int i = 0; i < kLobeCount; ++i) {
        ASSERT_GT(m.V[i] + 0.01, m.Vmax.target[i]) << "the lobes are above their new size";
        // The current maximal volume does not jump down to the smaller target. It is held 0.01
        // above the lobe's volume, and the lobe transition stays open.
        EXPECT_DOUBLE_EQ(m.Vmax.current[i], m.V[i] + 0.01) << i;
    }
    EXPECT_TRUE(m.lobeTransition);
}

struct LimitCase {
    const char* name;
    void (*spoil)(ModelState&);
};

class ValidityLimit : public testing::TestWithParam<LimitCase> {};

// Each case puts one state value out of its valid range before a step that should lower Pmus by
// 0.1. The step must fail, leave the transition counter as it was, and stop Pmus short of its
// target.
TEST_P(ValidityLimit, FailsTheStepAndStopsIt) {
    ModelState m;
    InitialiseModel(m);
    m.integrationClass = 3;
    const double counter = m.transitionCounter;
    const double pmus = m.Pmus.current;
    m.Pmus.target = pmus - 0.1;
    GetParam().spoil(m);
    ModelStep(m);
    EXPECT_TRUE(m.failed);
    EXPECT_EQ(m.transitionCounter, counter) << "a failed step does not reach its end";
    EXPECT_NE(m.Pmus.current, pmus - 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ValidityLimit,
    testing::Values(
        LimitCase{"excess_gas_above_2", [](ModelState& m) { m.X[2] = 2.5; }},
        LimitCase{"lobe_volume_below_recoil_range", [](ModelState& m) { m.V[0] = 0.15; }},
        LimitCase{"lobe_overstretched", [](ModelState& m) { m.V[4] = 1.4; }},
        LimitCase{"mouth_flow_above_40", [](ModelState& m) { m.Q0 = 1000; }},
        LimitCase{"left_bronchus_flow_above_40", [](ModelState& m) { m.QL = -45; }},
        LimitCase{"total_volume_above_20", [](ModelState& m) { m.Vtot = 25; }},
        LimitCase{"nan_volume", [](ModelState& m) { m.V[3] = std::nan(""); }},
        LimitCase{"nan_right_flow", [](ModelState& m) { m.QR = std::nan(""); }},
        LimitCase{"infinite_compliance", [](ModelState& m) { m.C.current[1] = INFINITY; }}),
    pulmora::testing_support::caseName);

// A pleural offset set before InitialiseModel must keep its value through it. The settling must
// end just after 2.5 s of model time, with Pmus at the inspiratory -2.5 and the integration class
// at 4.
TEST(InitialiseModel, SettlesInflatedAndHeldByTheInspiratoryPressure) {
    ModelState m;
    m.Poff.current[2] = -0.1;
    InitialiseModel(m);
    EXPECT_FALSE(m.failed);
    EXPECT_GT(m.t, 2.5);
    EXPECT_LT(m.t, 2.5021);
    EXPECT_NEAR(m.Pmus.current, -2.5, 1e-6);
    EXPECT_GT(m.Vtot, 3.13) << "the inspiratory pressure inflated the patient";
    EXPECT_EQ(m.Poff.current[2], -0.1) << "the pleural offsets keep their values";
    EXPECT_EQ(m.integrationClass, 4);
}

} // namespace
