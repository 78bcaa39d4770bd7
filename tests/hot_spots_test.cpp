/*
 * Tests the hot-spot feature from the text format up to the mouse on the main window.
 * Semicolon-separated text is split into lines and fields, and fields are read as whole numbers
 * only when all of the field is a number. A file is then loaded into a StringGrid that grows but
 * never shrinks and stays within fixed limits even for junk input. Window tests start a TForm1
 * through MainWindowFixture, fill its "tparm" grid with setTable and turn percents into Image1
 * pixels with at. They then check the hovered row, the picture shown, the Memo1 caption, the
 * active panel and the help pages the fixture records.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/image_box.h"
#include "graphics/hot_spots.h"
#include "graphics/live_display.h"
#include "main_window_fixture.h"
#include "test_names.h"
#include "toolkit/string_grid.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;

namespace {

// ---- the file format ----

struct ParseCase {
    const char* name;
    const char* text;
    // Expected result: one inner list per text line, holding that line's fields in order.
    HotSpotLines lines;
};

class HotSpotParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(HotSpotParsing, SplitsLinesAndFields) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseHotSpotText(c.text), c.lines);
}

// A trailing separator adds no field, yet empty fields before a separator are kept. An empty line
// stays as an empty field list rather than being dropped. "\r\n" is one line end and a lone "\r"
// ends a line too. Blanks are not trimmed, and empty text gives no lines at all.
INSTANTIATE_TEST_SUITE_P(
    Format, HotSpotParsing,
    testing::Values(ParseCase{"fields", "1;50;12;2;trachea\n", {{"1", "50", "12", "2", "trachea"}}},
                    ParseCase{"trailing_separator_adds_no_field", "a;b;\n", {{"a", "b"}}},
                    ParseCase{"empty_fields_between_separators", ";;x\n", {{"", "", "x"}}},
                    ParseCase{"empty_line_sets_nothing", "a\n\nb\n", {{"a"}, {}, {"b"}}},
                    ParseCase{"no_final_line_end", "a;b\nc", {{"a", "b"}, {"c"}}},
                    ParseCase{"crlf_is_one_line_end", "a\r\nb\r\n", {{"a"}, {"b"}}},
                    ParseCase{"lone_cr_ends_a_line", "a\rb", {{"a"}, {"b"}}},
                    ParseCase{"blanks_are_kept", " 5 ; 6\n", {{" 5 ", " 6"}}},
                    ParseCase{"empty_file", "", {}}),
    pulmora::testing_support::caseName);

struct NumberCase {
    const char* name;
    const char* text;
    // std::nullopt where the field must be refused.
    std::optional<int> value;
};

class WholeNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumbers, AreReadOnlyWhenTheWholeFieldIsANumber) {
    EXPECT_EQ(parseWholeNumber(GetParam().text), GetParam().value);
}

// A leading blank is accepted but a trailing one is refused, and only one sign is allowed.
// 99999999999 is refused because it exceeds 2147483647, the largest int.
INSTANTIATE_TEST_SUITE_P(Format, WholeNumbers,
                         testing::Values(NumberCase{"plain", "12", 12},
                                         NumberCase{"leading_blank", " 7", 7},
                                         NumberCase{"negative", "-3", -3},
                                         NumberCase{"plus", "+4", 4},
                                         NumberCase{"fraction", "12.5", std::nullopt},
                                         NumberCase{"empty", "", std::nullopt},
                                         NumberCase{"trailing_blank", "7 ", std::nullopt},
                                         NumberCase{"two_signs", "+-5", std::nullopt},
                                         NumberCase{"too_large", "99999999999", std::nullopt},
                                         NumberCase{"text", "two", std::nullopt}),
                         pulmora::testing_support::caseName);

// ---- loading into the grid ----

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    // Every call writes the same file name in the directory, so a second call in one directory
    // truncates and replaces the first file.
    const QString path = dir.filePath("F000.dat");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Fifty lines into a 40-row grid raise rowCount to 50, with line i in row i. A three-line file
// leaves the 40 rows, and every cell that no line or field reaches keeps its text.
TEST(LoadHotSpotTable, GrowsTheGridAndNeverShrinksIt) {
    QTemporaryDir dir;
    StringGrid grid;
    grid.setColCount(5);
    grid.setRowCount(40);
    QByteArray fifty;
    for (int i = 0; i < 50; ++i) fifty += QByteArray::number(i) + ";1;2;3\n";
    ASSERT_TRUE(LoadHotSpotTable(writeFile(dir, fifty), grid));
    EXPECT_EQ(grid.rowCount(), 50);
    EXPECT_EQ(grid.cells(0, 49), "49");

    StringGrid small;
    small.setColCount(5);
    small.setRowCount(40);
    small.setCells(0, 10, "kept");
    small.setCells(4, 1, "kept too");
    ASSERT_TRUE(LoadHotSpotTable(writeFile(dir, "head\n1;50;50\n2;60;60\n"), small));
    EXPECT_EQ(small.rowCount(), 40);
    EXPECT_EQ(small.cells(0, 0), "head");
    EXPECT_EQ(small.cells(2, 2), "60");
    EXPECT_EQ(small.cells(0, 10), "kept");
    EXPECT_EQ(small.cells(4, 1), "kept too"); // a field the line does not reach
}

TEST(LoadHotSpotTable, MissingFileIsReportedAndLeavesTheGrid) {
    QTemporaryDir dir;
    QStringList messages;
    StringGrid grid;
    UserInteraction ui;
    // Collects each message text; the handler answers true.
    ui.message = [&](MessageKind, const QString& text) {
        messages << text;
        return true;
    };
    setUserInteraction(grid, ui);
    grid.setColCount(5);
    grid.setRowCount(40);
    grid.setCells(1, 1, "50");
    // The file lies in a directory that does not exist, so the open fails.
    const QString path = dir.filePath("none/F000.dat");
    EXPECT_FALSE(LoadHotSpotTable(path, grid));
    // The message is "File not found:" directly followed by the path, with no blank between them.
    EXPECT_EQ(messages, QStringList{"File not found:" + path});
    EXPECT_EQ(grid.cells(1, 1), "50");
    EXPECT_EQ(grid.rowCount(), 40);
}

struct HostileCase {
    const char* name;
    // A plain function pointer, so each case supplies a lambda without captures.
    QByteArray (*make)();
};

class HostileHotSpotFile : public testing::TestWithParam<HostileCase> {};

// Loading must succeed even for junk. The grid must end no smaller than its starting 40 rows and
// no larger than the row and column limits. The hit test at (50, 50) only has to return on the
// loaded table; its result is not checked.
TEST_P(HostileHotSpotFile, LoadsWithinTheLimits) {
    QTemporaryDir dir;
    StringGrid grid;
    grid.setColCount(5);
    grid.setRowCount(40);
    ASSERT_TRUE(LoadHotSpotTable(writeFile(dir, GetParam().make()), grid));
    EXPECT_LE(grid.rowCount(), kHotSpotRowLimit);
    EXPECT_LE(grid.colCount(), kHotSpotColumnLimit);
    EXPECT_GE(grid.rowCount(), 40);
    // The table still answers a hit test.
    (void)findHotSpotRow(grid, 50, 50);
}

// 3 << 20 is 3,145,728 bytes on one line with no line end, and 2 << 20 gives 2,097,152 empty
// lines. The separator cases put 200,000 and 100,000 fields on two lines, far more than the column
// limit can hold.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileHotSpotFile,
    testing::Values(
        HostileCase{"one_very_long_line", [] { return QByteArray(3 << 20, 'a'); }},
        HostileCase{"thousands_of_fields",
                    [] { return QByteArray(200000, ';') + "\n" + QByteArray(100000, ';'); }},
        HostileCase{"millions_of_empty_lines", [] { return QByteArray(2 << 20, '\n'); }},
        HostileCase{"binary_bytes",
                    [] {
                        QByteArray b;
                        // 131 is odd, so i * 131 % 256 runs through all 256 byte values in every
                        // 256 steps, newlines and "\r" included.
                        for (int i = 0; i < 70000; ++i) b.append(static_cast<char>(i * 131 % 256));
                        return b;
                    }},
        HostileCase{"numbers_beyond_int",
                    [] {
                        // 2147483647 and -2147483648 are exactly the int bounds and must still
                        // parse, while ±99999999999 lie beyond them.
                        return QByteArray(
                            "h\n1;99999999999;-99999999999;5\n1;2147483647;-2147483648;4");
                    }}),
    pulmora::testing_support::caseName);

// ---- the hit test on the window ----

// Puts rows into the window's table, after its heading row; the rest of the 40 rows stay empty.
void setTable(TForm1& w, std::initializer_list<std::array<const char*, 4>> rows) {
    // Every row from 1 down is cleared in every column, so rows left from the startup table cannot
    // hit. The heading in row 0 stays.
    for (int r = 1; r < w.designControl<StringGrid>("tparm")->rowCount(); ++r)
        for (int c = 0; c < w.designControl<StringGrid>("tparm")->colCount(); ++c)
            w.designControl<StringGrid>("tparm")->setCells(c, r, "");
    int r = 1;
    for (const auto& row : rows) {
        // Fields go to columns 0 to 3: the row number, x percent, y percent and the group.
        for (int c = 0; c < 4; ++c) w.designControl<StringGrid>("tparm")->setCells(c, r, row[c]);
        ++r;
    }
}

// The pixel of Image1 whose position rounds to (xp, yp) percent.
QPoint at(const TForm1& w, int xp, int yp) {
    // For an image 400 pixels wide, 36 % gives lround(144.0) = 144.
    const int X =
        static_cast<int>(std::lround(xp * w.designControl<ImageBox>("Image1")->width() / 100.0));
    const int Y =
        static_cast<int>(std::lround(yp * w.designControl<ImageBox>("Image1")->height() / 100.0));
    // The expectations assert that positionPercent maps the pixel back to the same percent, so the
    // offsets a test adds are exact percents.
    EXPECT_EQ(positionPercent(X, w.designControl<ImageBox>("Image1")->width()), xp);
    EXPECT_EQ(positionPercent(Y, w.designControl<ImageBox>("Image1")->height()), yp);
    return {X, Y};
}

struct DistanceCase {
    const char* name;
    int dx, dy; // percent away from the hot-spot
    bool hit;
};

class HotSpotDistance : public testing::TestWithParam<DistanceCase> {};

// The cases bound the reach: 4 off on both axes hits, while 5 off on either axis misses. (-4, -4)
// hits although its straight-line distance is about 5.7, so each axis is held below 5 on its own.
TEST_P(HotSpotDistance, HitsOnlyWithinLessThanFivePercent) {
    const DistanceCase& c = GetParam();
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "50", "40", "3"}}});
    const QPoint p = at(w, 50 + c.dx, 40 + c.dy);
    w.FindHotSpot(p.x(), p.y());
    // The hovered value is the row's first field, 1. A hit shows the row's group 3 as picture 3; a
    // miss shows picture 1.
    EXPECT_EQ(w.lungPicture().HoveredHotSpot, c.hit ? 1 : -1);
    EXPECT_EQ(w.ShownPicture(), c.hit ? 3 : 1);
    EXPECT_EQ(w.designControl<QLabel>("Memo1")->isVisible(), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Radius, HotSpotDistance,
                         testing::Values(DistanceCase{"on_the_point", 0, 0, true},
                                         DistanceCase{"four_right", 4, 0, true},
                                         DistanceCase{"four_up_four_left", -4, -4, true},
                                         DistanceCase{"five_right", 5, 0, false},
                                         DistanceCase{"five_left", -5, 0, false},
                                         DistanceCase{"five_down", 0, 5, false},
                                         DistanceCase{"four_across_five_up", 4, -5, false}),
                         pulmora::testing_support::caseName);

// Both rows lie within reach of (30, 30), since row 2 at (31, 29) is 1 off on each axis. The later
// row wins and its group 4 decides the picture, the caption " peripheral" (with a leading blank),
// panel 4 and page H0003.rtf.
TEST(HotSpots, TheLaterRowDecidesPicturePanelAndHelpPage) {
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "30", "30", "3"}}, {{"2", "31", "29", "4"}}});
    const QPoint p = at(w, 30, 30);
    w.FindHotSpot(p.x(), p.y());
    EXPECT_EQ(w.lungPicture().HoveredHotSpot, 2);
    EXPECT_EQ(w.ShownPicture(), 4);
    EXPECT_EQ(w.designControl<QLabel>("Memo1")->text(), " peripheral");
    w.HotSpotClick(Qt::LeftButton, p.x(), p.y());
    EXPECT_EQ(w.state().session.parameters.activePanel, 4);
    EXPECT_EQ(w.ShownPicture(), 4); // the click does not change the picture
    // The panel goes back to 0 before the right click, because an active panel blocks the mouse
    // (see HotSpotsBlocked).
    w.state().session.parameters.activePanel = 0;
    w.HotSpotClick(Qt::RightButton, p.x(), p.y());
    EXPECT_EQ(f.helpPages, QStringList{"H0003.rtf"});
}

// "12.5" is no whole number, so the row misses at both 12 % and 13 %.
TEST(HotSpots, FractionalCellNeverHits) {
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "12.5", "40", "2"}}});
    for (const int x : {12, 13}) {
        const QPoint p = at(w, x, 40);
        w.FindHotSpot(p.x(), p.y());
        EXPECT_EQ(w.lungPicture().HoveredHotSpot, -1);
    }
}

TEST(HotSpots, MovingOffAllHotSpotsShowsTheGeneralViewAndHidesTheCaption) {
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "30", "30", "3"}}, {{"2", "34", "30", "3"}}});
    const QPoint first = at(w, 30, 30);
    w.FindHotSpot(first.x(), first.y());
    const QRect caption = w.designControl<QLabel>("Memo1")->geometry();
    // Another hot-spot of the group shown: the caption stays where it was.
    const QPoint second = at(w, 36, 30);
    w.FindHotSpot(second.x(), second.y());
    EXPECT_EQ(w.lungPicture().HoveredHotSpot, 2);
    EXPECT_EQ(w.designControl<QLabel>("Memo1")->geometry(), caption);
    // At (80, 80) no row is in reach, since the nearest, row 2, is 46 off on x.
    const QPoint off = at(w, 80, 80);
    w.FindHotSpot(off.x(), off.y());
    EXPECT_EQ(w.ShownPicture(), 1);
    EXPECT_FALSE(w.designControl<QLabel>("Memo1")->isVisible());
    // A left click there makes no panel active; a right click opens the general page.
    w.state().session.parameters.activePanel = 5;
    w.HotSpotClick(Qt::LeftButton, off.x(), off.y());
    EXPECT_EQ(w.state().session.parameters.activePanel, 0);
    w.HotSpotClick(Qt::RightButton, off.x(), off.y());
    EXPECT_EQ(f.helpPages, QStringList{"H0000.rtf"});
}

struct GroupCase {
    // group is the text of column 3; slot is the picture expected after hovering, panel the one
    // after a left click and page the help file after a right click.
    const char* name;
    const char* group;
    int slot;
    int panel;
    const char* page;
};

class HotSpotGroupActions : public testing::TestWithParam<GroupCase> {};

TEST_P(HotSpotGroupActions, SelectPictureGroupAndPage) {
    const GroupCase& c = GetParam();
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "50", "50", c.group}}});
    // Shows a different picture first, so the check proves that FindHotSpot changed it.
    w.ShowPicture(2, 0, 0); // something else than the expected picture
    // Hovering needs no active panel; the panel is set to 5 just before the click, so a kept 5
    // shows that the click left it alone.
    w.state().session.parameters.activePanel = 0;
    const QPoint p = at(w, 50, 50);
    w.FindHotSpot(p.x(), p.y());
    EXPECT_EQ(w.ShownPicture(), c.slot);
    w.state().session.parameters.activePanel = 5;
    w.HotSpotClick(Qt::LeftButton, p.x(), p.y());
    EXPECT_EQ(w.state().session.parameters.activePanel, c.panel);
    w.HotSpotClick(Qt::RightButton, p.x(), p.y());
    EXPECT_EQ(f.helpPages, QStringList{c.page});
}

// Groups 1 and 2 both open H0001.rtf. Group 3 sets panel 3 and group 4 panel 4, while group 2 sets
// panel 1 and group 1 panel 0.
INSTANTIATE_TEST_SUITE_P(
    Groups, HotSpotGroupActions,
    testing::Values(GroupCase{"general", "1", 1, 0, "H0001.rtf"},
                    GroupCase{"main", "2", 2, 1, "H0001.rtf"},
                    GroupCase{"middle", "3", 3, 3, "H0002.rtf"},
                    GroupCase{"peripheral", "4", 4, 4, "H0003.rtf"},
                    GroupCase{"lungs", "5", 5, 5, "H0004.rtf"},
                    // Unknown groups: the general view, no panel change, the general page.
                    GroupCase{"group_seven", "7", 1, 5, "H0000.rtf"},
                    GroupCase{"not_a_number", "x", 1, 5, "H0000.rtf"}),
    pulmora::testing_support::caseName);

struct BlockedCase {
    const char* name;
    int activePanel;
    bool runInProgress;
    bool animationBusy;
};

class HotSpotsBlocked : public testing::TestWithParam<BlockedCase> {};

void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    // A move carries no pressed buttons; a press carries the button it reports.
    QMouseEvent e(type, pos, target->mapToGlobal(pos), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    // sendEvent delivers the event before returning, so the checks that follow see its effect.
    QApplication::sendEvent(target, &e);
}

TEST_P(HotSpotsBlocked, NothingFollowsTheMouse) {
    const BlockedCase& c = GetParam();
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "50", "50", "3"}}});
    w.ShowPicture(-2);
    ProgramState& s = w.state();
    s.session.parameters.activePanel = c.activePanel;
    s.RunInProgress = c.runInProgress;
    w.lungPicture().animation.AnimationBusy = c.animationBusy;
    const QPoint p = at(w, 50, 50);
    sendMouse(w.designControl<ImageBox>("Image1"), QEvent::MouseMove, p, Qt::NoButton);
    // With any one blocker the move leaves the general picture and the hidden caption, and hovers
    // nothing.
    EXPECT_EQ(w.ShownPicture(), 1);
    EXPECT_FALSE(w.designControl<QLabel>("Memo1")->isVisible());
    EXPECT_EQ(w.lungPicture().HoveredHotSpot, -1);
    // The right-click check runs only without an active panel, so the run and animation flags
    // alone must stop the help page.
    if (c.activePanel == 0) {
        sendMouse(w.designControl<ImageBox>("Image1"), QEvent::MouseButtonPress, p,
                  Qt::RightButton);
        EXPECT_TRUE(f.helpPages.isEmpty());
    }
    s.RunInProgress = false;
    w.lungPicture().animation.AnimationBusy = false;
}

INSTANTIATE_TEST_SUITE_P(States, HotSpotsBlocked,
                         testing::Values(BlockedCase{"panel_active", 3, false, false},
                                         BlockedCase{"run_in_progress", 0, true, false},
                                         BlockedCase{"animation_busy", 0, false, true}),
                         pulmora::testing_support::caseName);

// The same real events as in HotSpotsBlocked now act: group 5 shows picture 5, and a left press
// makes panel 5 active.
TEST(HotSpots, MouseOverThePictureActsWhenNothingBlocksIt) {
    MainWindowFixture f;
    TForm1& w = f.start();
    setTable(w, {{{"1", "50", "50", "5"}}});
    const QPoint p = at(w, 50, 50);
    sendMouse(w.designControl<ImageBox>("Image1"), QEvent::MouseMove, p, Qt::NoButton);
    EXPECT_EQ(w.ShownPicture(), 5);
    EXPECT_TRUE(w.designControl<QLabel>("Memo1")->isVisible());
    sendMouse(w.designControl<ImageBox>("Image1"), QEvent::MouseButtonPress, p, Qt::LeftButton);
    EXPECT_EQ(w.state().session.parameters.activePanel, 5);
}

// ---- the delivered table and pictures ----

// Whether the picture shows its highlight (orange) at or right beside a point: within a third
// of a percent of its width, 4 pixels of the delivered 1200 x 1350 pictures (drawn that large
// for screens of two device pixels per pixel; 2 pixels when they were 600 x 675).
bool highlightedNear(const QImage& image, int x, int y) {
    // For a width of 1200 the reach is 4, so a 9 x 9 pixel square is searched; narrow images still
    // search at least 3 x 3.
    const int reach = std::max(1, image.width() / 300);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            // Points near an edge skip the pixels outside the image instead of reading them.
            if (!image.valid(x + dx, y + dy)) continue;
            const QColor c = image.pixelColor(x + dx, y + dy);
            // Orange here means red above 200, green strictly between 110 and 200, and blue below
            // 110.
            if (c.red() > 200 && c.green() > 110 && c.green() < 200 && c.blue() < 110) return true;
        }
    return false;
}

TEST(DeliveredHotSpots, EveryPointLiesOnTheRegionItsPictureHighlights) {
    MainWindowFixture f;
    TForm1& w = f.start();
    const StringGrid& t = *w.designControl<StringGrid>("tparm");
    // This is the table loaded at startup: more than the 40 default rows, with "x" heading column
    // 1.
    ASSERT_GT(t.rowCount(), 40);
    EXPECT_EQ(t.cells(1, 0), "x");
    int checked = 0;
    for (int r = 1; r < t.rowCount(); ++r) {
        const auto x = parseWholeNumber(t.cells(1, r).toStdString());
        const auto y = parseWholeNumber(t.cells(2, r).toStdString());
        const auto g = parseWholeNumber(t.cells(3, r).toStdString());
        // Rows where any of x, y or group is not a whole number are skipped, as the hit test skips
        // them.
        if (!x || !y || !g) continue;
        ASSERT_GE(*g, 1);
        ASSERT_LE(*g, 5);
        ASSERT_TRUE(*x >= 0 && *x <= 100 && *y >= 0 && *y <= 100) << r;
        // Group 1 is the general view, which has no region to highlight.
        if (*g == 1) continue;
        const QImage& picture = w.lungPicture().pictures.PictureTable[*g];
        // Integer division truncates here, unlike the rounding in at: for a width of 1200, x = 37
        // gives pixel 444.
        const int px = *x * picture.width() / 100, py = *y * picture.height() / 100;
        EXPECT_TRUE(highlightedNear(picture, px, py))
            << "row " << r << " group " << *g << " at " << *x << "%, " << *y << "%";
        // The general view shows no highlight there.
        EXPECT_FALSE(highlightedNear(w.lungPicture().pictures.PictureTable[1], px, py)) << r;
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // Every region has points.
    for (int g = 2; g <= 5; ++g) {
        bool found = false;
        // The group is compared as text, so a cell like " 3" would not count as group 3.
        for (int r = 1; r < t.rowCount(); ++r) found = found || t.cells(3, r) == QString::number(g);
        EXPECT_TRUE(found) << g;
    }
}

} // namespace
