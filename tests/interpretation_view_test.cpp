// The patient dialog, the "Interpretation" window, its z-score chart and the PDF report.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>

#include "app/interpretation_view.h"
#include "app/report.h"
#include "core/simulation_record.h"
#include "main_window_fixture.h"
#include "results/patient_record.h"
#include "test_names.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;
using pulmora::testing_support::readAll;

namespace {

// What the patient dialog is answered with.
struct PatientAnswer {
    // The defaults give the "female, 46 years, 165 cm" that the window and the report show before
    // the dialog is ever answered.
    const char* sex = "female";
    const char* age = "46";
    const char* height = "165";
};

struct InterpretationFixture : MainWindowFixture {
    PatientAnswer answer;
    QStringList paths; // the file dialog's answers

    // Replaces the modal dialogs so no test waits on a user: the patient dialog's fields are
    // filled from `answer` as it is when the dialog opens, so a test may change `answer` after
    // this call and before triggering "Patient1".
    TForm1& startWithDialogs() {
        TForm1& w = start();
        w.interaction().showModal = [this](QWidget& window) {
            auto* sex = window.findChild<QComboBox*>("PatientSex");
            auto* age = window.findChild<QLineEdit*>("PatientAge");
            auto* height = window.findChild<QLineEdit*>("PatientHeight");
            // The ASSERT leaves only the lambda; the missing fields still fail the test.
            ASSERT_TRUE(sex && age && height) << "the patient dialog's fields";
            sex->setCurrentText(answer.sex);
            age->setText(answer.age);
            height->setText(answer.height);
        };
        // Each file dialog takes the next queued path, in order, and gets an empty QString once
        // `paths` is used up.
        w.interaction().chooseFile = [this](FileDialogKind, const QString&) {
            return paths.isEmpty() ? QString() : paths.takeFirst();
        };
        return w;
    }
};

// Found by object name; null until the Interpretation window has been created.
QTableWidget* table(const TForm1& w) {
    return w.findChild<QTableWidget*>("InterpretationTable");
}

// The InterpretedRow value is used as the table's row index; an empty cell gives NaN, which makes
// every comparison with it fail rather than pass.
double cellNumber(const TForm1& w, InterpretedRow row, int column) {
    const QTableWidgetItem* item = table(w)->item(static_cast<int>(row), column);
    return item ? item->text().toDouble() : NAN;
}

// A missing label reads as empty text, so `contains` checks fail instead of dereferencing null.
QString labelText(const TForm1& w, const char* name) {
    const auto* label = w.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// The table's column order, used as indices by cellNumber.
enum Column { Observed, Predicted, Lln, Z, PercentPredicted };

struct PatientCase {
    const char* name;
    PatientAnswer answer;
    bool accepted;
    PatientProfile expected; // when accepted
    const char* said;        // part of the refusal
};

class PatientDialogTest : public ::testing::TestWithParam<PatientCase> {};

TEST_P(PatientDialogTest, SetsTheProfileOrRefusesItNamingTheRange) {
    const PatientCase& c = GetParam();
    InterpretationFixture f;
    TForm1& w = f.startWithDialogs();
    // Set after startWithDialogs; the dialog lambda reads `f.answer` only when "Patient1" opens
    // it.
    f.answer = c.answer;
    w.menuItem("Patient1")->trigger();
    const PatientProfile now = patientOf(*w.state().session.history);
    if (c.accepted) {
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join('\n').toStdString();
        const PatientProfile& expected = c.expected;
        EXPECT_EQ(now, expected);
        // Every slot carries it, so it is saved with the file.
        for (int s = 0; s < kHistorySlots; ++s)
            EXPECT_EQ(storedPatient(w.state().session.history->slot(s)), expected) << s;
    } else {
        // A refusal keeps the default patient and shows exactly one message, which must quote the
        // violated range or the rejected text.
        EXPECT_EQ(now, kDefaultPatient);
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_TRUE(f.messages[0].contains(c.said)) << f.messages[0].toStdString();
    }
}

// "7,5" shows a decimal comma is accepted; 95 years and 100 cm are accepted limits, while 2 and 96
// years and 221 cm lie outside and are refused with the range named.
INSTANTIATE_TEST_SUITE_P(
    Window, PatientDialogTest,
    ::testing::Values(
        PatientCase{"male_adult", {"male", "30", "180"}, true, {Sex::Male, 30, 180}, ""},
        PatientCase{
            "girl_decimal_comma", {"female", "7,5", "120"}, true, {Sex::Female, 7.5, 120}, ""},
        PatientCase{"oldest_shortest", {"female", "95", "100"}, true, {Sex::Female, 95, 100}, ""},
        PatientCase{"too_young", {"female", "2", "120"}, false, {}, "3 ... 95 years"},
        PatientCase{"too_old", {"male", "96", "170"}, false, {}, "3 ... 95 years"},
        PatientCase{"too_tall", {"male", "40", "221"}, false, {}, "100 ... 220 cm"},
        PatientCase{"not_a_number", {"male", "forty", "170"}, false, {}, "forty"}),
    pulmora::testing_support::CaseName{});

// No run has been made, so the table reads the reference record for the default patient and the
// quality label says there is no run yet.
TEST(InterpretationWindow, ShowsTheStandardReferenceForTheDefaultPatient) {
    InterpretationFixture f;
    TForm1& w = f.startWithDialogs();
    w.menuItem("Interpretation1")->trigger();
    ASSERT_NE(table(w), nullptr);
    EXPECT_TRUE(table(w)->window()->isVisible());
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("female, 46 years, 165 cm"));
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("reference"));
    // The standard patient reads normal: the forced blow's FVC is 3.416 l and every z-score
    // lies within 0.5 of zero, except FVCEX against VC at about -1.05.
    EXPECT_NEAR(cellNumber(w, InterpretedRow::Fvc, Observed), 3.416, 0.0005);
    for (InterpretedRow r : {InterpretedRow::Fev1, InterpretedRow::Fvc, InterpretedRow::Fev1Fvc,
                             InterpretedRow::Frc, InterpretedRow::Tlc, InterpretedRow::Erv}) {
        EXPECT_LT(std::fabs(cellNumber(w, r, Z)), 0.5) << static_cast<int>(r);
        // The LLN lies below the predicted value, and the percent column equals 100 x observed /
        // predicted within one point, allowing for the rounding of the displayed cells.
        EXPECT_LT(cellNumber(w, r, Lln), cellNumber(w, r, Predicted)) << static_cast<int>(r);
        EXPECT_NEAR(cellNumber(w, r, PercentPredicted),
                    100 * cellNumber(w, r, Observed) / cellNumber(w, r, Predicted), 1.0)
            << static_cast<int>(r);
    }
    // FVCEX is the one row graded against VC, at about -1.05.
    EXPECT_NEAR(cellNumber(w, InterpretedRow::Fvcex, Z), -1.05, 0.01);
    EXPECT_TRUE(table(w)->verticalHeaderItem(3)->text().contains("VC"));
    EXPECT_TRUE(labelText(w, "InterpretationPattern").startsWith("Normal"));
    EXPECT_TRUE(labelText(w, "InterpretationQuality").contains("No run yet"));
}

