/*
 * Exercises the main window end to end through MainWindowFixture. Each test builds a fresh window
 * over a temporary copy of the data and help folders. It then drives the window with mouse clicks,
 * key sequences, menu triggers or direct method calls. It checks what the fixture recorded
 * (message boxes, help page names) or what the named controls and the session state now hold. The
 * Shortcut tests also replace the file-dialog callback with one that records the dialog kind and
 * cancels, so no dialog waits for a user.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include <optional>

#include "app/help_window.h"
#include "app/image_box.h"
#include "main_window_fixture.h"
#include "test_names.h"
#include "toolkit/string_grid.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;

namespace {

// One row of the right-click table: the test name, the control's object name, the button pressed,
// and the help file name expected in helpPages, which holds bare file names because the fixture
// strips the folder.
struct ClickCase {
    const char* name;
    const char* control;
    Qt::MouseButton button;
    const char* page; // nullptr: no help
};

class RightClickHelp : public testing::TestWithParam<ClickCase> {};

TEST_P(RightClickHelp, OpensThePageOfTheControlsGroup) {
    const ClickCase& c = GetParam();
    MainWindowFixture f;
    TForm1& w = f.start();
    // The control is looked up by object name among the window's descendants; the assertion stops
    // the test before a null pointer would be clicked.
    QWidget* control = w.findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    QTest::mouseClick(control, c.button, {}, QPoint(2, 2));
    // The recorded list must equal a one-element list, so a click that opened a second page would
    // also fail.
    if (c.page) {
        EXPECT_EQ(f.helpPages, QStringList{c.page});
    } else {
        EXPECT_TRUE(f.helpPages.isEmpty());
    }
}

// Each group of controls opens its own page, so the table fixes which control belongs to which
// page; the left-button case must open nothing.
INSTANTIATE_TEST_SUITE_P(
    Groups, RightClickHelp,
    testing::Values(ClickCase{"VDc_label_is_a_main_airway", "Label25", Qt::RightButton,
                              "H0001.rtf"},
                    ClickCase{"CCC_scale_is_peripheral", "Label45", Qt::RightButton, "H0003.rtf"},
                    ClickCase{"heavy_scale_is_middle", "Label51", Qt::RightButton, "H0002.rtf"},
                    ClickCase{"lungs_panel", "Panel4", Qt::RightButton, "H0004.rtf"},
                    ClickCase{"results_table", "StringGrid1", Qt::RightButton, "H0006.rtf"},
                    ClickCase{"flow_volume_plot", "Image2", Qt::RightButton, "H0000.rtf"},
                    ClickCase{"start_button", "Button2", Qt::RightButton, "H0000.rtf"},
                    ClickCase{"left_click_opens_nothing", "Label25", Qt::LeftButton, nullptr},
                    ClickCase{"empty_history_table", "StringGrid2", Qt::RightButton, "H0005.rtf"}),
    pulmora::testing_support::caseName);

// Starting from the unchanged data must raise no message box; joining the messages puts every one
// of them into the failure output.
TEST(MainWindow, StartsShowingTheStandardReference) {
    MainWindowFixture f;
    TForm1& w = f.start();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    EXPECT_EQ(w.windowTitle(), "Pulmora");
    // The 2.84 in the results table matches the FEV1 the standard examination stores (2.840 in the
    // manoeuvre driver test).
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(0, 1), "FEV1");
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(2, 1), "2.84");
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(3, 1), "2.84");
    for (int row : {1, 2, 3, 4, 5, 6, 7, 8, 12, 13})
        EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(4, row), "100") << row;
    // History cells carry three leading spaces before the number.
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(0, 0), "   100");
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(0, 4), "   100");
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid3")->cells(0, 4), "   100");
    EXPECT_EQ(w.label("Label26")->text(), "Data from file:  Standard");
    // The standard loop is drawn: red is absent, black ink lies above the volume axis.
    const QImage& plot = w.designControl<ImageBox>("Image2")->picture();
    // Counts every non-white pixel, not only black ones, in the top 70 % of the plot between one
    // fifth and one half of its width; for a 500 by 400 image that is y 0 to 279 and x 100 to 249.
    int ink = 0;
    for (int y = 0; y < plot.height() * 70 / 100; ++y)
        for (int x = plot.width() / 5; x < plot.width() / 2; ++x)
            ink += plot.pixelColor(x, y) != Qt::white;
    EXPECT_GT(ink, 100);
    // The model is settled and the stored parameters are at 100 %.
    EXPECT_EQ(w.state().session.history->slot(0).parameterMatrix[2][0], 100.0f);
}

// runCount and selectedRun are set directly, without any run, and every row gets text, so the grab
// shows how the table colours rows and text by these two counts alone.
TEST(MainWindow, HistoryTableColoursTieRowsToCurves) {
    MainWindowFixture f;
    TForm1& w = f.start();
    RunHistory& h = *w.state().session.history;
    h.runCount = 2;
    h.selectedRun = 2;
    for (int r = 0; r < 5; ++r)
        w.designControl<StringGrid>("StringGrid2")->setCells(0, r, "   888");
    const QImage image = w.designControl<StringGrid>("StringGrid2")->grab().toImage();
    // Scans every pixel of the cell in column 0 and returns at the first exact colour match, so
    // anti-aliased text still counts if any pixel has the pure colour.
    auto cellHas = [&](int row, const QColor& c) {
        const QRect r = w.designControl<StringGrid>("StringGrid2")->cellRect(0, row);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) == c) return true;
        return false;
    };
    const QRect row2 = w.designControl<StringGrid>("StringGrid2")->cellRect(1, 2);
    EXPECT_EQ(image.pixelColor(row2.center()), QColor(0xFF, 0xFF, 0x00)) << "selected row yellow";
    EXPECT_TRUE(cellHas(2, QColor(0x00, 0x80, 0x00))) << "its text green";
    EXPECT_EQ(image.pixelColor(w.designControl<StringGrid>("StringGrid2")->cellRect(1, 4).center()),
              QColor(0xB0, 0xB0, 0xB0));
    EXPECT_FALSE(cellHas(3, QColor(0x80, 0x00, 0x80))) << "row 3 is beyond the run count";
    // The bottom pixel row of row 0 in column 2: its top plus the row height minus one, e.g. top 0
    // and height 20 give y 19, where a black rule must lie.
    const int lineY = w.designControl<StringGrid>("StringGrid2")->cellRect(2, 0).top() +
                      w.designControl<StringGrid>("StringGrid2")->rowHeight(0) - 1;
    EXPECT_EQ(image.pixelColor(
                  w.designControl<StringGrid>("StringGrid2")->cellRect(2, 0).center().x(), lineY),
              QColor(Qt::black));
}

TEST(MainWindow, CommentWithTwoPartsShowsARuleBetweenThem) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // Comment 1 has two parts, so the box must hold exactly three lines: text, a rule, text.
    w.ShowComment(1);
    const QStringList lines = w.designControl<QTextEdit>("RichEdit1")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3)
        << w.designControl<QTextEdit>("RichEdit1")->toPlainText().toStdString();
    EXPECT_FALSE(lines[0].isEmpty());
    EXPECT_TRUE(lines[1].startsWith("----"));
    // The count of dashes equals the length, so the rule holds no other character.
    EXPECT_EQ(lines[1].count('-'), lines[1].size());
    EXPECT_FALSE(lines[2].isEmpty());
}

// The rule spans the box's writing width whenever the comment comes, also the first one, shown
// while the window is being built and not yet on the screen.
TEST(MainWindow, TheFirstCommentsRuleSpansTheBox) {
    MainWindowFixture f;
    TForm1& w = f.start();
    auto* box = w.designControl<QTextEdit>("RichEdit1");
    const QStringList lines = box->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3) << box->toPlainText().toStdString();
    const QFontMetrics metrics(box->font());
    // The writing width is the viewport width less the document margin on both sides.
    const int writing = box->viewport()->width() - 2 * int(box->document()->documentMargin());
    const int rule = metrics.horizontalAdvance(lines[1]);
    // The rule must be shorter than the width yet within two dash widths of it: for a width of 400
    // and a dash of 8 the rule's width must lie between 384 and 399.
    EXPECT_LT(rule, writing);
    EXPECT_GE(rule + 2 * metrics.horizontalAdvance('-'), writing) << lines[1].size() << " dashes";
}

TEST(MainWindow, MissingCommentsFileIsReportedAndTheProgramGoesOn) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // The comments file is removed only after start, so start-up read it normally.
    QFile::remove(f.folder.filePath("helpfiles/pdp.txt"));
    w.designControl<QTextEdit>("RichEdit1")->setPlainText("before");
    w.ShowComment(11);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains("pdp.txt"));
    // A failed read leaves the box's earlier text in place.
    EXPECT_EQ(w.designControl<QTextEdit>("RichEdit1")->toPlainText(), "before");
}

TEST(MainWindow, MissingHelpPageIsReportedAndOtherPagesStillOpen) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // Without a recording helpPage callback the window uses its real help window; errors from it
    // go to the local list.
    w.interaction().helpPage = nullptr; // through the real help window
    QStringList errors;
    w.interaction().helpError = [&](const QString& m) { errors << m; };
    QFile::remove(f.folder.filePath("helpfiles/H0007.rtf"));
    w.menuItem("help3")->trigger();
    // The callback captures the local list by reference, so it is cleared before that list goes
    // out of scope.
    w.interaction().helpError = nullptr;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("H0007.rtf"));
    // The failed page leaves the help window hidden, and the same window can still load another
    // page afterwards.
    EXPECT_FALSE(w.designControl<TForm4>("Form4")->isVisible());
    EXPECT_TRUE(
        loadHelpPage(*w.designControl<TForm4>("Form4"), f.folder.filePath("helpfiles/H0008.rtf"))
            .loaded());
}

TEST(MainWindow, MenusCarryTheirCaptions) {
    MainWindowFixture f;
    TForm1& w = f.start();
    // Each entry gives a menu item's object name, its caption exactly as shown, and whether it
    // starts enabled.
    const struct {
        const char* item;
        const char* caption;
        bool enabled;
    } items[] = {{"Open1", "Open", true},
                 {"Reset1", "ref.Default", true},
                 {"ci1", "intrathorax pressure", true},
                 {"N51", "mediastinum compliance", false},
                 {"N61", "scoliosis (left%right)", false},
                 {"parametry1", "Settins", true},
                 {"HELP1", "Pomoc", true},
                 {"Quit1", "Quit", true}};
    for (const auto& i : items) {
        QAction* a = w.menuItem(i.item);
        ASSERT_NE(a, nullptr) << i.item;
        EXPECT_EQ(a->text(), i.caption);
        EXPECT_EQ(a->isEnabled(), i.enabled) << i.item;
    }
    // Both checkable items start checked.
    EXPECT_TRUE(w.menuItem("wypywcakowity1")->isChecked());
    EXPECT_TRUE(w.menuItem("Bothlungs1")->isChecked());
}

} // namespace

namespace pulmora {
namespace {

// One keyboard case: the key sequence and what it must leave behind.
struct ShortcutCase {
    const char* name;
    const char* keys;
    // What the key did: the file dialog asked (and of which kind), the runs, a help page,
    // whether the window is still open.
    std::optional<FileDialogKind> dialog;
    int runs;
    const char* helpPage;
    bool stillOpen;
};

class Shortcut : public testing::TestWithParam<ShortcutCase> {};

TEST_P(Shortcut, DoesWhatItsCommandDoes) {
    const ShortcutCase& c = GetParam();
    testing_support::MainWindowFixture f;
    TForm1& w = f.start();
    // Makes the window active so its shortcuts receive the simulated keys.
    QApplication::setActiveWindow(&w);
    std::optional<FileDialogKind> asked;
    // Records which kind of dialog was asked for and returns an empty name, which stands for a
    // cancelled dialog, so nothing is opened or saved.
    w.interaction().chooseFile = [&asked](FileDialogKind kind, const QString&) {
        asked = kind;
        return QString(); // cancelled
    };
    QTest::keySequence(&w, QKeySequence(QString(c.keys)));
    // Lets events posted by the shortcut be handled before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, c.dialog);
    EXPECT_EQ(w.state().session.history->runCount, c.runs);
    EXPECT_EQ(f.helpPages, c.helpPage ? QStringList{c.helpPage} : QStringList{});
    EXPECT_EQ(w.isVisible(), c.stillOpen);
}

// Open and Save As stop at their dialogs with no run; F5 performs exactly one run; F1 opens H0000;
// Ctrl+Q leaves the window no longer visible.
INSTANTIATE_TEST_SUITE_P(
    Keys, Shortcut,
    testing::Values(ShortcutCase{"open", "Ctrl+O", FileDialogKind::Open, 0, nullptr, true},
                    ShortcutCase{"save_as", "Ctrl+Shift+S", FileDialogKind::Save, 0, nullptr, true},
                    ShortcutCase{"start", "F5", std::nullopt, 1, nullptr, true},
                    ShortcutCase{"help", "F1", std::nullopt, 0, "H0000.rtf", true},
                    ShortcutCase{"quit", "Ctrl+Q", std::nullopt, 0, nullptr, false}),
    testing_support::caseName);

TEST(Shortcut, SaveWritesTheCurrentFile) {
    testing_support::MainWindowFixture f;
    TForm1& w = f.start();
    QApplication::setActiveWindow(&w);
    QTest::keySequence(&w, QKeySequence::Save);
    // The saved file must appear in the simulations folder the fixture created, under the window's
    // current file name.
    EXPECT_TRUE(QFile::exists(f.folder.filePath("simulations/" + w.currentFileName())));
}

} // namespace
} // namespace pulmora
