/*
 * Checks referenceValue, which gives the predicted value for a measure and a patient profile, with
 * lower and upper limits of normal, or marks the value unavailable and gives a reason. A table of
 * figures computed apart from this code is compared within 0.001 across patients, measures and the
 * ends of the age ranges. Further tests check a few four-decimal figures, the zScore and
 * percentPredicted helpers fed with the returned lms values, and the age ranges with their
 * messages.
 */
#include "results/reference_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "results/patient.h"

using namespace pulmora;

namespace {

// One row of kGrid: a patient, a measure, whether a reference exists at that age, and the three
// expected figures.
struct Expected {
    Sex sex;
    // Fractional ages such as 12.37 fall between two rows of the tables.
    double age;
    double height;
    Measure measure;
    // False where the age is outside the measure's range. In this grid that holds for FRC, TLC,
    // ERV and VC below 5 or above 80 years, as at 3, 4.9, 80.1 and 95.
    bool available;
    // Predicted value, lower limit and upper limit; rows marked unavailable carry zeros that are
    // never compared.
    double predicted, lln, uln;
};

// Computed independently of the code under test by tests/reference_values_expected.py (Python's
// standard library only, reading the CSV files with its own linear interpolation between the
// rows), printed with six decimals. Its first four patients agree with the values the README of
// the reference equations publishes (e.g. female 46 y 165 cm: FEV1 2.8297 [2.1120, 3.5100]). The
// grid holds those patients, the ends of both age ranges (3 and 95 for spirometry, 5 and 80 for
// the volumes, and just outside them) and ages between two rows of the spline tables (46.1, 30.6,
// 12.37, 65.9, 4.9, 80.1).
const Expected kGrid[] = {
    {Sex::Female, 46, 165, Measure::Fev1, true, 2.829713, 2.111991, 3.510009},
    {Sex::Female, 46, 165, Measure::Fvc, true, 3.453773, 2.600935, 4.328627},
    {Sex::Female, 46, 165, Measure::Fev1Fvc, true, 0.815852, 0.704376, 0.904576},
    {Sex::Female, 46, 165, Measure::Frc, true, 2.753963, 1.949545, 3.769827},
    {Sex::Female, 46, 165, Measure::Tlc, true, 5.397061, 4.421497, 6.477610},
    {Sex::Female, 46, 165, Measure::Erv, true, 1.169003, 0.512299, 2.069604},
    {Sex::Female, 46, 165, Measure::Vc, true, 3.938439, 3.129118, 4.741443},
    {Sex::Male, 30.5, 182, Measure::Fev1, true, 4.464322, 3.468947, 5.411235},
    {Sex::Male, 30.5, 182, Measure::Fvc, true, 5.413218, 4.213222, 6.631005},
    {Sex::Male, 30.5, 182, Measure::Fev1Fvc, true, 0.828792, 0.724792, 0.914459},
    {Sex::Male, 30.5, 182, Measure::Frc, true, 3.516477, 2.393325, 4.940597},
    {Sex::Male, 30.5, 182, Measure::Tlc, true, 7.513609, 6.035607, 9.011260},
    {Sex::Male, 30.5, 182, Measure::Erv, true, 1.880047, 0.922721, 3.129974},
    {Sex::Male, 30.5, 182, Measure::Vc, true, 5.898191, 4.736932, 7.092281},
    {Sex::Female, 8.25, 128, Measure::Fev1, true, 1.509588, 1.184214, 1.820484},
    {Sex::Female, 8.25, 128, Measure::Fvc, true, 1.683565, 1.322063, 2.053137},
    {Sex::Female, 8.25, 128, Measure::Fev1Fvc, true, 0.901935, 0.793820, 0.977252},
    {Sex::Female, 8.25, 128, Measure::Frc, true, 1.122869, 0.777088, 1.565910},
    {Sex::Female, 8.25, 128, Measure::Tlc, true, 2.264033, 1.777584, 2.814061},
    {Sex::Female, 8.25, 128, Measure::Erv, true, 0.541742, 0.348914, 0.773542},
    {Sex::Female, 8.25, 128, Measure::Vc, true, 1.938638, 1.582495, 2.292298},
    {Sex::Male, 70, 170, Measure::Fev1, true, 2.744009, 2.005877, 3.439013},
    {Sex::Male, 70, 170, Measure::Fvc, true, 3.589025, 2.671033, 4.522798},
    {Sex::Male, 70, 170, Measure::Fev1Fvc, true, 0.774111, 0.640949, 0.880924},
    {Sex::Male, 70, 170, Measure::Frc, true, 3.401041, 2.364705, 4.698924},
    {Sex::Male, 70, 170, Measure::Tlc, true, 6.444301, 5.102556, 7.804955},
    {Sex::Male, 70, 170, Measure::Erv, true, 1.068456, 0.341969, 2.139052},
    {Sex::Male, 70, 170, Measure::Vc, true, 4.145871, 3.299349, 5.017250},
    {Sex::Female, 3, 100, Measure::Fev1, true, 0.812569, 0.608463, 1.006133},
    {Sex::Female, 3, 100, Measure::Fvc, true, 0.853029, 0.647813, 1.063401},
    {Sex::Female, 3, 100, Measure::Fev1Fvc, true, 0.960103, 0.851445, 1.031144},
    {Sex::Female, 3, 100, Measure::Frc, false, 0, 0, 0},
    {Sex::Female, 3, 100, Measure::Tlc, false, 0, 0, 0},
    {Sex::Female, 3, 100, Measure::Erv, false, 0, 0, 0},
    {Sex::Female, 3, 100, Measure::Vc, false, 0, 0, 0},
    {Sex::Male, 95, 160, Measure::Fev1, true, 1.902710, 1.345066, 2.424940},
    {Sex::Male, 95, 160, Measure::Fvc, true, 2.616812, 1.903313, 3.343421},
    {Sex::Male, 95, 160, Measure::Fev1Fvc, true, 0.758750, 0.594688, 0.885948},
    {Sex::Male, 95, 160, Measure::Frc, false, 0, 0, 0},
    {Sex::Male, 95, 160, Measure::Tlc, false, 0, 0, 0},
    {Sex::Male, 95, 160, Measure::Erv, false, 0, 0, 0},
    {Sex::Male, 95, 160, Measure::Vc, false, 0, 0, 0},
    {Sex::Male, 5, 110, Measure::Fev1, true, 1.078143, 0.837665, 1.306908},
    {Sex::Male, 5, 110, Measure::Fvc, true, 1.178771, 0.919607, 1.441745},
    {Sex::Male, 5, 110, Measure::Fev1Fvc, true, 0.922406, 0.807894, 1.011298},
    {Sex::Male, 5, 110, Measure::Frc, true, 0.806016, 0.562371, 1.110532},
    {Sex::Male, 5, 110, Measure::Tlc, true, 1.548660, 1.196803, 1.905942},
    {Sex::Male, 5, 110, Measure::Erv, true, 0.303205, 0.176974, 0.458965},
    {Sex::Male, 5, 110, Measure::Vc, true, 1.355825, 1.095090, 1.623755},
    {Sex::Female, 80, 158, Measure::Fev1, true, 1.816868, 1.231679, 2.363536},
    {Sex::Female, 80, 158, Measure::Fvc, true, 2.371292, 1.636682, 3.129987},
    {Sex::Female, 80, 158, Measure::Fev1Fvc, true, 0.782488, 0.645581, 0.893659},
    {Sex::Female, 80, 158, Measure::Frc, true, 2.650783, 1.890388, 3.606513},
    {Sex::Female, 80, 158, Measure::Tlc, true, 4.561817, 3.535357, 5.729696},
    {Sex::Female, 80, 158, Measure::Erv, true, 0.586253, 0.118058, 1.374124},
    {Sex::Female, 80, 158, Measure::Vc, true, 2.434700, 1.881220, 2.983395},
    {Sex::Female, 4.9, 105, Measure::Fev1, true, 0.926350, 0.713758, 1.128885},
    {Sex::Female, 4.9, 105, Measure::Fvc, true, 0.986936, 0.765321, 1.213732},
    {Sex::Female, 4.9, 105, Measure::Fev1Fvc, true, 0.942980, 0.832611, 1.017139},
    {Sex::Female, 4.9, 105, Measure::Frc, false, 0, 0, 0},
    {Sex::Female, 4.9, 105, Measure::Tlc, false, 0, 0, 0},
    {Sex::Female, 4.9, 105, Measure::Erv, false, 0, 0, 0},
    {Sex::Female, 4.9, 105, Measure::Vc, false, 0, 0, 0},
    {Sex::Male, 80.1, 175, Measure::Fev1, true, 2.680661, 1.931858, 3.384081},
    {Sex::Male, 80.1, 175, Measure::Fvc, true, 3.636707, 2.679969, 4.610379},
    {Sex::Male, 80.1, 175, Measure::Fev1Fvc, true, 0.757918, 0.613860, 0.871829},
    {Sex::Male, 80.1, 175, Measure::Frc, false, 0, 0, 0},
    {Sex::Male, 80.1, 175, Measure::Tlc, false, 0, 0, 0},
    {Sex::Male, 80.1, 175, Measure::Erv, false, 0, 0, 0},
    {Sex::Male, 80.1, 175, Measure::Vc, false, 0, 0, 0},
    {Sex::Male, 46.1, 178.5, Measure::Fev1, true, 3.868203, 2.935306, 4.752080},
    {Sex::Male, 46.1, 178.5, Measure::Fvc, true, 4.814144, 3.679871, 5.966325},
    {Sex::Male, 46.1, 178.5, Measure::Fev1Fvc, true, 0.800220, 0.692724, 0.889021},
    {Sex::Male, 46.1, 178.5, Measure::Frc, true, 3.433507, 2.346153, 4.809073},
    {Sex::Male, 46.1, 178.5, Measure::Tlc, true, 7.264586, 5.877303, 8.669760},
    {Sex::Male, 46.1, 178.5, Measure::Erv, true, 1.527955, 0.652342, 2.720426},
    {Sex::Male, 46.1, 178.5, Measure::Vc, true, 5.516321, 4.414513, 6.649749},
    {Sex::Female, 30.6, 160, Measure::Fev1, true, 2.905617, 2.231606, 3.547410},
    {Sex::Female, 30.6, 160, Measure::Fvc, true, 3.395996, 2.621564, 4.188831},
    {Sex::Female, 30.6, 160, Measure::Fev1Fvc, true, 0.858703, 0.749679, 0.943179},
    {Sex::Female, 30.6, 160, Measure::Frc, true, 2.469655, 1.741350, 3.391745},
    {Sex::Female, 30.6, 160, Measure::Tlc, true, 4.982929, 4.059897, 6.008040},
    {Sex::Female, 30.6, 160, Measure::Erv, true, 1.239233, 0.657981, 1.987917},
    {Sex::Female, 30.6, 160, Measure::Vc, true, 3.845430, 3.090539, 4.594693},
    {Sex::Male, 12.37, 150, Measure::Fev1, true, 2.409547, 1.897392, 2.897899},
    {Sex::Male, 12.37, 150, Measure::Fvc, true, 2.794591, 2.200779, 3.396831},
    {Sex::Male, 12.37, 150, Measure::Fev1Fvc, true, 0.868736, 0.757675, 0.957061},
    {Sex::Male, 12.37, 150, Measure::Frc, true, 1.858808, 1.297215, 2.560616},
    {Sex::Male, 12.37, 150, Measure::Tlc, true, 3.865665, 3.029726, 4.713854},
    {Sex::Male, 12.37, 150, Measure::Erv, true, 0.942803, 0.526392, 1.464353},
    {Sex::Male, 12.37, 150, Measure::Vc, true, 3.132659, 2.526116, 3.756056},
    {Sex::Female, 65.9, 155, Measure::Fev1, true, 1.997213, 1.409715, 2.549315},
    {Sex::Female, 65.9, 155, Measure::Fvc, true, 2.509362, 1.795990, 3.244087},
    {Sex::Female, 65.9, 155, Measure::Fev1Fvc, true, 0.799464, 0.672752, 0.901616},
    {Sex::Female, 65.9, 155, Measure::Frc, true, 2.429869, 1.728335, 3.313095},
    {Sex::Female, 65.9, 155, Measure::Tlc, true, 4.529597, 3.623247, 5.545234},
    {Sex::Female, 65.9, 155, Measure::Erv, true, 0.668272, 0.202420, 1.378694},
    {Sex::Female, 65.9, 155, Measure::Vc, true, 2.871205, 2.245271, 3.491953},
};

} // namespace

