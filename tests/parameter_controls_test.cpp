/*
 * Tests the parameter controls of the main window. Each test starts a fresh window from
 * MainWindowFixture and finds its sliders by the names TrackBar1 to TrackBar9. Panel clicks,
 * chosen per lung part, decide which sliders are enabled. Slider moves write the session
 * parameters, the history table and the comment box, and the reset buttons restore the parameters.
 * The option menu moves TrackBar9 between options without losing their values, and a slider's
 * value appears as a tooltip while dragged and afterwards.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>

#include "main_window_fixture.h"
#include "test_names.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;

namespace {

// Checks TrackBar1 to TrackBar8 only, the option slider TrackBar9 left out, and lists them in
// ascending order so the result compares directly with a case's list.
std::vector<int> enabledSliders(const TForm1& w) {
    std::vector<int> on;
    for (int k = 1; k <= 8; ++k)
        if (w.designControl<TrackBar>(QString("TrackBar%1").arg(k))->isEnabled()) on.push_back(k);
    return on;
}

void clickPanel(QFrame* panel) {
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(2, 2));
}

struct EnableCase {
    const char* name;
    // A lung-part menu item triggered before the panel click.
    const char* lungPartItem; // nullptr: "Both lungs"
    const char* panel;
    std::vector<int> enabled;
};

class EnableRules : public testing::TestWithParam<EnableCase> {};

TEST_P(EnableRules, OpenOnlyThePanelsSlidersLessTheLobeLimits) {
    const EnableCase& c = GetParam();
    MainWindowFixture f;
    TForm1& w = f.start();
    EXPECT_TRUE(enabledSliders(w).empty()) << "before any panel is clicked no slider moves";
    if (c.lungPartItem) w.menuItem(c.lungPartItem)->trigger();
    clickPanel(w.findChild<QFrame*>(c.panel));
    EXPECT_EQ(enabledSliders(w), c.enabled);
    // TrackBar4 stays hidden, which is why it is in no enabled list.
    EXPECT_TRUE(w.designControl<TrackBar>("TrackBar4")->isHidden());
}

// A lobe loses sliders its lung part does not have: Panel2 keeps only 3, Panel4 only 8, and Panel1
// enables none.
INSTANTIATE_TEST_SUITE_P(
    Panels, EnableRules,
    testing::Values(EnableCase{"main", nullptr, "Panel1", {1}},
                    EnableCase{"middle", nullptr, "Panel2", {2, 3}},
                    EnableCase{"peripheral", nullptr, "Panel3", {5, 6}},
                    EnableCase{"lungs", nullptr, "Panel4", {7, 8}},
                    EnableCase{"lobe_has_no_main_airway", "Leftupperlobe1", "Panel1", {}},
                    EnableCase{"lobe_has_no_size", "Leftupperlobe1", "Panel4", {8}},
                    EnableCase{
                        "lobe_middle_keeps_the_bronchus", "Rightmiddlelobe1", "Panel2", {3}}),
    pulmora::testing_support::caseName);

TEST(Sliders, WriteTheCellTheHistoryRowAndTheComment) {
    MainWindowFixture f;
    TForm1& w = f.start();
    clickPanel(w.designControl<QFrame>("Panel2"));
    w.designControl<TrackBar>("TrackBar3")->setPosition(600);
    // Position 600 of TrackBar3 becomes 1600 in cell 2 of both lungs and "   1600" in column 3 of
    // the history table.
    EXPECT_EQ(w.state().session.parameters.cell(kBothLungs, 2), 1600);
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(3, 0), "   1600");
    EXPECT_FALSE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().isEmpty())
        << "the slider's comment";
}

TEST(Sliders, PlacingAnOffGridValueWritesBackTheSliderValue) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // 150 lies off the slider's grid; placing the sliders puts TrackBar1 at 258 and writes the
    // slider's own value, 149, back into the parameters.
    w.state().session.history->slot(0).parameterMatrix[lungPartRow(kBothLungs)][0] = 150;
    w.PlaceSliders(0, false);
    EXPECT_EQ(w.designControl<TrackBar>("TrackBar1")->position(), 258);
    EXPECT_EQ(w.state().session.parameters.cell(kBothLungs, 0), 149);
}

TEST(Sliders, ChoosingALungPartWithEqualValuesFiresNothing) {
    MainWindowFixture f;
    TForm1& w = f.start();
    w.menuItem("Leftlung1")->trigger();
    // No slider changes, so no slider comment appears; the box is either empty or holds a text
    // containing "complete".
    EXPECT_TRUE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().trimmed().isEmpty() ||
                w.designControl<QTextEdit>("RichEdit1")->toPlainText().contains("complete"))
        << "no slider comment";
    EXPECT_EQ(w.label("Label56")->text(), "Left lung");
    EXPECT_TRUE(w.menuItem("Leftlung1")->isChecked());
    EXPECT_FALSE(w.menuItem("Bothlungs1")->isChecked());
}

TEST(ResetButtons, ResetAtInitialPositionsOnlyClearsTheComment) {
    MainWindowFixture f;
    TForm1& w = f.start();
    w.designControl<QTextEdit>("RichEdit1")->setPlainText("something");
    const ParameterSet before = w.state().session.parameters;
    // At the start positions Button1 changes no parameter or option and only clears the comment
    // box.
    QTest::mouseClick(w.designControl<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(w.state().session.parameters.matrix, before.matrix);
    EXPECT_EQ(w.state().session.parameters.options, before.options);
    EXPECT_TRUE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().isEmpty());
}

TEST(ResetButtons, ResetAllAfterEditingTheLeftLungReturnsEverythingTo100) {
    MainWindowFixture f;
    TForm1& w = f.start();
    w.menuItem("Leftlung1")->trigger();
    clickPanel(w.designControl<QFrame>("Panel3"));
    w.designControl<TrackBar>("TrackBar5")->setPosition(400);
    // A right-lobe cell is set directly, outside the sliders, so the reset must also reach cells
    // no slider touched.
    w.state().session.parameters.cell(kRightLowerLobe, 7) = 50;
    w.designControl<TrackBar>("TrackBar9")->setPosition(0);
    EXPECT_EQ(w.state().session.parameters.cell(kLeftLung, 4), 400);
    EXPECT_EQ(w.state().session.parameters.option(1), 25);
    // Button11 returns every cell of every row and every option to 100.
    QTest::mouseClick(w.designControl<QPushButton>("Button11"), Qt::LeftButton);
    for (const auto& row : w.state().session.parameters.matrix)
        for (double v : row) EXPECT_EQ(v, 100.0);
    for (double o : w.state().session.parameters.options) EXPECT_EQ(o, 100.0);
}

TEST(Options, MenuItemChoosesTheSliderAndTheColumn) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // Position 0 gives option 1 the value 25 and position 400 the value 400.
    w.designControl<TrackBar>("TrackBar9")->setPosition(0);
    EXPECT_EQ(w.state().session.parameters.option(1), 25);
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid3")->cells(0, 0), "   25");
    w.designControl<TrackBar>("TrackBar9")->setPosition(400);
    EXPECT_EQ(w.state().session.parameters.option(1), 400);
    // N21 switches TrackBar9 to option 2, whose value of 100 puts it at position 200, while option
    // 1 keeps 400.
    w.menuItem("N21")->trigger();
    EXPECT_EQ(w.label("Label53")->text(), "expiration rapidity");
    EXPECT_EQ(w.designControl<TrackBar>("TrackBar9")->position(), 200) << "option 2 is still 100";
    EXPECT_EQ(w.state().session.parameters.option(1), 400) << "option 1 kept its value";
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid3")->cells(0, 4), "   100");
    EXPECT_FALSE(w.menuItem("N51")->isEnabled());
}

} // namespace

namespace {

struct ValueTipCase {
    const char* name;
    int slider;      // TrackBar1 ... 9
    int position;    // where it is moved
    const char* tip; // its value in percent
};

class SliderValue : public testing::TestWithParam<ValueTipCase> {};

// While the slider is dragged its value shows beside the mouse; afterwards it is its tooltip.
TEST_P(SliderValue, ShowsWhileDraggedAndInTheTooltip) {
    const ValueTipCase& c = GetParam();
    MainWindowFixture f;
    TForm1& w = f.start();
    // PanelClick is called directly instead of through a mouse click.
    w.PanelClick(w.designControl<QFrame>("Panel3"));
    auto* slider = w.designControl<TrackBar>(QString("TrackBar%1").arg(c.slider));
    // Holding the slider down makes the move count as a drag, so its value shows in the tooltip;
    // after release and hiding, the slider's own tooltip keeps the same text.
    slider->setSliderDown(true);
    slider->setPosition(c.position);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString(c.tip));
    slider->setSliderDown(false);
    QToolTip::hideText();
    EXPECT_EQ(slider->toolTip(), QString(c.tip));
}

INSTANTIATE_TEST_SUITE_P(Sliders, SliderValue,
                         testing::Values(ValueTipCase{"peripheral_resistance", 5, 400, "400 %"},
                                         ValueTipCase{"option", 9, 400, "400 %"}),
                         pulmora::testing_support::caseName);

} // namespace
