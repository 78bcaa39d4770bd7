/*
 * Checks how blow quality is derived from simulated runs. A parameterised test changes run options
 * and lung cells and performs one run, watching it through a `RunObserver`. It then compares
 * `reconstructLoopTimes` with how many loop samples had been stored at each live volume-time step.
 * Further tests pin `analyseBlow` on the standard and slow-start runs, map FVC spreads to
 * `gradeOf` letters, grade a three-run session, and require identical session quality after the
 * history is encoded and decoded.
 */
#include "results/blow_quality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/simulation_record.h"
#include "results/interpretation.h"
#include "results/session.h"
#include "started_session.h"
#include "test_names.h"

using namespace pulmora;

namespace {

using testing_support::startedSession;

// The truth about the loop's time base, seen from outside the driver: at each volume-time
// sample (recorded millisecond 100 k) the number of loop samples stored before it.
struct LoopCounter : RunObserver {
    std::vector<int> storedBefore; // [k - 1]
    // The loop is read as a prefix of nonzero `volumeCurve` entries, so `n` is how many loop
    // samples the run has stored when live step `sample` is shown.
    void ShowLiveStep(const ModelState&, const SimulationRecord& run, int sample) override {
        int n = 0;
        while (n < kFlowVolumeSamples && run.volumeCurve[n] != 0) ++n;
        // Grows the vector to `sample` entries on each call, so `sample` must start at 1 and
        // arrive in order for every entry to be written.
        storedBefore.resize(sample);
        storedBefore[sample - 1] = n;
    }
};

} // namespace

struct TimesCase {
    const char* name;
    double deepness, rapidity, endFlow; // options 1, 2 and 4, percent
    int column1;                        // "Both lungs" cells set, kNoCell for none
    double value1;
    int column2;
    double value2;
    int displayVariable;
};
constexpr int kNoCell = -1;

class LoopTimesOfARun : public testing::TestWithParam<TimesCase> {};