TEST(ReferenceValues, AgreeWithIndependentFiguresOverAGrid) {
    // Each row runs inside SCOPED_TRACE, so a failure names its patient and measure. For example,
    // female 3 y 100 cm has FEV1, FVC and FEV1/FVC but none of the four volume measures, while
    // male 5 y 110 cm has all seven.
    for (const Expected& e : kGrid) {
        const PatientProfile p{e.sex, e.age, e.height};
        SCOPED_TRACE(describePatient(p) + ", " + measureName(e.measure));
        const ReferenceValue r = referenceValue(e.measure, p);
        // Availability is asserted first, and r.reason is streamed in, so a mismatch stops the
        // test and shows why the code decided as it did, without comparing meaningless numbers.
        ASSERT_EQ(r.available, e.available) << r.reason;
        if (!e.available) {
            // Only the words "for ages" are required, which the message for an age-limited measure
            // contains; AgeRanges checks one message in full.
            EXPECT_NE(r.reason.find("for ages"), std::string::npos) << r.reason;
            continue;
        }
        // The tolerance is absolute and the same for every measure, so for the FEV1/FVC ratio it
        // allows 0.1 percentage points.
        EXPECT_NEAR(r.predicted, e.predicted, 0.001);
        EXPECT_NEAR(r.lln, e.lln, 0.001);
        EXPECT_NEAR(r.uln, e.uln, 0.001);
    }
}

