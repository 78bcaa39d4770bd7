/*
 * Drives the main window through MainWindowFixture, clicking its design controls or calling its
 * command methods. The tests check the run history, the grids, the sliders and the sounds the
 * fixture records. A START click on Button2 runs the examination, shifts the history so the new
 * run sits in slot 1, and selects it; slot 0 holds the reference. Some tests act while a run is
 * working, using timers that fire when the run lets pending events through. They check that the
 * window is locked and that Esc or the close box stops the run without changing the history.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/simulation_record.h"
#include "main_window_fixture.h"
#include "test_names.h"
#include "toolkit/sounds.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;

namespace {

TEST(RunCommand, StandardRunEntersTheHistorySelectedWithTheChime) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // The value 200 set in column 4 of the both-lungs row before the run must be copied into the
    // run's record in slot 1.
    w.state().session.parameters.cell(kBothLungs, 4) = 200;
    QTest::mouseClick(w.designControl<QPushButton>("Button2"), Qt::LeftButton);
    const RunHistory& h = *w.state().session.history;
    EXPECT_EQ(h.runCount, 1);
    EXPECT_EQ(h.selectedRun, 1);
    EXPECT_EQ(h.slot(1).runStatus, 1.0f);
    EXPECT_EQ(h.slot(1).parameterMatrix[lungPartRow(kBothLungs)][4], 200.0f);
    // A living patient is marked by the Asterisk sound; the dead patient in the next test gets
    // Hand.
    EXPECT_EQ(f.sounds, std::vector<SystemSound>{SystemSound::Asterisk});
    // The history grid shows the run's 200 in column 6, padded to six characters.
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(6, 1), "   200");
    EXPECT_FALSE(w.designControl<StringGrid>("StringGrid1")->cells(3, 1).isEmpty());
    EXPECT_NE(w.designControl<StringGrid>("StringGrid1")->cells(4, 1), "100")
        << "a narrower airway changes FEV1";
    EXPECT_TRUE(w.designControl<QPushButton>("Button2")->isEnabled());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.state().RunInProgress);
    EXPECT_EQ(w.state().session.parameters.activePanel, 0);
}

TEST(RunCommand, DeadPatientStillShiftsTheHistoryAndSoundsTheAlarm) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // Column 4 at 800 and column 2 at 1600 make the run end dead. The history still records the
    // run, with runStatus 0 instead of 1.
    w.state().session.parameters.cell(kBothLungs, 4) = 800;
    w.state().session.parameters.cell(kBothLungs, 2) = 1600;
    w.Button2Click();
    const RunHistory& h = *w.state().session.history;
    EXPECT_EQ(h.runCount, 1);
    EXPECT_EQ(h.slot(1).runStatus, 0.0f);
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(3, 1), "dead");
    EXPECT_EQ(f.sounds, std::vector<SystemSound>{SystemSound::Hand});
}

TEST(HistoryCommands, SelectDeleteAndPromoteThroughTheWindow) {
    MainWindowFixture f;
    TForm1& w = f.start();
    ParameterSet& p = w.state().session.parameters;
    const RunHistory& h = *w.state().session.history;
    p.cell(kBothLungs, 4) = 400;
    w.Button2Click();
    p.cell(kBothLungs, 4) = 100;
    p.cell(kBothLungs, 2) = 800;
    w.Button2Click();
    ASSERT_EQ(h.runCount, 2);

    // Clicking row 2 selects the older run: its values come back to the sliders.
    QTest::mouseClick(w.designControl<StringGrid>("StringGrid2"), Qt::LeftButton, {},
                      w.designControl<StringGrid>("StringGrid2")->cellRect(0, 2).center());
    // Row 2 of the history grid holds the older run, the one with 400, and selecting it copies its
    // values back into the parameters and into TrackBar5.
    EXPECT_EQ(h.selectedRun, 2);
    EXPECT_EQ(p.cell(kBothLungs, 4), 400);
    EXPECT_EQ(w.designControl<TrackBar>("TrackBar5")->position(), 400);

    // Run 2 becomes the reference: it reads 100, run 1 is rescaled by it.
    w.UseSelectedRunAsReference();
    // The promoted run's raw 400 becomes the reference in slot 0 and now reads 100 as its own
    // percentage. Run 1's 100 is rescaled to 100 × 100 / 400 = 25.
    EXPECT_EQ(h.slot(0).parameterMatrix[lungPartRow(kBothLungs)][4], 400.0f);
    EXPECT_EQ(h.slot(2).parameterMatrix[lungPartRow(kBothLungs)][4], 100.0f);
    EXPECT_EQ(h.slot(1).parameterMatrix[lungPartRow(kBothLungs)][4], 25.0f);
    // Row 4 of the grid shows the reference's raw 400.
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(6, 4), "   400");

    // Deleting the selected run leaves run 1 selected.
    w.DeleteSelectedRunCommand();
    EXPECT_EQ(h.runCount, 1);
    EXPECT_EQ(h.selectedRun, 1);
    w.DeleteSelectedRunCommand();
    EXPECT_EQ(h.runCount, 0);
    // A selection of -1 means no run is selected once the history is empty.
    EXPECT_EQ(h.selectedRun, -1);
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(3, 1), "")
        << "the reference alone, no observed column";
}

} // namespace

namespace {

TEST(RunCommand, EverythingIsLockedWhileThePatientBreathes) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // Runs at the run's first pause for pending events, while the examination is under way.
    bool seen = false, windowEnabled = true, startEnabled = true, menusEnabled = true;
    bool inProgress = false;
    int runCountDuring = -1;
    // A single shot with a 0 delay fires at the first event pass, which comes from inside
    // Button2Click while the run is working. The lambda therefore sees the window in the middle of
    // the run.
    QTimer::singleShot(0, &w, [&] {
        seen = true;
        windowEnabled = w.isEnabled();
        startEnabled = w.designControl<QPushButton>("Button2")->isEnabled();
        for (QAction* a : w.menuBar()->actions())
            if (a->isEnabled()) menusEnabled = false;
        inProgress = w.state().RunInProgress;
        // A user's click on "reset all" or a history row must do nothing now.
        QTest::mouseClick(w.designControl<QPushButton>("Button11"), Qt::LeftButton);
        // The run count read during the run is still 0, because the history is shifted only when
        // the run ends.
        runCountDuring = w.state().session.history->runCount;
    });
    w.state().session.parameters.cell(kBothLungs, 0) = 400;
    w.Button2Click();
    // If the run never let events through, the checks below would only test the initial values of
    // these flags.
    ASSERT_TRUE(seen);
    EXPECT_FALSE(windowEnabled);
    EXPECT_FALSE(startEnabled);
    EXPECT_TRUE(menusEnabled) << "every menu of the bar is disabled";
    EXPECT_TRUE(inProgress);
    EXPECT_EQ(runCountDuring, 0);
    EXPECT_EQ(w.state().session.history->slot(1).parameterMatrix[lungPartRow(kBothLungs)][0],
              400.0f)
        << "the click on reset all did not reach the parameters of the run";
    EXPECT_EQ(w.state().session.parameters.cell(kBothLungs, 0), 400);
}

TEST(RunCommand, FourthRunKeepsTheCountAtThreeAndTheReferenceUnchanged) {
    MainWindowFixture f;
    TForm1& w = f.start();
    const RunHistory& h = *w.state().session.history;
    const float referenceFev1 = h.slot(0).fev1;
    // Four runs with 100, 200, 400 and 800: the visible history holds three runs, so the first run
    // (100) moves to slot 4 and the newest (800) is slot 1 and selected.
    for (double r : {100.0, 200.0, 400.0, 800.0}) {
        w.state().session.parameters.cell(kBothLungs, 0) = r;
        w.Button2Click();
    }
    EXPECT_EQ(h.runCount, 3);
    EXPECT_EQ(h.selectedRun, 1);
    EXPECT_EQ(h.slot(4).parameterMatrix[lungPartRow(kBothLungs)][0], 100.0f)
        << "the oldest run left the visible history for slot 4";
    EXPECT_EQ(h.slot(1).parameterMatrix[lungPartRow(kBothLungs)][0], 800.0f);
    EXPECT_EQ(h.slot(0).fev1, referenceFev1);
    // Each of the four runs sounds once.
    EXPECT_EQ(f.sounds.size(), 4u);
}

struct RowCase {
    const char* name;
    int row;
};

class RowsThatSelectNothing : public testing::TestWithParam<RowCase> {};

TEST_P(RowsThatSelectNothing, KeepTheSelection) {
    MainWindowFixture f;
    TForm1& w = f.start();
    w.Button2Click();
    w.Button2Click();
    RunHistory& h = *w.state().session.history;
    ASSERT_EQ(h.runCount, 2);
    QTest::mouseClick(
        w.designControl<StringGrid>("StringGrid2"), Qt::LeftButton, {},
        w.designControl<StringGrid>("StringGrid2")->cellRect(0, GetParam().row).center());
    // Rows 0 (the current settings), 3 (past the two runs) and 4 (the reference) must all leave
    // run 1 selected.
    EXPECT_EQ(h.selectedRun, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowsThatSelectNothing,
                         testing::Values(RowCase{"current_settings", 0},
                                         RowCase{"past_the_run_count", 3}, RowCase{"reference", 4}),
                         pulmora::testing_support::caseName);

} // namespace

namespace {

// Encodes every history slot into a kHistoryBytes image, so two history states can be compared
// byte for byte.
QByteArray historyBytes(const RunHistory& history) {
    QByteArray image(static_cast<qsizetype>(kHistoryBytes), '\0');
    encodeHistorySlots(history, std::span<std::uint8_t>(
                                    reinterpret_cast<std::uint8_t*>(image.data()), kHistoryBytes));
    return image;
}

// Does `interrupt` once the examination has recorded a few seconds, from inside the run: the run
// lets pending events through while it works.
void interruptDuringTheRun(TForm1& w, std::function<void()> interrupt, bool& interrupted) {
    // The timer is a child of the window, so it is deleted with the window. An interval of 0 makes
    // it fire on every pass of the event loop, including the passes the run makes while it works.
    auto* poll = new QTimer(&w);
    poll->setInterval(0);
    // The interrupt function is copied into the lambda, but interrupted is captured by reference,
    // so the flag must stay alive while the timer can fire; the tests keep it on their own stack
    // for the whole run.
    QObject::connect(poll, &QTimer::timeout, &w, [&w, poll, interrupt, &interrupted] {
        // Waits until a run is working and its volume-time counter has reached 50, so the
        // interruption lands in the middle of the run rather than before it starts.
        if (!w.state().RunInProgress || w.state().volumeTime.VolumeTimeCounter < 50) return;
        // The timer stops itself first, so the interruption happens exactly once.
        poll->stop();
        interrupted = true;
        interrupt();
    });
    poll->start();
}

struct InterruptionCase {
    const char* name;
    bool closeBox; // the close box; otherwise Esc
};

class RunInterrupted : public testing::TestWithParam<InterruptionCase> {};

// Esc, or the close box, in the middle of a run: the run ends at once and leaves the history
// byte for byte as it was before START; the controls come back, and the close box then closes.
TEST_P(RunInterrupted, LeavesTheHistoryAsItWasBeforeStart) {
    MainWindowFixture f;
    TForm1& w = f.start();
    w.Button2Click(); // one run already in the history, selected
    RunHistory& h = *w.state().session.history;
    // The run is selected before the snapshot, because the checks after the run expect both the
    // bytes and the selection to be unchanged.
    h.selectedRun = 1;
    const QByteArray before = historyBytes(h);
    const std::size_t soundsBefore = f.sounds.size();
    bool interrupted = false;
    interruptDuringTheRun(
        w,
        [&w, closeBox = GetParam().closeBox] {
            if (closeBox)
                w.close();
            else
                QTest::keyClick(&w, Qt::Key_Escape);
        },
        interrupted);
    // The interrupted run uses a changed parameter, so an identical snapshot afterwards shows that
    // nothing of that run reached the history.
    w.state().session.parameters.cell(kBothLungs, 4) = 800;
    w.Button2Click();
    ASSERT_TRUE(interrupted);
    EXPECT_EQ(historyBytes(h), before);
    EXPECT_EQ(h.runCount, 1);
    EXPECT_EQ(h.selectedRun, 1);
    EXPECT_FALSE(w.state().RunInProgress);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.designControl<QPushButton>("Button2")->isEnabled());
    EXPECT_EQ(f.sounds.size(), soundsBefore) << "a stopped run ends without its sound";
    // Lets a deferred close finish: with the close box the window must now be hidden, and with Esc
    // it stays open.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.isVisible(), !GetParam().closeBox);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, RunInterrupted,
                         testing::Values(InterruptionCase{"escape", false},
                                         InterruptionCase{"close_box", true}),
                         pulmora::testing_support::caseName);

TEST(RunCommand, EscapeOutsideARunDoesNothing) {
    MainWindowFixture f;
    TForm1& w = f.start();
    QTest::keyClick(&w, Qt::Key_Escape);
    w.Button2Click();
    // If the Esc had been kept as a pending stop, this run would end at once and leave the run
    // count at 0.
    EXPECT_EQ(w.state().session.history->runCount, 1) << "no stop request was left waiting";
}

} // namespace