// The reconstruction puts every loop sample on the right side of every volume-time sample, and
// every step is one of the sampling periods or a gap between two of them.
TEST_P(LoopTimesOfARun, AgreeWithTheRun) {
    const TimesCase& c = GetParam();
    auto s = startedSession();
    s->parameters.option(1) = c.deepness;
    s->parameters.option(2) = c.rapidity;
    s->parameters.option(4) = c.endFlow;
    if (c.column1 != kNoCell) s->parameters.cell(kBothLungs, c.column1) = c.value1;
    if (c.column2 != kNoCell) s->parameters.cell(kBothLungs, c.column2) = c.value2;
    s->parameters.displayVariable = c.displayVariable;
    LoopCounter counter;
    // The run must report status 1. After this single run its record sits in history slot 1, which
    // the test reads next.
    ASSERT_EQ(PerformRun(*s, &counter).status, 1);
    const SimulationRecord& run = s->history->slot(1);
    const LoopTimes times = reconstructLoopTimes(run);
    ASSERT_TRUE(times.known) << times.reason;
    const int n = static_cast<int>(times.ms.size());
    // Counts the stored loop the same way `LoopCounter` does, so the reconstruction must give
    // exactly one time per stored sample.
    int stored = 0;
    while (stored < kFlowVolumeSamples && run.volumeCurve[stored] != 0) ++stored;
    ASSERT_EQ(n, stored);
    int inside = 0;
    // For volume-time sample k at 100 k ms, the loop samples stored before it must all be earlier
    // and the next one must be no earlier. For example, k = 3 with 12 stored requires `ms[11]` <
    // 300 and `ms[12]` >= 300.
    for (std::size_t k = 1; k <= counter.storedBefore.size(); ++k) {
        const int before = counter.storedBefore[k - 1];
        const int ms = static_cast<int>(100 * k);
        if (before > 0) {
            EXPECT_LT(times.ms[before - 1], ms) << "volume-time sample " << k;
        }
        if (before < n) {
            EXPECT_GE(times.ms[before], ms) << "volume-time sample " << k;
        }
        // Only samples with loop samples on both sides test both bounds. More than 20 of them
        // means over two seconds of loop were checked from both sides.
        if (before > 0 && before < n) ++inside;
    }
    EXPECT_GT(inside, 20) << "volume-time samples during the loop";
    for (int i = 1; i < n; ++i) {
        const int step = times.ms[i] - times.ms[i - 1];
        // A step of 6 ms passes, while 7 ms (odd) or 62 ms (over 60) fails.
        EXPECT_TRUE(step > 0 && step % 2 == 0 && step <= 60) << "sample " << i << ": " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoopTimes, LoopTimesOfARun,
    testing::Values(TimesCase{"standard", 100, 100, 100, kNoCell, 0, kNoCell, 0, 1},
                    TimesCase{"slow deep blow", 400, 25, 100, kNoCell, 0, kNoCell, 0, 1},
                    TimesCase{"obstructed, resistance recorded", 100, 100, 100, kColumnPeripheralR,
                              400, kNoCell, 0, 4},
                    TimesCase{"stops at a lower airflow", 100, 100, 25, kNoCell, 0, kNoCell, 0, 1},
                    // Small stiff lungs stand still at TLC: equal volumes there fix no time.
                    TimesCase{"small stiff lungs", 100, 100, 100, kColumnSize, 60,
                              kColumnCompliance, 55, 1}),
    pulmora::testing_support::caseName);

TEST(LoopTimes, UnknownWithoutALoop) {
    // The record is all zero bytes, so it has no loop samples, and both the time reconstruction
    // and the blow analysis must decline it.
    SimulationRecord r{};
    std::memset(&r, 0, sizeof r);
    EXPECT_FALSE(reconstructLoopTimes(r).known);
    EXPECT_FALSE(analyseBlow(r, {}).analysed);
}

TEST(BlowQuality, TheStandardRun) {
    auto s = startedSession();
    ASSERT_EQ(PerformRun(*s).status, 1);
    const BlowQuality q = analyseBlow(s->history->slot(1), {});
    ASSERT_TRUE(q.analysed) << q.reason;
    EXPECT_NEAR(q.pef, 8.58, 0.01);
    EXPECT_GT(q.t0, 0);
    EXPECT_NEAR(q.bev, 0.023, 0.005);
    // The BEV limit is 5 % of the FVC but at least 0.1 l. For example, an FVC of 4 l gives 0.2 l
    // and an FVC of 1.5 l gives 0.1 l.
    EXPECT_NEAR(q.bevLimit, std::max(0.1, 0.05 * blowFvc(s->history->slot(1))), 1e-12);
    EXPECT_TRUE(q.fev1Acceptable);
    EXPECT_TRUE(q.usable);
    EXPECT_FALSE(q.plateau) << "about 0.2 l is still exhaled in the last second";
    EXPECT_GT(q.lastSecondVolume, 0.15);
    EXPECT_FALSE(q.fvcAcceptable) << "alone, nothing ends the expiration";
    ASSERT_EQ(q.reasons.size(), 1u);
    EXPECT_EQ(q.reasons[0].rfind("FVC: the expiration did not end", 0), 0u) << q.reasons[0];
    // With an earlier run of the same FVC the repeatability ends it.
    const BlowQuality again = analyseBlow(s->history->slot(1), {q.fvc + 0.1});
    EXPECT_TRUE(again.fvcAcceptable);
    EXPECT_EQ(again.endOfTest, EndOfTest::Repeatable);
    EXPECT_FALSE(analyseBlow(s->history->slot(1), {q.fvc + 0.2}).fvcAcceptable);
}

TEST(BlowQuality, ASlowStartHasALargeBev) {
    auto s = startedSession();
    s->parameters.option(1) = 400;
    s->parameters.option(2) = 25;
    ASSERT_EQ(PerformRun(*s).status, 1);
    const BlowQuality q = analyseBlow(s->history->slot(1), {});
    ASSERT_TRUE(q.analysed) << q.reason;
    EXPECT_GT(q.bev, q.bevLimit);
    EXPECT_FALSE(q.fev1Acceptable);
    EXPECT_FALSE(q.usable);
    ASSERT_FALSE(q.reasons.empty());
    EXPECT_EQ(q.reasons[0].rfind("BEV ", 0), 0u) << q.reasons[0];
    EXPECT_NE(q.reasons[0].find("is above its limit"), std::string::npos);
}

TEST(BlowQuality, Grades) {
    // The letter follows the spread of the two largest values: 0.1 gives A, 0.15 B, 0.2 C (the low
    // 2.0 plays no part), 0.25 D and 0.3 E. A single value gives E, and no values give U when the
    // second argument is 1 or F when it is 0.
    EXPECT_EQ(gradeOf({3.0, 3.1, 3.05}, 3).grade, 'A');
    EXPECT_EQ(gradeOf({3.0, 3.15}, 2).grade, 'B');
    EXPECT_EQ(gradeOf({3.0, 3.2, 2.0}, 3).grade, 'C');
    EXPECT_EQ(gradeOf({3.0, 3.25}, 2).grade, 'D');
    EXPECT_EQ(gradeOf({3.0, 3.3}, 2).grade, 'E');
    EXPECT_EQ(gradeOf({3.0}, 1).grade, 'E');
    EXPECT_EQ(gradeOf({}, 1).grade, 'U');
    EXPECT_EQ(gradeOf({}, 0).grade, 'F');
}

TEST(BlowQuality, ThreeIdenticalStandardRuns) {
    auto s = startedSession();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PerformRun(*s).status, 1);
    const SessionQuality q = analyseSession(*s->history);
    // Runs are listed newest first, so index 2 is the first run made.
    ASSERT_EQ(q.runs.size(), 3u);
    EXPECT_EQ(q.fev1.grade, 'A') << q.fev1.text;
    // The oldest run has no earlier run to repeat and no plateau: its FVC is not acceptable.
    EXPECT_FALSE(q.runs[2].fvcAcceptable);
    EXPECT_TRUE(q.runs[1].fvcAcceptable);
    EXPECT_TRUE(q.runs[0].fvcAcceptable);
    // FEV1 gets A, but FVC gets B here, with only two of the three FVCs acceptable.
    EXPECT_EQ(q.fvc.grade, 'B') << q.fvc.text;
}

