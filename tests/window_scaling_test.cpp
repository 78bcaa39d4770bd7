// The window on screens of every size: the scale it takes, what grows with it, the check of
// its own layout, and laying out again when the window is made smaller and larger.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "app/image_box.h"
#include "app/layout_report.h"
#include "app/lung_picture_controller.h"
#include "app/main_window_layout.h"
#include "graphics/airway_picture.h"
#include "line_thickness.h"
#include "main_window_fixture.h"
#include "test_names.h"
#include "toolkit/string_grid.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;
using pulmora::testing_support::medianLineThickness;

namespace {

QString problemsText(const LayoutReport& report) {
    QString text;
    for (const LayoutProblem& p : report.problems)
        text += p.kind + " " + p.control + ": " + p.detail + "\n";
    return text;
}

// ---- The scale ----

struct ScaleCase {
    const char* name;
    int screenWidth, maxClientWidth, maxClientHeight;
    int expected; // M
};

class ScaleWidth : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleWidth, IsTheScreensAsFarAsTheDesignedAreaFits) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(LayoutScaleWidth(c.screenWidth, c.maxClientWidth, c.maxClientHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScaleWidth,
    testing::Values(ScaleCase{"design screen with room to spare", 1280, 1280, 980, 1280},
                    ScaleCase{"exactly the designed client area", 1280, 1000, 700, 1280},
                    ScaleCase{"1024 screen keeps its width", 1024, 1024, 730, 1024},
                    ScaleCase{"wide screen limited by its height", 1920, 1920, 1000, 1828},
                    ScaleCase{"2560 x 1440 under a title bar", 2560, 2560, 1380, 2523},
                    ScaleCase{"narrow window limited by its width", 1280, 900, 1000, 1152},
                    ScaleCase{"tiny logical screen stays legible", 512, 512, 350, 1024}),
    pulmora::testing_support::caseName);

TEST(ScaleWidth, ClientAreaIsNeverBelowTheDesignedOne) {
    EXPECT_EQ(LayoutClientArea(1280, 900, 600).width, 1000);
    EXPECT_EQ(LayoutClientArea(1280, 900, 600).height, 700);
    EXPECT_EQ(LayoutClientArea(2560, 2560, 1380).width, 2560);
    EXPECT_EQ(LayoutClientArea(2560, 2560, 1380).height, 1400) << "2000 x 1400 designed at 2x";
    EXPECT_EQ(LayoutClientArea(1024, 1024, 730).height, 730);
}

TEST(ScaleWidth, ButtonsCornersAndTableFontGrowWithTheScale) {
    LayoutInput in;
    in.screenWidth = 2560;
    in.screenHeight = 1440;
    in.clientWidth = 2000;
    in.clientHeight = 1400;
    in.comboHeight = 42;
    const MainWindowLayout L = LayoutMainWindow(in);
    EXPECT_EQ(L.Button2.width, 180);
    EXPECT_EQ(L.Button2.height, 80);
    EXPECT_EQ(L.Button11.width, 90);
    EXPECT_EQ(L.GroupBox1.width, 180);
    EXPECT_EQ(L.Button3.height, 40);
    EXPECT_EQ(L.panel6CornerEllipse, 60);
    EXPECT_EQ(L.grid1FontPixels, 26) << "10 points, twice";
    EXPECT_EQ(L.Panel1.top - L.Panel5.top, 30) << "the frames' headers stay uncovered";
    in.screenHeight = 768;
    EXPECT_EQ(LayoutMainWindow(in).grid1FontPixels, 22) << "the window font, twice";
}

TEST(ScaleWidth, LungPartCaptionKeepsClearOfTheAirwayFrame) {
    LayoutInput in;
    in.clientWidth = 1000;
    in.clientHeight = 700;
    in.comboHeight = 21;
    in.label56 = {100, 40}; // a caption taller than the combo box's room
    const MainWindowLayout L = LayoutMainWindow(in);
    EXPECT_GE(L.Panel5.top - L.Panel6.top, 5 + 40);
}

// ---- The window on screens of every size (off-screen: the layout, not the window manager) ----

struct ScreenCase {
    const char* name;
    ScreenSize screen;
};

class WindowOnScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(WindowOnScreen, EveryCaptionFitsAndNothingOverlaps) {
    MainWindowFixture f;
    f.window =
        std::make_unique<TForm1>(f.folder.path(), GetParam().screen, f.recordingInteraction());
    TForm1& w = *f.window;
    w.show();
    QApplication::processEvents();
    const LayoutReport report = CheckMainWindowLayout(w, w.controls(), true);
    EXPECT_TRUE(report.problems.empty()) << problemsText(report).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowOnScreen,
    testing::Values(ScreenCase{"1024x768", {1024, 768}}, ScreenCase{"1280x800", {1280, 800}},
                    ScreenCase{"1280x1024", {1280, 1024}}, ScreenCase{"1600x1000", {1600, 1000}},
                    ScreenCase{"1920x1080", {1920, 1080}}, ScreenCase{"2560x1440", {2560, 1440}},
                    ScreenCase{"3840x2160", {3840, 2160}},
                    ScreenCase{"1280x800 with a panel", {1280, 800, 1280, 760}}),
    pulmora::testing_support::caseName);

TEST(WindowOnScreen, TableFontFollowsTheScreenHeightNotTheFreePart) {
    MainWindowFixture f;
    auto pixels = [&f](ScreenSize screen) {
        f.window = std::make_unique<TForm1>(f.folder.path(), screen, f.recordingInteraction());
        return f.window->designControl<StringGrid>("StringGrid1")->font().pixelSize();
    };
    // A 1024-pixel screen with a tall panel leaves less than 768 pixels to the window.
    EXPECT_EQ(pixels({1280, 1024, 1280, 700}), 13) << "10 points";
    EXPECT_EQ(pixels({1280, 768}), 11) << "the window font";
}

// ---- The check itself finds what is wrong ----

TEST(LayoutCheck, FindsAClippedCaptionAndACoveredHeader) {
    MainWindowFixture f;
    TForm1& w = f.start();
    w.designControl<QPushButton>("Button11")->setText("reset every slider at once");
    QLabel* header = w.label("Label5");
    header->move(header->x(), header->y() + 20); // down under the first slider panel
    const LayoutReport report = CheckMainWindowLayout(w, w.controls(), true);
    const QString problems = problemsText(report);
    EXPECT_TRUE(problems.contains("clipped Button11")) << problems.toStdString();
    EXPECT_TRUE(problems.contains("overlap Label5 Panel1")) << problems.toStdString();
}

TEST(LayoutCheck, FindsTheHistoryTableBelowTheShownArea) {
    MainWindowFixture f;
    TForm1& w = f.start();
    auto* grid = w.designControl<StringGrid>("StringGrid2");
    grid->move(grid->x(), w.controls().client->height() - grid->height() / 2);
    const QString problems = problemsText(CheckMainWindowLayout(w, w.controls(), true));
    EXPECT_TRUE(problems.contains("outside StringGrid2")) << problems.toStdString();
}

// ---- Smaller and back ----

TEST(WindowResize, SmallerScrollsKeepsTheContentsAndComesBackToTheSameLayout) {
    MainWindowFixture f;
    TForm1& w = f.start();
    QApplication::processEvents();
    const QStringList maximized = CheckMainWindowLayout(w, w.controls(), true).geometry;
    w.ShowComment(1);
    const QString comment = w.designControl<QTextEdit>("RichEdit1")->toPlainText();

    w.resize(900, 600);
    QApplication::processEvents();
    auto* area = w.findChild<QScrollArea*>("ClientScroll");
    ASSERT_NE(area, nullptr);
    EXPECT_GE(w.controls().client->width(), 1000) << "the designed layout is kept";
    EXPECT_GE(w.controls().client->height(), 700);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0) << "and scrolls";
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    const LayoutReport small = CheckMainWindowLayout(w, w.controls(), false);
    EXPECT_TRUE(small.problems.empty()) << problemsText(small).toStdString();
    EXPECT_EQ(w.designControl<QTextEdit>("RichEdit1")->toPlainText(), comment);

    w.resize(1280, 1024);
    QApplication::processEvents();
    EXPECT_EQ(CheckMainWindowLayout(w, w.controls(), true).geometry, maximized);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
}

