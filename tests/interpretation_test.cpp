/*
 * Checks how a run is read against a patient's reference values: `record` builds a completed
 * SimulationRecord with a four-sample volume loop and stored FEV1, FVC, FRC, TLC and ERV, and the
 * tests pass it to blowFvc, severityOf and interpretRecord with a PatientProfile. They check the
 * pattern, the severity, the sentence and single rows found with `row`. Only records with
 * runStatus 1 and a loop that falls after its maximum get values; the last test interprets a real
 * run taken from slot 1 of a started session's history.
 */
#include "results/interpretation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/simulation_record.h"
#include "results/session.h"
#include "started_session.h"

using namespace pulmora;

namespace {

using testing_support::startedSession;

// A synthetic completed record: a loop from `tlc` down to `tlc - fvc`, FEV1 and the volumes.
std::unique_ptr<SimulationRecord> record(double fev1, double fvc, double frc, double tlc,
                                         double erv) {
    // Zeroing the whole record leaves every field not set below at 0, including the volume samples
    // after index 3.
    auto r = std::make_unique<SimulationRecord>();
    std::memset(r.get(), 0, sizeof(SimulationRecord));
    // Status 1 marks a completed run; NoValuesForARunThatDidNotComplete sets it back to 0 to get
    // Pattern::NotAvailable.
    r->runStatus = 1;
    // The loop rises to `tlc`, then falls by half of `fvc` and by all of it; record(2.8, 3.4, 3.0,
    // 5.3, 1.1) gives 4.3, 5.3, 3.6, 1.9, then zeros, and blowFvc must still return 3.4, so the
    // zero tail is not taken as the smallest volume.
    r->volumeCurve[0] = static_cast<float>(tlc - 1);
    r->volumeCurve[1] = static_cast<float>(tlc);
    r->volumeCurve[2] = static_cast<float>(tlc - fvc / 2);
    r->volumeCurve[3] = static_cast<float>(tlc - fvc);
    r->fev1 = static_cast<float>(fev1);
    r->fvc = static_cast<float>(fvc);
    r->frc = static_cast<float>(frc);
    r->tlc = static_cast<float>(tlc);
    r->erv = static_cast<float>(erv);
    return r;
}

} // namespace

TEST(BlowFvc, FromTheLargestVolumeToTheSmallestAfterIt) {
    auto r = record(2.8, 3.4, 3.0, 5.3, 1.1);
    // 1.0 lies below the 1.9 reached after the maximum, yet FVC stays 3.4: only samples after the
    // largest volume count.
    r->volumeCurve[0] = 1.0f; // a smaller volume before the largest does not count
    EXPECT_NEAR(blowFvc(*r), 3.4, 1e-6);
    // An all-zero record has no loop at all, and its FVC is 0.
    SimulationRecord empty{};
    std::memset(&empty, 0, sizeof empty);
    EXPECT_EQ(blowFvc(empty), 0);
}

// The z-score bands as pinned here: None down to -1.64, Mild from -1.65 through -2.5, Moderate
// from -2.51 through -4.0, Severe at -4.1; values between these pairs are not checked.
TEST(Interpretation, Severity) {
    EXPECT_EQ(severityOf(-1.0), Severity::None);
    EXPECT_EQ(severityOf(-1.64), Severity::None);
    EXPECT_EQ(severityOf(-1.65), Severity::Mild);
    EXPECT_EQ(severityOf(-2.5), Severity::Mild);
    EXPECT_EQ(severityOf(-2.51), Severity::Moderate);
    EXPECT_EQ(severityOf(-4.0), Severity::Moderate);
    EXPECT_EQ(severityOf(-4.1), Severity::Severe);
}