TEST(BlowQuality, TheSameAfterSaveAndOpen) {
    auto s = startedSession();
    ASSERT_EQ(PerformRun(*s).status, 1);
    // The second run differs from the first, so the comparison covers two distinct records.
    s->parameters.option(2) = 25;
    ASSERT_EQ(PerformRun(*s).status, 1);
    std::vector<std::uint8_t> image(kHistoryBytes);
    encodeHistorySlots(*s->history, image);
    auto opened = makeRunHistory();
    ASSERT_TRUE(decodeHistorySlots(image, *opened));
    // Both sessions must count the same runs for the run-by-run comparison below to line up.
    opened->runCount = s->history->runCount;
    const SessionQuality fresh = analyseSession(*s->history);
    const SessionQuality read = analyseSession(*opened);
    ASSERT_EQ(fresh.runs.size(), read.runs.size());
    for (std::size_t i = 0; i < fresh.runs.size(); ++i) {
        // Exact equality is required: analysing the decoded records must reproduce every value,
        // not merely come close to it.
        EXPECT_EQ(fresh.runs[i].t0, read.runs[i].t0);
        EXPECT_EQ(fresh.runs[i].bev, read.runs[i].bev);
        EXPECT_EQ(fresh.runs[i].fet, read.runs[i].fet);
        EXPECT_EQ(fresh.runs[i].reasons, read.runs[i].reasons);
        EXPECT_EQ(fresh.runs[i].fvcAcceptable, read.runs[i].fvcAcceptable);
    }
    EXPECT_EQ(fresh.fev1.text, read.fev1.text);
    EXPECT_EQ(fresh.fvc.text, read.fvc.text);
}