// On a large screen the window's text, its chart and the window itself grow with the main
// window's scale, and every value still fits its cell.
TEST(InterpretationWindow, GrowsWithTheMainWindowsScale) {
    // Each call builds a fresh main window for the given screen size; processing events before and
    // after opening the Interpretation window lets both layouts take effect before anything is
    // measured.
    auto shown = [](MainWindowFixture& f, ScreenSize screen) {
        f.window = std::make_unique<TForm1>(f.folder.path(), screen, f.recordingInteraction());
        f.window->show();
        QApplication::processEvents();
        f.window->menuItem("Interpretation1")->trigger();
        QApplication::processEvents();
        return table(*f.window);
    };
    MainWindowFixture small, large;
    QTableWidget* designed = shown(small, {1280, 1024});
    QTableWidget* grown = shown(large, {2560, 1440});
    ASSERT_TRUE(designed && grown);
    // 2560 is twice 1280, so the font and window are required to grow by more than half, in
    // integer arithmetic.
    EXPECT_GT(grown->font().pixelSize(), designed->font().pixelSize() * 3 / 2);
    EXPECT_GT(grown->window()->width(), designed->window()->width() * 3 / 2);
    const auto* chart = large.window->findChild<QWidget*>("ZScoreChart");
    ASSERT_NE(chart, nullptr);
    EXPECT_GT(chart->height(), small.window->findChild<QWidget*>("ZScoreChart")->height());
    // Every value must fit its column at the enlarged font: its text width may not exceed the
    // column width.
    const QFontMetrics metrics(grown->font());
    for (int row = 0; row < grown->rowCount(); ++row) {
        for (int column = 0; column < grown->columnCount(); ++column) {
            const QTableWidgetItem* item = grown->item(row, column);
            if (!item) continue;
            EXPECT_LE(metrics.horizontalAdvance(item->text()), grown->columnWidth(column))
                << row << "," << column << " " << item->text().toStdString();
        }
    }
}