// The airway drawing is composed in a buffer of the picture area's size, and the region
// pictures are shown from copies smoothed to it: when the area grows (a larger window, another
// screen) they grow with it, so a run's airway tree is drawn at the new size rather than
// stretched from the old one.
TEST(WindowResize, AirwayDrawingAndPicturesFollowThePictureArea) {
    MainWindowFixture f;
    TForm1& w = f.start();
    QApplication::processEvents();
    auto* picture = w.designControl<ImageBox>("Image1");
    const QSize before = picture->size();
    w.SetScreen({1920, 1080});
    w.resize(1920, 1040);
    QApplication::processEvents();
    ASSERT_NE(picture->size(), before) << "the picture area grew";
    const PictureResources& p = w.lungPicture().pictures;
    EXPECT_EQ(p.PictureBuffer.deviceIndependentSize().toSize(), picture->size());
    EXPECT_EQ(p.BackgroundPicture.size(), p.PictureBuffer.size());
    for (int k = 1; k <= kRegionPictures; ++k)
        EXPECT_EQ(p.ShownPictures[k].size(), p.PictureBuffer.size()) << k;

    // A run's last frame fills the picture with the airway tree drawn at the area's size: its
    // lines are the pen's 2 pixels, not widened by a stretch.
    w.Button2Click();
    const QImage shown = picture->picture().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), picture->size());
    EXPECT_EQ(medianLineThickness(shown, Qt::black), 2);
}

} // namespace
