/*
 * Tests the main window's lung-picture animation and its live display during a run. The covered
 * parts are the frame rule, the wait for each speed, the speed and pause buttons, and whole
 * animations of a selected run: unselected, paused, cut by the stored lobe rows, restored by a
 * paint, without a volume range, and closed midway. The live-display tests check the volume-time
 * pen, the run clock, the airway tree drawn from the model and the timed screenshot. Each test
 * starts a window through MainWindowFixture and checks its results through control states and
 * picture pixels.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <limits>

#include "app/image_box.h"
#include "app/lung_picture_controller.h"
#include "graphics/airway_picture.h"
#include "graphics/live_display.h"
#include "graphics/plot_geometry.h"
#include "main_window_fixture.h"
#include "test_names.h"
#include "toolkit/font_size.h"
#include "toolkit/string_grid.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;

namespace {

// Any channel below 60 counts as dark, so pixels that are only near black still pass.
bool isBlack(QColor c) {
    return c.red() < 60 && c.green() < 60 && c.blue() < 60;
}

// The standard reference copied into slot 1 as a selected run.
void selectStandardRun(TForm1& w) {
    RunHistory& h = *w.state().session.history;
    h.slot(1) = h.slot(0);
    h.runCount = 1;
    h.selectedRun = 1;
}

// ---- the frame test ----

struct FrameCase {
    const char* name;
    float volume, last, Vmax, Vmin;
    bool due;
};

class AnimationFrameTest : public testing::TestWithParam<FrameCase> {};

// animationFrameDue writes the volume into `last` only when a frame is due.
TEST_P(AnimationFrameTest, ShowsAFrameWhenTheVolumeMovedMoreThanHalfAPercent) {
    const FrameCase& c = GetParam();
    float last = c.last;
    EXPECT_EQ(animationFrameDue(c.volume, last, c.Vmax, c.Vmin), c.due);
    EXPECT_EQ(last, c.due ? c.volume : c.last);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The change is measured against Vmax - Vmin. 0.04 / 4 = 1 % is due. 0.5 / 100 is exactly half a
// percent and is not due, since it must be more. 0.01 / 4 = 0.25 % is not due. A zero range or a
// NaN shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Volumes, AnimationFrameTest,
    testing::Values(FrameCase{"one_percent", 2.04f, 2.0f, 6.0f, 2.0f, true},
                    FrameCase{"one_percent_down", 1.96f, 2.0f, 6.0f, 2.0f, true},
                    FrameCase{"exactly_half_a_percent", 3.0f, 2.5f, 102.0f, 2.0f, false},
                    FrameCase{"a_quarter_percent", 2.01f, 2.0f, 6.0f, 2.0f, false},
                    FrameCase{"range_zero_shows_nothing", 5.0f, 3.0f, 3.0f, 3.0f, false},
                    FrameCase{"volume_not_a_number", kNaN, 3.0f, 6.0f, 2.0f, false},
                    FrameCase{"range_not_a_number", 4.0f, 3.0f, kNaN, 2.0f, false}),
    pulmora::testing_support::caseName);

// Speed 1 waits 200 ms per frame, speed 2 waits 50 ms, and speed 3 does not wait.
TEST(AnimationWait, FollowsTheSpeed) {
    EXPECT_EQ(animationWaitMs(1), 200);
    EXPECT_EQ(animationWaitMs(2), 50);
    EXPECT_EQ(animationWaitMs(3), 0);
}

// ---- the buttons ----

TEST(AnimationButtons, SpeedCyclesOneTwoThree) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // The window starts at speed 3. Each click advances the caption and AnimationSpeed together,
    // wrapping from 3 back to 1.
    EXPECT_EQ(w.designControl<QPushButton>("Button10")->text(), "3");
    for (const char* expected : {"1", "2", "3", "1"}) {
        w.designControl<QPushButton>("Button10")->click();
        EXPECT_EQ(w.designControl<QPushButton>("Button10")->text(), expected);
        EXPECT_EQ(w.lungPicture().animation.AnimationSpeed, QString(expected).toInt());
    }
}

TEST(AnimationButtons, PauseTogglesGoAndPauza) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // The test expects "pause" before any click, "go" while paused and "pauza" after resuming.
    EXPECT_EQ(w.designControl<QPushButton>("Button9")->text(), "pause");
    w.designControl<QPushButton>("Button9")->click();
    EXPECT_EQ(w.designControl<QPushButton>("Button9")->text(), "go");
    EXPECT_TRUE(w.lungPicture().animation.AnimationPaused);
    w.designControl<QPushButton>("Button9")->click();
    EXPECT_EQ(w.designControl<QPushButton>("Button9")->text(), "pauza");
    EXPECT_FALSE(w.lungPicture().animation.AnimationPaused);
}

// ---- the animation ----

TEST(Animation, WithNoRunSelectedRedrawsThePlotAndShowsNoFrame) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // A fresh window has no selected run.
    ASSERT_EQ(w.state().session.history->selectedRun, -1);
    // Both pictures are filled with magenta so the test can tell which one was redrawn: Image1
    // keeps it, and Image2 must be white again.
    w.designControl<ImageBox>("Image1")->picture().fill(Qt::magenta);
    w.designControl<ImageBox>("Image2")->picture().fill(Qt::magenta);
    w.Button8Click();
    const AnimationState& a = w.lungPicture().animation;
    EXPECT_EQ(a.framesShown, 0);
    EXPECT_EQ(w.designControl<ImageBox>("Image1")->picture().pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_EQ(w.designControl<ImageBox>("Image2")->picture().pixelColor(1, 1), QColor(Qt::white));
    EXPECT_FALSE(a.AnimationBusy);
    // After the animation ends, the buttons and the grid are enabled again and Timer1 runs again.
    EXPECT_TRUE(w.designControl<QPushButton>("Button8")->isEnabled());
    EXPECT_TRUE(w.designControl<QPushButton>("Button2")->isEnabled());
    EXPECT_TRUE(w.designControl<StringGrid>("StringGrid2")->isEnabled());
    EXPECT_TRUE(w.designControl<QTimer>("Timer1")->isActive());
}

TEST(Animation, PauseBeforeTheAnimationStopsItAtTheFirstFrame) {
    MainWindowFixture f;
    TForm1& w = f.start();
    selectStandardRun(w);
    w.designControl<QPushButton>("Button9")->click();
    ASSERT_EQ(w.designControl<QPushButton>("Button9")->text(), "go");
    const AnimationState& a = w.lungPicture().animation;

    // Events keep arriving while the animation waits; after many of them it must still be at
    // its first frame. Then "go" lets it run.
    int ticks = 0, framesWhilePaused = -1;
    bool lockedWhilePaused = false, pauseUsable = false, menusLocked = false;
    QString captionWhilePaused;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks < 30) return;
        ticker.stop();
        framesWhilePaused = a.framesShown;
        captionWhilePaused = w.designControl<QPushButton>("Button9")->text();
        lockedWhilePaused = !w.designControl<QPushButton>("Button2")->isEnabled() &&
                            !w.designControl<QPushButton>("Button8")->isEnabled() &&
                            !w.designControl<StringGrid>("StringGrid2")->isEnabled() &&
                            !w.designControl<QFrame>("Panel3")->isEnabled() &&
                            !w.designControl<QTimer>("Timer1")->isActive();
        menusLocked = !w.menuBar()->actions().first()->isEnabled();
        pauseUsable = w.designControl<QPushButton>("Button9")->isEnabled() &&
                      w.designControl<QPushButton>("Button10")->isEnabled();
        w.designControl<QPushButton>("Button9")->click();
    });
    ticker.start();
    // Button8Click returns only when the animation has ended, so everything after it sees the end
    // state.
    w.Button8Click();

    // While paused, only the first frame was shown, and everything but the pause and speed buttons
    // was locked.
    EXPECT_EQ(framesWhilePaused, 1);
    EXPECT_EQ(captionWhilePaused, "go");
    EXPECT_TRUE(lockedWhilePaused);
    EXPECT_TRUE(menusLocked);
    EXPECT_TRUE(pauseUsable);
    EXPECT_EQ(w.designControl<QPushButton>("Button9")->text(), "pauza");
    EXPECT_GT(a.framesShown, 20);
    EXPECT_TRUE(w.designControl<QPushButton>("Button8")->isEnabled());
    EXPECT_TRUE(w.designControl<QTimer>("Timer1")->isActive());
    EXPECT_FALSE(a.AnimationBusy);
}

TEST(Animation, FramesFollowTheVolumeAndEndWithTheStoredRows) {
    MainWindowFixture f;
    TForm1& w = f.start();
    selectStandardRun(w);
    SimulationRecord& run = w.state().session.history->slot(1);
    // The lobe rows end at sample 120 although the loop goes on.
    for (int n = 120; n < kLobeTableRows; ++n) run.lobeIntermediateR[n][0] = 0;
    w.designControl<ImageBox>("Image1")->picture().fill(Qt::magenta);
    w.Button8Click();
    const AnimationState& a = w.lungPicture().animation;
    EXPECT_EQ(a.AnimationFrame, 119);
    EXPECT_GT(a.framesShown, 0);
    EXPECT_LE(a.framesShown, 119);
    // The last frame is the airway tree of that run: the trachea's wall is black.
    const QImage& picture = w.designControl<ImageBox>("Image1")->picture();
    const AirwayShape s = airwayShape(recordAirwayValues(run, a.AnimationFrame), picture.width(),
                                      picture.height(), 2);
    // The trachea's left wall, halfway down, must be dark in the final frame.
    EXPECT_TRUE(isBlack(picture.pixelColor(s.TL.x, (s.TL.y + s.BL.y) / 2)));
    EXPECT_NE(picture.pixelColor(5, 5), QColor(Qt::magenta));
}

TEST(Animation, TheNextPaintAfterItBringsBackThePanelsPicture) {
    MainWindowFixture f;
    TForm1& w = f.start();
    selectStandardRun(w);
    auto* image = w.designControl<ImageBox>("Image1");
    // With a panel open the caption's time-out keeps its picture: only a paint can restore it.
    w.PanelClick(w.designControl<QFrame>("Panel2"));
    ASSERT_EQ(w.ShownPicture(), 3);
    const QImage prepared = image->picture().copy();
    w.Button8Click();
    ASSERT_GT(w.lungPicture().animation.framesShown, 0);
    ASSERT_NE(image->picture(), prepared) << "the last airway frame is on the picture";
    // Only a repaint puts the panel's picture back over the last airway frame.
    image->repaint();
    EXPECT_EQ(image->picture(), prepared);
    EXPECT_EQ(w.ShownPicture(), 3);
}

TEST(Animation, RunWithoutVolumeRangeShowsNoFrames) {
    MainWindowFixture f;
    TForm1& w = f.start();
    selectStandardRun(w);
    SimulationRecord& run = w.state().session.history->slot(1);
    // 200 equal volumes give the loop a zero volume range. The zeros after them end the curve.
    for (int n = 0; n < 200; ++n) run.volumeCurve[n] = 3.0f;
    for (int n = 200; n < kFlowVolumeSamples; ++n) run.volumeCurve[n] = 0;
    w.Button8Click();
    EXPECT_EQ(w.lungPicture().animation.framesShown, 0);
}

TEST(Animation, CloseDuringTheAnimationEndsItFirst) {
    MainWindowFixture f;
    TForm1& w = f.start();
    selectStandardRun(w);
    // The close is queued with a zero delay, so it arrives while the animation waits paused at
    // frame 1. The animation must end first, and the window closes at the next processEvents.
    w.designControl<QPushButton>("Button9")->click(); // stop at the first frame, then ask to close
    QTimer::singleShot(0, &w, [&] { w.close(); });
    w.Button8Click();
    EXPECT_EQ(w.lungPicture().animation.framesShown, 1);
    EXPECT_FALSE(w.lungPicture().animation.AnimationBusy);
    QApplication::processEvents(); // the close asked for happens now
    EXPECT_FALSE(w.isVisible());
}

// ---- the live display ----

TEST(LiveDisplay, ClockLeavesTheVolumeTimePenWhereItFoundIt) {
    MainWindowFixture f;
    TForm1& w = f.start();
    ProgramState& s = w.state();
    SimulationRecord& run = s.session.history->slot(1);
    const float times[3] = {1, 10, 20}, volumes[3] = {3, 6, 2};
    for (int k = 0; k < 3; ++k) run.vtTime[k] = times[k], run.vtVolume[k] = volumes[k];
    // The counter starts at 1 so the first step draws the plot's frame.
    s.volumeTime.VolumeTimeCounter = 1;
    RunObserver& live = w.liveDisplay();
    live.ShowLiveStep(s.session.model, run, 1); // the frame
    live.ShowLiveStep(s.session.model, run, 2); // sample 1 to 2
    // The clock is drawn between two steps. The third step must still continue the curve from the
    // second sample's point.
    live.ShowRunClock(7.5);
    live.ShowLiveStep(s.session.model, run, 3); // 2 to 3, from where the pen was

    const QImage& plot = w.designControl<ImageBox>("Image3")->picture();
    const int W = plot.width(), H = plot.height();
    auto point = [&](int k) {
        // A sample sits at x = 6 + 1.52 t percent of W and y = 92 - 8 V percent of H: t = 10 s
        // gives 21.2 %, and V = 6 l gives 44 %.
        return QPoint(PercentX(W, 6 + 1.52f * times[k]), PercentY(H, 92 - 8 * volumes[k]));
    };
    const QPoint mid = (point(1) + point(2)) / 2;
    // The middle of the segment from the second to the third sample carries the run's curve
    // colour.
    EXPECT_EQ(plot.pixelColor(mid), CurveColours[1]);

    // The clock: "7.50" and four blanks on yellow, from W minus the width of "000,00".
    EXPECT_EQ(runClockText(7.5, '.'), "7.50    ");
    EXPECT_EQ(runClockText(7.5, ','), "7,50    ");
    QFont font("DejaVu Serif");
    setFontPoints(font, 7);
    font.setFamilies({"Arial", "Liberation Sans", "DejaVu Sans"});
    // The clock's yellow background starts at W minus the width of "000,00" in the 7-point font.
    const int left = W - QFontMetrics(font).horizontalAdvance("000,00");
    const QColor yellow(0xFF, 0xFF, 0x00);
    EXPECT_EQ(plot.pixelColor(left, 1), yellow);
    EXPECT_NE(plot.pixelColor(left - 1, 1), yellow);
    int ink = 0;
    for (int y = 0; y < QFontMetrics(font).height(); ++y)
        for (int x = left; x < W; ++x) ink += isBlack(plot.pixelColor(x, y));
    // More than 5 dark pixels in that area show that the text was drawn.
    EXPECT_GT(ink, 5);
}

TEST(LiveDisplay, LiveStepDrawsTheAirwayTreeFromTheModel) {
    MainWindowFixture f;
    TForm1& w = f.start();
    ProgramState& s = w.state();
    ModelState& model = s.session.model;
    // With lobe 2 marked as limited, that lobe's segment between points 6 and 7 must be drawn red.
    model.Lim[2] = 1; // the right upper lobe is limited
    s.volumeTime.VolumeTimeCounter = 1;
    SimulationRecord& run = s.session.history->slot(1);
    run.vtTime[0] = 0.1f;
    run.vtVolume[0] = 3;
    w.liveDisplay().ShowLiveStep(model, run, 1);
    const QImage& picture = w.designControl<ImageBox>("Image1")->picture();
    const AirwayShape shape =
        airwayShape(liveAirwayValues(model), picture.width(), picture.height(), 2);
    // The trachea's right wall, halfway down, must be dark.
    EXPECT_TRUE(isBlack(picture.pixelColor(shape.TR.x, (shape.TR.y + shape.BR.y) / 2)));
    const auto& P = shape.lobes[2].P;
    const QPoint red((P[6].x + P[7].x) / 2, (P[6].y + P[7].y) / 2);
    EXPECT_EQ(picture.pixelColor(red), QColor(0xFF, 0, 0));
    // The volume-time plot got its frame.
    EXPECT_EQ(s.volumeTime.VolumeTimeCounter, 2);
}

TEST(LiveDisplay, ShotIsTakenWhenTheRecordingReachesItsTime) {
    MainWindowFixture f;
    TForm1& w = f.start();
    ProgramState& s = w.state();
    SimulationRecord& run = s.session.history->slot(1);
    for (int k = 0; k < 5; ++k) run.vtTime[k] = 0.1f * (k + 1), run.vtVolume[k] = 3;
    s.volumeTime.VolumeTimeCounter = 1;
    // Samples sit at 0.1 s steps. Step n reaches sample time 0.1 n, so the shot is due at the
    // third step.
    w.shot().atSeconds = 0.3;
    w.liveDisplay().ShowLiveStep(s.session.model, run, 1);
    w.liveDisplay().ShowLiveStep(s.session.model, run, 2);
    EXPECT_TRUE(w.shot().image.isNull());
    w.liveDisplay().ShowLiveStep(s.session.model, run, 3);
    EXPECT_FALSE(w.shot().image.isNull());
    EXPECT_EQ(w.shot().image.size(), w.size());
    // Once taken, atSeconds turns negative, so no later step takes a second picture.
    EXPECT_LT(w.shot().atSeconds, 0); // one picture only
}

} // namespace