TEST(InterpretationWindow, FollowsRunsSelectionAndPatient) {
    InterpretationFixture f;
    TForm1& w = f.startWithDialogs();
    const RunHistory& h = *w.state().session.history;
    w.menuItem("Interpretation1")->trigger();
    const double referenceFev1 = cellNumber(w, InterpretedRow::Fev1, Observed);

    // A narrowed airway: the new run is selected and read at once.
    w.state().session.parameters.cell(kBothLungs, 4) = 400;
    w.Button2Click();
    ASSERT_EQ(h.runCount, 1);
    ASSERT_EQ(h.selectedRun, 1);
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("Run 1"));
    // 0.005 allows for the rounding of the displayed value.
    EXPECT_NEAR(cellNumber(w, InterpretedRow::Fev1, Observed), h.slot(1).fev1, 0.005);
    EXPECT_NE(cellNumber(w, InterpretedRow::Fev1, Observed), referenceFev1);
    EXPECT_TRUE(labelText(w, "InterpretationQuality").contains("Run 1: "));

    // Another patient: the predicted values change, the observed ones do not.
    const double femalePredicted = cellNumber(w, InterpretedRow::Fev1, Predicted);
    // A 30-year-old man of 190 cm is predicted more than 0.5 l of FEV1 above the default woman,
    // while the run's observed values stay the same.
    f.answer = {"male", "30", "190"};
    w.menuItem("Patient1")->trigger();
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("male, 30 years, 190 cm"));
    EXPECT_GT(cellNumber(w, InterpretedRow::Fev1, Predicted), femalePredicted + 0.5);
    EXPECT_NEAR(cellNumber(w, InterpretedRow::Fev1, Observed), h.slot(1).fev1, 0.005);

    // Deleting the run leaves the reference to read.
    w.DeleteSelectedRunCommand();
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("reference"));
    EXPECT_EQ(cellNumber(w, InterpretedRow::Fev1, Observed), referenceFev1);
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("male, 30 years, 190 cm"));
}

TEST(InterpretationWindow, ThePatientIsSavedAndOpenedWithTheSimulation) {
    InterpretationFixture f;
    TForm1& w = f.startWithDialogs();
    // A run is made first so the saved file holds a run as well as the patient.
    w.Button2Click();
    f.answer = {"male", "62", "178"};
    w.menuItem("Patient1")->trigger();
    const QString file = f.folder.filePath("simulations/patient.spi");
    f.paths = {file};
    w.menuItem("Saveas1")->trigger();
    // The saved file must have this exact size; on failure the messages shown are printed.
    ASSERT_EQ(readAll(file).size(), 621360) << f.messages.join('\n').toStdString();

    // Another patient in the window; opening the file brings the saved one back, shown at once.
    f.answer = {"female", "20", "160"};
    // The window is opened before the file so the test sees it refresh on opening, not when it is
    // first shown.
    w.menuItem("Patient1")->trigger();
    w.menuItem("Interpretation1")->trigger();
    f.paths = {file};
    w.menuItem("Open1")->trigger();
    EXPECT_EQ(patientOf(*w.state().session.history), (PatientProfile{Sex::Male, 62, 178}));
    EXPECT_TRUE(labelText(w, "InterpretationPatient").contains("male, 62 years, 178 cm"))
        << labelText(w, "InterpretationPatient").toStdString();
}