TEST(Interpretation, PatternsOfTheDefaultPatient) {
    // Default patient: FEV1 LLN 2.112, FVC LLN 2.601, FEV1/FVC LLN 0.704, TLC LLN 4.421.
    const PatientProfile p;
    // With the LLNs above: 2.8/3.4 = 0.82 and TLC 5.3 are normal; 1.5/3.4 = 0.44 is an
    // obstruction; 2.0/2.3 = 0.87 with TLC 3.6 below 4.421 is a restriction; 1.1/2.3 = 0.48 with
    // the same TLC is mixed; 2.0/2.4 = 0.83 with FVC 2.4 below 2.601 but TLC 5.0 normal is
    // non-specific.
    const Interpretation normal = interpretRecord(*record(2.8, 3.4, 3.0, 5.3, 1.1), p);
    EXPECT_EQ(normal.pattern, Pattern::Normal);
    EXPECT_EQ(normal.severity, Severity::None);
    const Interpretation obstruction = interpretRecord(*record(1.5, 3.4, 3.0, 5.3, 1.1), p);
    EXPECT_EQ(obstruction.pattern, Pattern::Obstruction);
    // The obstruction's severity is graded from the FEV1 row's z-score.
    EXPECT_EQ(obstruction.severity, severityOf(obstruction.row(InterpretedRow::Fev1).z));
    // rfind with position 0 returns 0 only when the sentence starts with the text, so this is a
    // prefix check.
    EXPECT_EQ(obstruction.sentence.rfind("Obstruction, ", 0), 0u) << obstruction.sentence;
    EXPECT_NE(obstruction.sentence.find("below the LLN"), std::string::npos);
    const Interpretation restriction = interpretRecord(*record(2.0, 2.3, 2.0, 3.6, 0.6), p);
    EXPECT_EQ(restriction.pattern, Pattern::Restriction);
    const Interpretation mixed = interpretRecord(*record(1.1, 2.3, 2.0, 3.6, 0.6), p);
    EXPECT_EQ(mixed.pattern, Pattern::Mixed);
    const Interpretation nonSpecific = interpretRecord(*record(2.0, 2.4, 3.0, 5.0, 1.1), p);
    EXPECT_EQ(nonSpecific.pattern, Pattern::NonSpecific);
    EXPECT_EQ(nonSpecific.sentence.rfind("Non-specific", 0), 0u) << nonSpecific.sentence;
    // The rows: FEV1/FVC is a ratio of the blow's FVC, FVCEX is compared with VC.
    EXPECT_NEAR(normal.row(InterpretedRow::Fev1Fvc).observed, 2.8 / 3.4, 1e-6);
    EXPECT_EQ(normal.row(InterpretedRow::Fvcex).measure, Measure::Vc);
    EXPECT_EQ(std::string(normal.row(InterpretedRow::Fev1Fvc).unit), "");
}

TEST(Interpretation, NoValuesForARunThatDidNotComplete) {
    auto r = record(2.8, 3.4, 3.0, 5.3, 1.1);
    r->runStatus = 0;
    const Interpretation in = interpretRecord(*r, PatientProfile{});
    EXPECT_EQ(in.pattern, Pattern::NotAvailable);
    // Without a completed run no row has an observed value, but the reference of the first row is
    // still computed.
    for (const InterpretedValue& v : in.rows) EXPECT_FALSE(v.observedKnown);
    EXPECT_TRUE(in.rows[0].reference.available);
}

TEST(Interpretation, ABlowWithoutAnExpirationIsNotInterpreted) {
    auto r = record(0, 3.4, 3.0, 5.3, 1.1);
    // Every positive sample becomes 5.3 and the zero tail stays 0, so the volume never falls after
    // its maximum; with FEV1 also 0 the blow gives no ratio.
    for (float& v : r->volumeCurve) v = v > 0 ? 5.3f : 0.0f; // never exhaled
    const Interpretation in = interpretRecord(*r, PatientProfile{});
    EXPECT_EQ(in.pattern, Pattern::NotAvailable);
    EXPECT_EQ(in.sentence, "Not interpreted: the blow has no FEV1 or no FVC.");
    EXPECT_FALSE(in.row(InterpretedRow::Fev1Fvc).observedKnown);
}

TEST(Interpretation, OutsideTheVolumesAgeRangeTheVolumesHaveNoValue) {
    const Interpretation in =
        interpretRecord(*record(2.0, 2.6, 3.0, 5.3, 1.1), PatientProfile{Sex::Male, 90, 170});
    // At age 90 FEV1 is still graded while TLC has neither a z-score nor a reference, and the
    // sentence names TLC as not assessed.
    EXPECT_TRUE(in.row(InterpretedRow::Fev1).zKnown);
    EXPECT_FALSE(in.row(InterpretedRow::Tlc).zKnown);
    EXPECT_FALSE(in.row(InterpretedRow::Tlc).reference.available);
    EXPECT_NE(in.sentence.find("TLC not assessed"), std::string::npos) << in.sentence;
}

TEST(Interpretation, TheStandardPatientReadsNormal) {
    auto s = startedSession();
    ASSERT_EQ(PerformRun(*s).status, 1);
    // PerformRun stores the new run in history slot 1.
    const Interpretation in = interpretRecord(s->history->slot(1), PatientProfile{});
    EXPECT_EQ(in.pattern, Pattern::Normal) << in.sentence;
    for (InterpretedRow r : {InterpretedRow::Fev1, InterpretedRow::Fvc, InterpretedRow::Fev1Fvc,
                             InterpretedRow::Frc, InterpretedRow::Tlc, InterpretedRow::Erv}) {
        ASSERT_TRUE(in.row(r).zKnown) << in.row(r).name;
        EXPECT_LT(std::fabs(in.row(r).z), 0.5) << in.row(r).name;
    }
    // The forced blow of the standard patient gives an FVC of 3.416 l, and its FVCEX row sits
    // about one z-unit below VC.
    EXPECT_NEAR(in.row(InterpretedRow::Fvc).observed, 3.416, 0.001);
    EXPECT_NEAR(in.row(InterpretedRow::Fvcex).z, -1.05, 0.01);
}