TEST(ReferenceValues, ThePublishedTableOfTheReadme) {
    // Four decimals, as the README prints them: female, 46 y, 165 cm.
    const PatientProfile p;
    // The default PatientProfile is that patient, so these lines meet kGrid's first rows to four
    // decimals: 2.829713 lies within 0.0001 of 2.8297. Predicted, lln and uln are each used twice
    // across the six measures.
    EXPECT_NEAR(referenceValue(Measure::Fev1, p).predicted, 2.8297, 0.0001);
    EXPECT_NEAR(referenceValue(Measure::Fvc, p).lln, 2.6009, 0.0001);
    EXPECT_NEAR(referenceValue(Measure::Fev1Fvc, p).uln, 0.9046, 0.0001);
    EXPECT_NEAR(referenceValue(Measure::Tlc, p).predicted, 5.3971, 0.0001);
    EXPECT_NEAR(referenceValue(Measure::Erv, p).lln, 0.5123, 0.0001);
    EXPECT_NEAR(referenceValue(Measure::Vc, p).uln, 4.7414, 0.0001);
}

TEST(ReferenceValues, ZScoreAndPercentPredicted) {
    const ReferenceValue r = referenceValue(Measure::Fev1, PatientProfile{});
    // Python, as above: ((3.0 / M)^L - 1) / (L S) = 0.4045667.
    EXPECT_NEAR(zScore(r.lms, 3.0), 0.4045667, 1e-6);
    // The limits score exactly −kLimitZ and +kLimitZ, so lln and uln are the values at that
    // z-score on either side of the predicted value, which scores 0.
    EXPECT_NEAR(zScore(r.lms, r.lln), -kLimitZ, 1e-9);
    EXPECT_NEAR(zScore(r.lms, r.uln), kLimitZ, 1e-9);
    EXPECT_NEAR(zScore(r.lms, r.predicted), 0, 1e-12);
    // Half the predicted value gives 50 percent predicted.
    EXPECT_NEAR(percentPredicted(r.lms, r.predicted / 2), 50, 1e-9);
    // Zero and negative measurements give NaN rather than a number.
    EXPECT_TRUE(std::isnan(zScore(r.lms, 0)));
    EXPECT_TRUE(std::isnan(zScore(r.lms, -1)));
}

TEST(ReferenceValues, AgeRanges) {
    // The limits depend on measure and sex: 3 to 95 years for spirometry, 5 to 80 for the volumes.
    EXPECT_EQ(firstAge(Measure::Fev1, Sex::Male), 3);
    EXPECT_EQ(lastAge(Measure::Fev1Fvc, Sex::Female), 95);
    EXPECT_EQ(firstAge(Measure::Tlc, Sex::Female), 5);
    EXPECT_EQ(lastAge(Measure::Vc, Sex::Male), 80);
    // An age past a volume's range gives unavailable with a reason naming the measure and its
    // range. An age outside the patient limits, such as 2, gives the same wording as
    // patientProblem.
    const ReferenceValue r = referenceValue(Measure::Frc, PatientProfile{Sex::Male, 85, 170});
    EXPECT_FALSE(r.available);
    EXPECT_EQ(r.reason, "GLI 2021 gives FRC for ages 5 ... 80 years only");
    const ReferenceValue bad = referenceValue(Measure::Fev1, PatientProfile{Sex::Male, 2, 170});
    EXPECT_FALSE(bad.available);
    EXPECT_EQ(bad.reason, "age 2 years is outside 3 ... 95 years");
}