// The chart of one row's z-score, drawn on white; the other rows have none.
QImage chartOf(double fev1Z) {
    // Only rows[0] is given a z-score; the other rows keep their defaults and draw no bar.
    Interpretation in;
    in.rows[0].name = "FEV1";
    in.rows[0].zKnown = true;
    in.rows[0].z = fev1Z;
    // 450 x 240 pixels on white; the test below takes the chart to be eight rows of 30 pixels.
    QImage image(450, 240, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    drawZScoreChart(p, QRectF(0, 0, 450, 240), in);
    return image;
}

// The x extent of the pixels of row `y` that satisfy `is`; {-1, -1} when none does.
template <class Pred> std::pair<int, int> extent(const QImage& image, int y, Pred is) {
    // Both stay -1 when no pixel in the row matches, which the ASSERT_GE checks rely on.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (is(QColor(image.pixel(x, y)))) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

// The two classes are split at saturation 120: bars above it, the pale green band at or below it.
bool barColour(const QColor& c) {
    return c.saturation() > 120; // the bars are strong colours, the band a pale one
}
bool bandColour(const QColor& c) {
    return c.green() > c.red() + 15 && c.saturation() <= 120;
}

TEST(ZScoreChart, DrawsTheBarFromZeroToItsSideOverTheShadedNormalBand) {
    const QImage high = chartOf(2), low = chartOf(-2);
    // Row centres: row 0 (FEV1) at y = 15, row 6 at y = 195, a row with no bar.
    const int fev1Row = 15, emptyRow = 6 * 30 + 15; // row centres: the chart has 8 rows of 30
    const auto [hl, hr] = extent(high, fev1Row, barColour);
    const auto [ll, lr] = extent(low, fev1Row, barColour);
    ASSERT_GE(hl, 0);
    ASSERT_GE(ll, 0);
    // Both bars start at zero, one to the right and one to the left, equally long.
    EXPECT_NEAR(hl, lr, 2);
    EXPECT_GT(hr, hl + 20);
    EXPECT_NEAR(hr - hl, lr - ll, 2);
    // Zero is the midpoint of those two ends, and since z = 2, one z-unit is half a bar's length.
    const double zeroX = (hl + lr) / 2.0, perUnit = (hr - hl) / 2.0;
    // The band between -1.645 and +1.645, shaded in a row without a bar.
    const auto [bl, br] = extent(high, emptyRow, bandColour);
    ASSERT_GE(bl, 0);
    // The band's edges, turned into z-units, must lie at -1.645 and +1.645 within 0.05.
    EXPECT_NEAR((zeroX - bl) / perUnit, 1.645, 0.05);
    EXPECT_NEAR((br - zeroX) / perUnit, 1.645, 0.05);
    // Outside the band the paper is white; the FEV1 row of the high bar is band on its left.
    EXPECT_EQ(QColor(high.pixel(static_cast<int>(zeroX - 3 * perUnit), emptyRow)),
              QColor(Qt::white));
    // One unit left of zero on the FEV1 row, where the high bar does not reach, the band still
    // shows.
    EXPECT_TRUE(bandColour(QColor(high.pixel(static_cast<int>(zeroX - perUnit), fev1Row))));
}

// The words of a PDF file as pdftotext (poppler-utils) extracts them, spaces simplified.
QString pdfWords(const QString& path) {
    QProcess text;
    // -layout keeps the page's arrangement and "-" writes the text to standard output; simplified
    // then collapses whitespace so phrases can be matched.
    text.start("pdftotext", {"-layout", path, "-"});
    // After 30 seconds without a finished run, the returned message makes every `contains` check
    // fail with a readable cause.
    if (!text.waitForFinished(30000)) return "pdftotext (poppler-utils) did not run";
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

int pdfPages(const QByteArray& pdf) {
    // Counts page objects: the negative lookahead keeps the "/Type /Pages" tree node from being
    // counted; Latin-1 maps each byte of the PDF to one character.
    return static_cast<int>(
        QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page\\b(?!s)")));
}

TEST(ReportPdf, PrintsTheSamePageOnThePrinterChosen) {
    InterpretationFixture f;
    TForm1& w = f.startWithDialogs();
    const QString path = f.folder.filePath("printed.pdf");
    // Replaces the print dialog so that the printer it returns writes a PDF to `path` instead of
    // waiting for a user.
    w.interaction().showModal = [&](QWidget& window) {
        auto* dialog = dynamic_cast<QPrintDialog*>(&window);
        ASSERT_NE(dialog, nullptr) << "the print dialog";
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
    };
    w.menuItem("Print1")->trigger();
    const QByteArray pdf = readAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "nothing printed to " << path.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString words = pdfWords(path);
    EXPECT_TRUE(words.contains("female, 46 years, 165 cm")) << words.toStdString();
    EXPECT_TRUE(words.contains("Quality of the blows")) << words.toStdString();
}

TEST(ReportPdf, OnePageWithThePatientTheValuesAndThePatternAsText) {
    InterpretationFixture f;
    TForm1& w = f.startWithDialogs();
    const QString path = f.folder.filePath("report.pdf");
    f.paths << f.folder.filePath("report"); // the extension is added
    w.menuItem("ExportReportPdf1")->trigger();
    const QByteArray pdf = readAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF")) << "no PDF at " << path.toStdString();
    EXPECT_EQ(pdfPages(pdf), 1);
    // The plots are lines, not pictures.
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));

    const QString words = pdfWords(path);
    // Slot 0 holds the reference record; its sentence for the default patient must appear in the
    // report word for word.
    const Interpretation in = interpretRecord(w.state().session.history->slot(0), kDefaultPatient);
    EXPECT_TRUE(words.contains("female, 46 years, 165 cm")) << words.toStdString();
    EXPECT_TRUE(words.contains("FEV1")) << words.toStdString();
    EXPECT_TRUE(words.contains(QString::fromStdString(in.sentence))) << words.toStdString();
    EXPECT_TRUE(words.contains("Reference")) << words.toStdString();
}

} // namespace
