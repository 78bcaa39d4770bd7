#include "results/history_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/simulation_record.h"
#include "files/file_commands.h"

using namespace pulmora;

namespace {

// A history whose slots are told apart by their first volume sample (slot k holds k + 1 l) and
// whose main airway resistance cell of "Both lungs" is given per slot.
std::unique_ptr<RunHistory> history(int runCount, std::initializer_list<float> resistance) {
    auto h = makeRunHistory();
    int s = 0;
    for (float r : resistance) {
        SimulationRecord& rec = h->slot(s);
        rec.volumeCurve[0] = rec.volumeCurve[1] = static_cast<float>(s + 1);
        rec.flowCurve[0] = 1.0f;
        for (auto& row : rec.parameterMatrix)
            for (int c = 0; c < kColumnCount; ++c) row[c] = 100.0f;
        for (float& o : rec.options) o = 100.0f;
        rec.parameterMatrix[lungPartRow(kBothLungs)][0] = r;
        ++s;
    }
    h->runCount = runCount;
    return h;
}

float resistance(const RunHistory& h, int slot) {
    return h.slot(slot).parameterMatrix[lungPartRow(kBothLungs)][0];
}

TEST(AddRun, ShiftsTheRunsAndKeepsTheCountAtThree) {
    auto h = history(3, {100, 101, 102, 103, 104});
    SimulationRecord previous = h->slot(1);
    AddRun(*h, previous);
    EXPECT_EQ(h->runCount, 3);
    EXPECT_EQ(h->selectedRun, 1);
    EXPECT_EQ(resistance(*h, 4), 103) << "the run pushed out of slot 3 is kept in slot 4";
    EXPECT_EQ(resistance(*h, 3), 102);
    EXPECT_EQ(resistance(*h, 2), 101);
    EXPECT_EQ(resistance(*h, 0), 100) << "the reference never changes";
}

TEST(DeleteSelectedRun, SecondOfThree) {
    auto h = history(3, {100, 101, 102, 103, 104});
    h->selectedRun = 2;
    h->slot(4).parameterMatrix[lungPartRow(kLeftLung)][3] = 250;
    ASSERT_TRUE(DeleteSelectedRun(*h, kLeftLung));
    EXPECT_EQ(h->runCount, 2);
    EXPECT_EQ(h->selectedRun, 1);
    EXPECT_EQ(resistance(*h, 1), 101);
    EXPECT_EQ(resistance(*h, 2), 103) << "the former run 3";
    EXPECT_EQ(resistance(*h, 3), 104) << "a copy of the old slot 4";
    EXPECT_FALSE(holdsRun(h->slot(3))) << "with its curves zeroed";
    EXPECT_FALSE(holdsRun(h->slot(4)));
    EXPECT_EQ(h->slot(4).parameterMatrix[lungPartRow(kLeftLung)][3], 100.0f);
    EXPECT_TRUE(holdsRun(h->slot(2)));
}

TEST(DeleteSelectedRun, TheOnlyRunLeavesNothingSelected) {
    auto h = history(1, {100, 101, 102, 103, 104});
    h->selectedRun = 1;
    ASSERT_TRUE(DeleteSelectedRun(*h, kBothLungs));
    EXPECT_EQ(h->runCount, 0);
    EXPECT_EQ(h->selectedRun, -1);
    for (int s = 1; s <= 4; ++s) EXPECT_FALSE(holdsRun(h->slot(s))) << s;
    EXPECT_TRUE(holdsRun(h->slot(0)));
}

TEST(DeleteSelectedRun, WithoutSelectionChangesNothing) {
    auto h = history(2, {100, 101, 102, 103, 104});
    h->selectedRun = -1;
    EXPECT_FALSE(DeleteSelectedRun(*h, kBothLungs));
    EXPECT_EQ(h->runCount, 2);
    EXPECT_TRUE(holdsRun(h->slot(2)));
}

TEST(RebaseRunsOn, MakesTheSecondRunTheReference) {
    auto h = history(3, {100, 400, 200, 100, 800});
    h->slot(2).options[1] = 50; // run 2's expiration rapidity
    h->slot(1).options[1] = 25;
    RebaseRunsOn(*h, 2);
    EXPECT_EQ(resistance(*h, 0), 200) << "old reference x run 2 / 100";
    EXPECT_EQ(resistance(*h, 2), 100);
    EXPECT_EQ(resistance(*h, 1), 200) << "400 / 200 x 100";
    EXPECT_EQ(resistance(*h, 3), 50);
    EXPECT_EQ(resistance(*h, 4), 800) << "beyond the run count: untouched";
    EXPECT_EQ(h->slot(0).options[1], 50);
    EXPECT_EQ(h->slot(1).options[1], 50);
    EXPECT_EQ(h->slot(0).volumeCurve[0], 3.0f) << "the reference is a copy of run 2's record";
}

TEST(RebaseRunsOn, ZeroCellLeavesTheOtherRunsValuesUnchanged) {
    auto h = history(2, {100, 300, 0, 100, 100});
    RebaseRunsOn(*h, 2);
    EXPECT_EQ(resistance(*h, 1), 300);
    EXPECT_EQ(resistance(*h, 2), 0);
    EXPECT_EQ(resistance(*h, 0), 0);
}

TEST(RestoreAbsoluteRunValues, MultipliesBackCellsAndSixteenOptions) {
    auto h = history(2, {200, 150, 50, 100, 100});
    for (float& o : h->slot(0).options) o = 200;
    RestoreAbsoluteRunValues(*h);
    EXPECT_EQ(resistance(*h, 1), 300);
    EXPECT_EQ(resistance(*h, 2), 100);
    EXPECT_EQ(resistance(*h, 3), 100) << "beyond the run count";
    EXPECT_EQ(h->slot(1).options[15], 200) << "option 16 rescaled";
    EXPECT_EQ(h->slot(1).options[16], 100) << "option 17 not";
}

// A run divided by itself is exactly 100 %, also for the values whose 100-fold product rounds
// (computed as 100 x v / v they came out 100.000008 or 99.9999924).
TEST(RebaseRunsOn, TheNewReferenceRunReadsExactlyAHundred) {
    for (float value : {5.4399991f, 10.2499981f, 13.9499969f, 400.0f, 1600.0f}) {
        auto h = history(2, {100, 100, value, 100, 100});
        RebaseRunsOn(*h, 2);
        EXPECT_EQ(resistance(*h, 2), 100.0f) << value;
    }
}

// "Use as reference" twice, as a lecturer does: the second reference run reads 100 % too.
TEST(RebaseRunsOn, ASecondRebaseOnAnotherRunReadsExactlyAHundred) {
    auto h = history(3, {100, 300, 16, 100, 100}); // run 2 becomes 5.333… % of run 1
    RebaseRunsOn(*h, 1);
    RebaseRunsOn(*h, 2);
    EXPECT_EQ(resistance(*h, 2), 100.0f);
}

// A lecturer repeats "R(mid) 1600 %, START, Use as reference" thirty times: the reference
// grows sixteen-fold each time until the next would pass the bound; that one and every later
// one is refused with the history unchanged, and the history still saves and opens whole.
TEST(RebaseRunsOn, RepeatedAtTheSlidersTopEndStopsAtTheBoundAndStaysSavable) {
    auto h = history(1, {100, 1600, 100, 100, 100});
    int accepted = 0;
    for (int round = 0; round < 30; ++round) {
        h->slot(1).parameterMatrix[lungPartRow(kBothLungs)][2] = 1600.0f; // the next run
        const auto before = std::make_unique<RunHistory>(*h);
        if (RebaseRunsOn(*h, 1)) {
            ++accepted;
        } else {
            EXPECT_EQ(std::memcmp(h->records.data(), before->records.data(), kHistoryBytes), 0)
                << "round " << round;
        }
    }
    EXPECT_EQ(accepted, 13);
    EXPECT_LE(h->slot(0).parameterMatrix[lungPartRow(kBothLungs)][2], kMaxStoredPercent);
    ASSERT_TRUE(checkHistoryCanBeOpened(*h, "x.spi").ok);
    std::vector<std::uint8_t> image(kHistoryBytes);
    encodeHistorySlots(*h, image);
    auto reopened = makeRunHistory();
    ASSERT_TRUE(loadHistoryImage(image, "x.spi", *reopened).ok);
    EXPECT_EQ(std::memcmp(reopened->records.data(), h->records.data(), kHistoryBytes), 0);
}

TEST(RestoreAbsoluteRunValues, AProductBeyondTheBoundIsRefusedWithNothingChanged) {
    auto h = history(2, {1e17f, 100, 1e3f, 100, 100});
    const auto before = std::make_unique<RunHistory>(*h);
    EXPECT_FALSE(RestoreAbsoluteRunValues(*h));
    EXPECT_EQ(std::memcmp(h->records.data(), before->records.data(), kHistoryBytes), 0);
}

// Save asks first whether Open would take the history: a value no file may hold is named.
TEST(CheckHistoryCanBeOpened, NamesTheRecordAndByteOfANonFiniteValue) {
    auto h = history(1, {100, 100, 100, 100, 100});
    EXPECT_TRUE(checkHistoryCanBeOpened(*h, "x.spi").ok);
    h->slot(0).parameterMatrix[0][0] = std::numeric_limits<float>::infinity();
    const FileResult r = checkHistoryCanBeOpened(*h, "x.spi");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("The file \"x.spi\" cannot be saved: record 0 holds a value that is "
                            "not a finite number (byte ",
                            0),
              0u)
        << r.error;
}

} // namespace
