/*
 * Draws plots into a 400×300 RGB image through Canvas and checks single pixels against the plot
 * geometry. Pixel positions come from PercentX and PercentY, which turn a percentage of the image
 * width or height into a pixel. The flow-volume origin sits at 6 % across and 72 % down, with 11.5
 * % per litre along the volume axis and 5.6 % per l/s of flow, and expiratory, negative flow is
 * drawn upward. The tests cover axes and labels, curve colours and widths, gaps, the FEV1 tick,
 * the volume-time plot fed point by point, and the legend's placement over the teaching files.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>

#include "core/simulation_record.h"
#include "files/file_commands.h"
#include "files/simulation_file.h"
#include "graphics/flow_volume_plot.h"
#include "graphics/plot_geometry.h"
#include "graphics/volume_time_plot.h"
#include "test_names.h"
#include "toolkit/canvas.h"

using namespace pulmora;

namespace {

// The image size every test computes pixel positions from; PercentX and PercentY take these as the
// full width and height.
constexpr int W = 400, H = 300;

// Compares colours exactly, so a blended or smoothed pixel near white counts as inked.
bool isWhite(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == Qt::white;
}
bool isColour(const QImage& image, int x, int y, const QColor& c) {
    return image.pixelColor(x, y) == c;
}

// Counts pixels that are not white in a rectangle.
int inked(const QImage& image, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += !isWhite(image, x, y);
    return n;
}

// A loop that expires from 5 l to 2 l at a constant 5 l/s: a horizontal line at flow -5.
void constantExpiration(SimulationRecord& r, float flow) {
    // Sample n sits at 5 − 0.1n litres, so index 14 holds 3.6 l and index 15 holds 3.5 l; the rest
    // of the curve arrays stay as they were.
    for (int n = 0; n < 31; ++n) {
        r.volumeCurve[n] = 5.0f - 0.1f * n;
        r.flowCurve[n] = flow;
    }
}

TEST(PercentOfImage, RoundsHalfToEvenInExtendedPrecision) {
    // Rounding goes half to even: 250 × 1 % = 2.5 gives 2, 350 × 1 % = 3.5 gives 4, and 400 × 6 %
    // is exactly 24. Results are clamped to ±2600, and NaN goes to the negative end.
    EXPECT_EQ(PercentX(400, 6), 24);
    EXPECT_EQ(PercentX(250, 1.0f), 2) << "2.5 rounds to even";
    EXPECT_EQ(PercentX(350, 1.0f), 4) << "3.5 rounds to even";
    EXPECT_EQ(PercentY(300, 72), 216);
    EXPECT_EQ(PercentX(400, std::nanf("")), -2600) << "NaN is clamped, not undefined";
    EXPECT_EQ(PercentX(400, 1e30f), 2600);
}

class FlowVolumePlot : public testing::Test {
protected:
    // image is declared before canvas so it exists when canvas is built on it. Each test gets a
    // fresh image and an empty history.
    QImage image{W, H, QImage::Format_RGB32};
    Canvas canvas{image};
    std::unique_ptr<RunHistory> history = makeRunHistory();
    // Geometry of the plot in this image.
    const int x0 = PercentX(W, 6), y0 = PercentY(H, 72);
};

TEST_F(FlowVolumePlot, DrawsAxesTicksAndNumbers) {
    DrawFlowVolumePlot(canvas, *history, 1);
    const int xEnd = PercentX(W, 98);
    EXPECT_FALSE(isWhite(image, x0, y0));
    EXPECT_FALSE(isWhite(image, xEnd, y0)) << "volume axis ends at 8 l";
    EXPECT_TRUE(isWhite(image, xEnd + 2, y0));
    // The flow axis runs 12 l/s upward for expiration and 4 l/s downward, at 5.6 % of the height
    // per l/s.
    EXPECT_FALSE(isWhite(image, x0, PercentY(H, 72 - 12 * 5.6f))) << "expiratory axis to 12 l/s";
    EXPECT_FALSE(isWhite(image, x0, PercentY(H, 72 + 4 * 5.6f))) << "inspiratory axis to 4 l/s";
    // Volume ticks sit just below the axis with their numbers in a box under them. Flow ticks sit
    // 4 pixels left of the axis every 2 l/s.
    for (int n = 1; n <= 8; ++n) {
        const int x = PercentX(W, 6 + 11.5f * n);
        EXPECT_FALSE(isWhite(image, x, y0 + 3)) << "volume tick " << n;
        EXPECT_GT(inked(image, x - 6, y0 + 5, x + 8, y0 + 20), 0) << "number " << n;
    }
    for (int n = 2; n <= 12; n += 2)
        EXPECT_FALSE(isWhite(image, x0 - 4, PercentY(H, 72 - 5.6f * n))) << "flow tick " << n;
}

struct LabelCase {
    const char* name;
    int variable;
    bool flowLabels;
};

class FlowLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(FlowLabels, AppearOnlyForAirflowVariables) {
    QImage image(W, H, QImage::Format_RGB32);
    Canvas canvas(image);
    auto history = makeRunHistory();
    DrawFlowVolumePlot(canvas, *history, GetParam().variable);
    // Flow numbers are looked for just right of the flow axis, around its 12 l/s end. Variables 1
    // and 3 label it; 4 and 6 leave that box white.
    const int x = PercentX(W, 6) + 4;
    const int upper = PercentY(H, 72 - 12 * 5.6f);
    EXPECT_EQ(inked(image, x, upper - 8, x + 80, upper + 8) > 0, GetParam().flowLabels);
}

INSTANTIATE_TEST_SUITE_P(Variables, FlowLabels,
                         testing::Values(LabelCase{"total_airflow", 1, true},
                                         LabelCase{"limited_airflow", 3, true},
                                         LabelCase{"intermediate_resistance", 4, false},
                                         LabelCase{"intrathorax_pressure", 6, false}),
                         pulmora::testing_support::caseName);

TEST_F(FlowVolumePlot, SelectedRunIsThreePixelsWide) {
    // Slot 1 alone is drawn one pixel thick. Once it is the selected run, with runCount 1, the
    // rows just above and below it turn red as well.
    constantExpiration(history->slot(1), -5);
    const int y = PercentY(H, 72 - 5 * 5.6f);
    const int x = PercentX(W, 6 + 11.5f * 1.5f);
    const QColor red = CurveColours[1];
    DrawFlowVolumePlot(canvas, *history, 1);
    EXPECT_TRUE(isColour(image, x, y, red));
    EXPECT_FALSE(isColour(image, x, y - 1, red));
    history->runCount = 1;
    history->selectedRun = 1;
    DrawFlowVolumePlot(canvas, *history, 1);
    for (int dy : {-1, 0, 1}) EXPECT_TRUE(isColour(image, x, y + dy, red)) << dy;
    EXPECT_FALSE(isColour(image, x, y + 2, red));
}

TEST_F(FlowVolumePlot, TheFourthRunIsNeverDrawn) {
    // Slots 1 to 3 are drawn in these tests without setting runCount, while a curve in slot 4
    // leaves its pixels white.
    constantExpiration(history->slot(4), -3);
    DrawFlowVolumePlot(canvas, *history, 1);
    EXPECT_TRUE(isWhite(image, PercentX(W, 6 + 11.5f * 1.5f), PercentY(H, 72 - 3 * 5.6f)));
}

TEST_F(FlowVolumePlot, SegmentEndingOnZeroFlowIsInvisible) {
    SimulationRecord& r = history->slot(2);
    constantExpiration(r, -5);
    r.flowCurve[15] = 0; // sample 16: the segment 15 -> 16 dives to the axis, unseen
    DrawFlowVolumePlot(canvas, *history, 1);
    const QColor green = CurveColours[2];
    const int x15 = PercentX(W, 6 + 11.5f * 1.4f), x16 = PercentX(W, 6 + 11.5f * 1.5f);
    // yMid lies halfway between the curve's row and the axis, where a segment diving to zero flow
    // would have to pass.
    const int yMid = (PercentY(H, 72 - 5 * 5.6f) + y0) / 2;
    int greenPixels = 0;
    for (int x = x15; x <= x16; ++x)
        for (int y = yMid - 3; y <= yMid + 3; ++y) greenPixels += isColour(image, x, y, green);
    EXPECT_EQ(greenPixels, 0);
    EXPECT_TRUE(isColour(image, PercentX(W, 6 + 11.5f * 2.5f), PercentY(H, 72 - 5 * 5.6f), green))
        << "the curve goes on after the gap";
}

// With fev1 1, flowAtFev1 −2 and a non-zero frc, a tick in the slot's colour rises from the point
// one litre along the volume axis at the 2 l/s row. The pixels 4 and 8 above it are coloured and
// the pixel 10 above is not.
TEST_F(FlowVolumePlot, Fev1TickRisesEightPixelsFromTheOneSecondPoint) {
    SimulationRecord& r = history->slot(3);
    constantExpiration(r, -5);
    r.fev1 = 1.0f;
    r.flowAtFev1 = -2.0f;
    r.frc = 2.0f;
    DrawFlowVolumePlot(canvas, *history, 1);
    const int x = PercentX(W, 6 + 11.5f);
    const int y = PercentY(H, 72 - 2 * 5.6f);
    const QColor purple = CurveColours[3];
    EXPECT_TRUE(isColour(image, x, y - 4, purple));
    EXPECT_TRUE(isColour(image, x, y - 8, purple));
    EXPECT_FALSE(isColour(image, x, y - 10, purple));
    r.frc = 0; // no FRC: no tick
    DrawFlowVolumePlot(canvas, *history, 1);
    EXPECT_FALSE(isColour(image, x, y - 4, purple));
}

// The reference's FRC of 3 l appears as a silver line at 92 − 8·3 % of the height. The volume
// scale is therefore 8 % per litre from 92 %, and the time axis sits at 84 % and reaches 60 s at 6
// + 1.52·60 = 97.2 %. Sample k lies at k/10 s. The pixel just left of 1 s is white after the first
// call and coloured once all 100 calls have drawn a segment per sample, moving VolumeTimeCounter
// from 1 to 101.
TEST(VolumeTimePlot, FrameThenOneSegmentPerSample) {
    QImage image(W, H, QImage::Format_RGB32);
    Canvas canvas(image);
    auto history = makeRunHistory();
    history->slot(0).frc = 3.0f;
    SimulationRecord& run = history->slot(1);
    for (int k = 1; k <= 100; ++k) {
        run.vtTime[k - 1] = k / 10.0f;
        run.vtVolume[k - 1] = 4.0f;
    }
    VolumeTimePlot plot;
    plot.VolumeTimeCounter = 1;
    DrawVolumeTimePoint(plot, canvas, *history, 1);
    const int axisY = PercentY(H, 84);
    EXPECT_FALSE(isWhite(image, PercentX(W, 97.2f), axisY)) << "time axis to 60 s";
    EXPECT_TRUE(isColour(image, PercentX(W, 50), PercentY(H, 92 - 8 * 3), QColor(0xC0, 0xC0, 0xC0)))
        << "the reference's FRC in silver";
    const int y = PercentY(H, 92 - 8 * 4);
    const int x10 = PercentX(W, 6 + 1.52f * 10);
    EXPECT_TRUE(isWhite(image, x10 - 2, y));
    for (int k = 2; k <= 100; ++k) DrawVolumeTimePoint(plot, canvas, *history, 1);
    EXPECT_EQ(plot.VolumeTimeCounter, 101);
    EXPECT_TRUE(isColour(image, x10 - 2, y, CurveColours[1]));
}

TEST(VolumeTimePlot, RedrawOfARunWithoutSamplesDrawsNothing) {
    QImage image(W, H, QImage::Format_RGB32);
    // The image is filled blue, not white, so that any drawing, a white background included, would
    // show.
    image.fill(Qt::blue);
    Canvas canvas(image);
    auto history = makeRunHistory();
    history->runCount = 1;
    history->selectedRun = 1;
    VolumeTimePlot plot;
    RedrawVolumeTimeCurve(plot, canvas, *history);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue)) << "not even the frame";
}

} // namespace

namespace {

// Text is smoothed: its colour shows nearly, not exactly, in its strokes.
bool nearly(const QColor& seen, const QColor& wanted) {
    // A colour counts as near when its RGB distance is under 40: red off by 30 and green off by 20
    // still passes, because 900 + 400 < 1600.
    const int dr = seen.red() - wanted.red(), dg = seen.green() - wanted.green(),
              db = seen.blue() - wanted.blue();
    return dr * dr + dg * dg + db * db < 40 * 40;
}

// The legend: a line per drawn curve in the curve's colour, in the top right corner, which the
// loops of the shipped teaching cases never reach.
TEST(FlowVolumeLegend, NamesEachDrawnCurveInItsColourAboveEveryTeachingCasesLoops) {
    const char* cases[] = {"asthma.spi",
                           "copd.spi",
                           "restriction.spi",
                           "left-main-bronchus.spi",
                           "lobar-obstruction.spi",
                           "upper-airway-obstruction.spi"};
    for (const char* name : cases) {
        auto history = makeRunHistory();
        // Each teaching file is opened from the build's simulations folder and counted, as after
        // any load, before it is drawn.
        const FileResult read =
            openSimulationFile(std::string(PULMORA_BIN_DIR "/simulations/") + name, *history);
        ASSERT_TRUE(read.ok) << name;
        CountRunsAfterLoading(*history);
        QImage image(W, H, QImage::Format_RGB32);
        Canvas canvas(image);
        DrawFlowVolumePlot(canvas, *history, 1);
        // Where the legend is: from its first line down to its last, right of the middle.
        int top = H, bottom = 0;
        // Searches the top third of the image, right half, for the colour of each shown slot from
        // reference slot 0 up to min(runCount, kShownRuns), widening top and bottom to cover every
        // legend line.
        for (int slot = 0; slot <= std::min(history->runCount, kShownRuns); ++slot) {
            bool found = false;
            for (int y = 0; y < H / 3; ++y)
                for (int x = W / 2; x < W; ++x)
                    if (nearly(image.pixelColor(x, y), CurveColours[slot])) {
                        found = true;
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            EXPECT_TRUE(found) << name << ": no legend line for slot " << slot;
        }
        // No loop rises into those rows: its largest expiratory flow stays below them.
        const float legendFlow = (72.0f - 100.0f * float(bottom + 1) / float(H)) / 5.6f;
        for (int slot = 0; slot <= kShownRuns; ++slot)
            for (float flow : history->slot(slot).flowCurve)
                EXPECT_GT(flow, -legendFlow) << name << " slot " << slot;
    }
}

} // namespace
