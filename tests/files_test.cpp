// The file commands of the window: "Open", "Save", "Save as", "ref.Default" and the file line.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTextEdit>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <vector>

#include "core/simulation_record.h"
#include "files/file_commands.h"
#include "files/simulation_file.h"
#include "main_window_fixture.h"
#include "root_file_access.h"
#include "test_names.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;
using pulmora::testing_support::WithoutRootFileAccess;

namespace {

// The window with a file dialog that answers from a list.
struct FilesFixture : MainWindowFixture {
    // Answers for the file dialog, taken from the front one per call; once the list is empty the
    // dialog returns an empty string, which the window treats as a cancel.
    QStringList dialogPaths; // answers of the file dialog, first first; empty when used up
    // Counts every dialog call, including calls that got the empty answer. In the Save-as test
    // below, four answers give four calls.
    int dialogCalls = 0;

    // Clears any program-end request, such as one from a Quit case in UnsavedRuns, so that it
    // cannot reach the next test's programEndRequested() check.
    ~FilesFixture() { clearProgramEndRequest(); }

    // Replaces the window's chooseFile hook after start(). The lambda keeps `this` and reads
    // dialogPaths only when called, so answers can be set after this returns, just before each
    // command. Call this before any file command.
    TForm1& startWithDialog() {
        TForm1& w = start();
        w.interaction().chooseFile = [this](FileDialogKind, const QString&) {
            ++dialogCalls;
            return dialogPaths.isEmpty() ? QString() : dialogPaths.takeFirst();
        };
        return w;
    }
    QString path(const QString& relative) const { return folder.filePath(relative); }
};

using pulmora::testing_support::readAll;
using pulmora::testing_support::writeFile;

// Encodes the history into a buffer of kHistoryBytes zero bytes. This is exactly what a saved file
// should contain, and the tests expect it to be 621360 bytes.
QByteArray imageOf(const RunHistory& history) {
    QByteArray image(static_cast<qsizetype>(kHistoryBytes), '\0');
    encodeHistorySlots(history, std::span<std::uint8_t>(
                                    reinterpret_cast<std::uint8_t*>(image.data()), kHistoryBytes));
    return image;
}

// A raw copy of the in-memory records, not the encoded file image. It is only compared with
// another historyBytes snapshot to prove that a command left the history untouched.
QByteArray historyBytes(const RunHistory& history) {
    return QByteArray(reinterpret_cast<const char*>(history.records.data()),
                      static_cast<qsizetype>(kHistoryBytes));
}

// The standard history with the reference's run copied into the given slots; the other run
// slots hold none.
std::unique_ptr<RunHistory> historyWithRunsIn(const FilesFixture& f, std::vector<int> runSlots) {
    // Decodes datfiles1/standard.dat into a fresh history, then empties slots 1 and up before
    // copying slot 0 into each listed slot. Emptying first guarantees that exactly the listed
    // slots hold a run; a slot listed twice is simply copied twice.
    auto h = makeRunHistory();
    const QByteArray standard = readAll(f.path("datfiles1/standard.dat"));
    decodeHistorySlots(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(standard.constData()),
                                      static_cast<std::size_t>(standard.size())),
        *h);
    for (int s = 1; s < kHistorySlots; ++s) emptySlot(h->slot(s));
    for (int s : runSlots) h->slot(s) = h->slot(0);
    return h;
}

// A save followed by an open and another save must reproduce the file byte for byte, including
// fields the program never interprets.
TEST(SimulationFiles, SaveWritesTheWholeHistoryThatOpensBackByteForByte) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    RunHistory& history = *w.state().session.history;
    // Bytes the program only carries must travel too.
    history.slot(1).spareCurve[17] = 3.25f;
    history.slot(2).padding[1] = 0x5A;
    history.slot(4).reserved[39] = 0xC3;
    history.slot(3).parameterMatrix[7][12] = -8.5f;
    const QByteArray expected = imageOf(history);

    // Save writes simulations/<current file name>; in a fresh window that name is
    // data_default.spi, and the label then shows it without the extension.
    w.menuItem("Save1")->trigger();
    const QString saved = f.path("simulations/data_default.spi");
    EXPECT_EQ(f.messages, QStringList{"File saved in" + saved});
    EXPECT_EQ(w.label("Label26")->text(), "Plik:  data_default");
    const QByteArray bytes = readAll(saved);
    // The size is checked with ASSERT first, so a wrong length stops the test before the byte
    // comparison.
    ASSERT_EQ(bytes.size(), 621360);
    EXPECT_TRUE(bytes == expected);

    // Opened in a fresh window and saved again elsewhere: the very same bytes.
    FilesFixture g;
    // A second fixture has its own folder and window. Open consumes the first dialog answer and
    // Save as consumes the second.
    TForm1& other = g.startWithDialog();
    g.dialogPaths = {saved, g.path("simulations/again.spi")};
    other.menuItem("Open1")->trigger();
    other.menuItem("Saveas1")->trigger();
    EXPECT_TRUE(g.messages.isEmpty()) << g.messages.join("\n").toStdString();
    EXPECT_TRUE(readAll(g.path("simulations/again.spi")) == expected);
}

// Runs the separate command-line simulator, then checks that its output file opens in the window
// as one selected, completed run.
TEST(SimulationFiles, RunRecordedByTheHeadlessToolOpensInTheWindow) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    const QString file = f.path("simulations/headless.spi");
    QProcess sim;
    sim.start(PULMORA_BIN_DIR "/../tools/pulmora-sim", {"--set", "-2,4,400", "--save", file});
    // waitForFinished returns false after 120 s, and the ASSERT then ends the test instead of
    // reading the exit code of a process that is still running.
    ASSERT_TRUE(sim.waitForFinished(120000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();

    f.dialogPaths = {file};
    w.menuItem("Open1")->trigger();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    const RunHistory& history = *w.state().session.history;
    EXPECT_EQ(history.runCount, 1);
    EXPECT_EQ(history.selectedRun, 1);
    EXPECT_EQ(history.slot(1).runStatus, 1.0f);
    EXPECT_EQ(w.label("Label26")->text(), "Plik:  headless");
    // The indices table shows the run's own FEV1 in the observed column.
    EXPECT_FALSE(w.designControl<StringGrid>("StringGrid1")->cells(3, 1).isEmpty());
    EXPECT_NE(w.designControl<StringGrid>("StringGrid1")->cells(3, 1), "0.00");
    // The sliders show the run: the left lung's stored peripheral resistance is 400 %.
    EXPECT_EQ(w.state().session.parameters.cell(kLeftLung, 4), 400.0);
}

// One way of filling run slots 1 to 4 before saving, with the runCount and selectedRun that Open
// should report for it.
struct CountCase {
    const char* name;
    std::vector<int> runSlots; // run slots that hold a run
    int runCount;
    int selectedRun;
};

class RunCountAfterOpening : public testing::TestWithParam<CountCase> {};

// Only slots 1 and up are varied; slot 0 always holds the standard reference. Worked cases: runs
// in {3} give a count of 3; runs in {1,2,3,4} give 3, not 4; no runs give 0 with selectedRun -1;
// every non-empty case selects run 1.
TEST_P(RunCountAfterOpening, IsTheHighestSlotHoldingARunCappedAtThree) {
    const CountCase& c = GetParam();
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    // The file is named after the case, so the label check below can tell which file was opened.
    const QString file = f.path(QString("simulations/%1.spi").arg(c.name));
    writeFile(file, imageOf(*historyWithRunsIn(f, c.runSlots)));
    f.dialogPaths = {file};
    w.menuItem("Open1")->trigger();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    const RunHistory& history = *w.state().session.history;
    EXPECT_EQ(history.runCount, c.runCount);
    EXPECT_EQ(history.selectedRun, c.selectedRun);
    EXPECT_EQ(w.label("Label26")->text(), QString("Plik:  %1").arg(c.name));
    // The current file name is not changed by "Open".
    EXPECT_EQ(w.currentFileName(), "data_default.spi");
}

INSTANTIATE_TEST_SUITE_P(Files, RunCountAfterOpening,
                         testing::Values(CountCase{"slots_1_and_2", {1, 2}, 2, 1},
                                         CountCase{"all_four", {1, 2, 3, 4}, 3, 1},
                                         CountCase{"only_slot_3", {3}, 3, 1},
                                         CountCase{"only_slot_4", {4}, 3, 1},
                                         CountCase{"no_run", {}, 0, -1}),
                         pulmora::testing_support::caseName);

// Save as writes to the chosen folder, but a later Save writes simulations/<current file name>.
// The result is two identical files, and only Save shows a message.
TEST(SimulationFiles, SaveAsToAnotherFolderThenSaveWritesTwoFiles) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    QDir(f.folder.path()).mkpath("elsewhere");
    f.dialogPaths = {f.path("elsewhere/mine.spi")};
    w.menuItem("Saveas1")->trigger();
    EXPECT_TRUE(f.messages.isEmpty()) << "Save as shows no message";
    EXPECT_EQ(w.label("Label26")->text(), "Plik:  mine");
    EXPECT_EQ(w.currentFileName(), "mine.spi");

    w.menuItem("Save1")->trigger();
    const QString second = f.path("simulations/mine.spi");
    EXPECT_EQ(f.messages, QStringList{"File saved in" + second});
    const QByteArray first = readAll(f.path("elsewhere/mine.spi"));
    EXPECT_EQ(first.size(), 621360);
    EXPECT_TRUE(readAll(second) == first);
}

// The dialog is asked again for each standard name, whatever its letter case or whether it has an
// extension. Only the fourth answer is accepted, and ok.spi is the only file created.
TEST(SimulationFiles, SaveAsAsksAgainForTheStandardNameInAnyLetterCase) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    f.dialogPaths = {f.path("simulations/STANDARD.SPI"), f.path("simulations/Standard.spi"),
                     f.path("simulations/standard"), f.path("simulations/ok.spi")};
    w.menuItem("Saveas1")->trigger();
    EXPECT_EQ(f.dialogCalls, 4);
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_EQ(QDir(f.path("simulations")).entryList(QDir::Files), QStringList{"ok.spi"});
    EXPECT_EQ(w.label("Label26")->text(), "Plik:  ok");
}

// No dialog answers are set, so Open gets a cancel. The comment box is cleared anyway, while the
// history and file label stay as they were.
TEST(SimulationFiles, CancellingOpenStillClearsTheCommentBox) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    w.ShowComment(1);
    ASSERT_FALSE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().isEmpty());
    const QByteArray before = historyBytes(*w.state().session.history);
    w.menuItem("Open1")->trigger(); // the dialog answers with a cancel
    EXPECT_EQ(f.dialogCalls, 1);
    EXPECT_TRUE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().isEmpty());
    EXPECT_TRUE(historyBytes(*w.state().session.history) == before);
    EXPECT_EQ(w.label("Label26")->text(), "Data from file:  Standard");
}

// Bad files: each is refused with a message naming it, and nothing changes.
struct BadFileCase {
    // Case name used for the test name. The file on disk may be named differently, because the
    // message is matched on its full path.
    const char* name;
    const char* problem;                        // part of the message
    std::function<QString(FilesFixture&)> make; // makes the file, returns its path
};

// Creates or truncates the file and sets its length; growing it fills with zero bytes. Only the
// size matters to the cases that use this.
QString sized(FilesFixture& f, const char* name, qint64 size) {
    const QString p = f.path(QString("simulations/%1.spi").arg(name));
    QFile file(p);
    file.open(QIODevice::WriteOnly);
    file.resize(size);
    return p;
}

// The standard history with one float of the reference's volume curve spoiled.
QString spoiled(FilesFixture& f, const char* name, float value) {
    auto h = historyWithRunsIn(f, {1});
    h->slot(1).volumeCurve[40] = value;
    const QString p = f.path(QString("simulations/%1.spi").arg(name));
    writeFile(p, imageOf(*h));
    return p;
}

class BadFile : public testing::TestWithParam<BadFileCase> {};

// Each bad file must produce exactly one message that quotes its path and states the problem. The
// history, the FEV1 cell and the label must stay the same, and the comment box must be cleared.
TEST_P(BadFile, IsRefusedByNameAndLeavesEverythingAsItWas) {
    const BadFileCase& c = GetParam();
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    const QString file = c.make(f);
    const RunHistory& history = *w.state().session.history;
    const QByteArray before = historyBytes(history);
    const QString fev1 = w.designControl<StringGrid>("StringGrid1")->cells(2, 1);
    // Fills the comment box so the test can show that a refused Open still empties it.
    w.ShowComment(1);
    {
        // Scoped so that only the Open runs without root's permission override; otherwise a root
        // run would read the permission-less file.
        WithoutRootFileAccess asAUser;
        f.dialogPaths = {file};
        w.menuItem("Open1")->trigger();
    }
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains("\"" + file + "\"")) << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[0].contains(c.problem)) << f.messages[0].toStdString();
    EXPECT_TRUE(historyBytes(history) == before);
    // A fresh window starts with no runs, so these values also show that nothing from the bad file
    // was loaded.
    EXPECT_EQ(history.runCount, 0);
    EXPECT_EQ(history.selectedRun, -1);
    EXPECT_EQ(w.label("Label26")->text(), "Data from file:  Standard");
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid1")->cells(2, 1), fev1);
    EXPECT_TRUE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().isEmpty());

    // The window still works: a run completes and enters the history.
    w.Button2Click();
    EXPECT_EQ(history.runCount, 1);
    EXPECT_EQ(history.slot(1).runStatus, 1.0f);
}

// Size checks: 0 and 621359 bytes are reported with their exact count, but anything over 621360
// (one byte or ten megabytes too long) gets the same "more than" wording.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    testing::Values(BadFileCase{"empty", "it holds 0 bytes",
                                [](FilesFixture& f) { return sized(f, "empty", 0); }},
                    BadFileCase{"one_byte_short", "it holds 621359 bytes",
                                [](FilesFixture& f) { return sized(f, "short", 621359); }},
                    BadFileCase{"one_byte_long", "it holds more than 621360 bytes",
                                [](FilesFixture& f) { return sized(f, "long", 621361); }},
                    BadFileCase{"ten_megabytes", "it holds more than 621360 bytes",
                                [](FilesFixture& f) { return sized(f, "huge", 10'000'000); }},
                    BadFileCase{"unreadable", "cannot be opened: Permission denied",
                                [](FilesFixture& f) {
                                    // Correct size with every permission removed, so opening can
                                    // fail only on permission.
                                    const QString p = sized(f, "locked", 621360);
                                    QFile::setPermissions(p, {});
                                    return p;
                                }},
                    BadFileCase{"a_folder", "cannot be opened: it is a folder",
                                [](FilesFixture& f) {
                                    // A directory stands at the .spi path, which must be refused
                                    // as a folder rather than read.
                                    QDir(f.folder.path()).mkpath("simulations/folder.spi");
                                    return f.path("simulations/folder.spi");
                                }},
                    // Refused at once: reading a FIFO would wait for a writer for ever.
                    BadFileCase{"a_fifo", "cannot be opened: it is not a regular file",
                                [](FilesFixture& f) {
                                    // A named pipe at the path; Open must refuse it by its type
                                    // without reading from it.
                                    const QString p = f.path("simulations/fifo.spi");
                                    mkfifo(QFile::encodeName(p).constData(), 0600);
                                    return p;
                                }},
                    BadFileCase{"missing", "cannot be opened: No such file or directory",
                                [](FilesFixture& f) { return f.path("simulations/none.spi"); }},
                    BadFileCase{"not_a_number", "is damaged",
                                [](FilesFixture& f) {
                                    // Quiet NaN in the volume curve, refused as damaged.
                                    return spoiled(f, "nan",
                                                   std::numeric_limits<float>::quiet_NaN());
                                }},
                    BadFileCase{"infinite", "is damaged",
                                [](FilesFixture& f) {
                                    // Negative infinity in the volume curve, also refused as
                                    // damaged.
                                    return spoiled(f, "inf",
                                                   -std::numeric_limits<float>::infinity());
                                }}),
    pulmora::testing_support::caseName);

// Finite values, however extreme, are accepted. The window must still draw them, and a new run
// must finish with one of the three status values.
TEST(SimulationFiles, AbsurdButFiniteValuesOpenDrawAndRunToTheirStatus) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    auto h = historyWithRunsIn(f, {1, 2});
    // The reference and both runs get the same extremes: ±1e30 curves and volumes, and -50 % for
    // every parameter and option.
    for (int s : {0, 1, 2}) {
        SimulationRecord& r = h->slot(s);
        for (float& v : r.volumeCurve) v = 1e30f;
        for (float& v : r.flowCurve) v = -1e30f;
        for (float& v : r.vtVolume) v = 1e30f;
        r.frc = r.tlc = r.fvc = 1e30f;
        for (auto& row : r.parameterMatrix)
            for (int c = 0; c < kColumnCount; ++c) row[c] = -50.0f;
        for (float& o : r.options) o = -50.0f;
    }
    const QString file = f.path("simulations/absurd.spi");
    writeFile(file, imageOf(*h));
    f.dialogPaths = {file};
    w.menuItem("Open1")->trigger();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    EXPECT_EQ(w.state().session.history->runCount, 2);
    EXPECT_FALSE(w.grab().isNull());

    w.Button2Click();
    const float status = w.state().session.history->slot(1).runStatus;
    EXPECT_TRUE(status == 1.0f || status == 0.0f || status == -1.0f) << status;
    // Two runs were opened, so the new run becomes the third.
    EXPECT_EQ(w.state().session.history->runCount, 3);
}

// A save into a folder without write permission must fail with a message and leave the earlier
// file and no other file behind.
TEST(SimulationFiles, FailedSaveIsReportedAndLeavesTheOldFileWhole) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    w.menuItem("Save1")->trigger();
    const QString target = f.path("simulations/data_default.spi");
    const QByteArray old = readAll(target);
    ASSERT_EQ(old.size(), 621360);
    f.messages.clear();

    // Changes the history so that a write which did get through would differ from the old bytes.
    w.state().session.history->slot(0).fev1 = 9.0f;
    QFile::setPermissions(f.path("simulations"), QFile::ReadOwner | QFile::ExeOwner);
    {
        WithoutRootFileAccess asAUser;
        w.menuItem("Save1")->trigger();
    }
    // Write permission is restored before any ASSERT can end the test early, so the folder is
    // never left read-only.
    QFile::setPermissions(f.path("simulations"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith("The file \"" + target + "\" cannot be saved"))
        << f.messages[0].toStdString();
    EXPECT_TRUE(readAll(target) == old);
    // Hidden files are listed too, so a leftover temporary file of the failed save would show up.
    EXPECT_EQ(QDir(f.path("simulations")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"data_default.spi"});
}

// A FIFO (or a device) where the file should be is refused at once, never written into nor
// replaced.
TEST(SimulationFiles, SaveOntoAFifoIsRefusedAtOnce) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    const QString target = f.path("simulations/data_default.spi");
    // The FIFO takes the place of the target file before the first save; the ASSERT makes sure it
    // was really created.
    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    w.menuItem("Save1")->trigger();
    EXPECT_EQ(f.messages, QStringList{"The file \"" + target +
                                      "\" cannot be saved: it is not a regular file."});
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(target).constData(), &info), 0);
    // lstat does not follow links, so this checks that the entry itself is still a FIFO and was
    // not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // QDir::System includes FIFOs and other special files on Unix, so this list shows the FIFO and
    // would show any extra entry the save created.
    EXPECT_EQ(QDir(f.path("simulations"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"data_default.spi"});
}

// With simulations removed, Save must report the path and leave the label unchanged.
TEST(SimulationFiles, SaveWithoutTheSimulationsFolderIsReported) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    QDir(f.path("simulations")).removeRecursively();
    w.menuItem("Save1")->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains("simulations/data_default.spi\" cannot be saved"));
    EXPECT_EQ(w.label("Label26")->text(), "Data from file:  Standard");
}

// A history with one run: both lungs' main resistance at 200 % of a reference that is at 150 %,
// option 1 at 50 % of a reference option at 200 %, option 18 likewise.
void setUpRunAgainstRescaledReference(TForm1& w) {
    // Slot 1 becomes a copy of the reference with its own percentages, and the reference is then
    // moved away from 100 %. Slot 1 ends at 200 % of 150 for the both-lungs main resistance, and
    // at 50 % of 200 for options index 0 and 17.
    RunHistory& h = *w.state().session.history;
    h.slot(1) = h.slot(0);
    h.slot(1).parameterMatrix[lungPartRow(kBothLungs)][0] = 200.0f;
    h.slot(1).options[0] = 50.0f;
    h.slot(1).options[17] = 50.0f;
    h.slot(0).parameterMatrix[lungPartRow(kBothLungs)][0] = 150.0f;
    h.slot(0).options[0] = 200.0f;
    h.slot(0).options[17] = 200.0f;
    h.slot(0).fev1 = 1.23f;
    h.runCount = 1;
    h.selectedRun = 1;
}

// Reset replaces slot 0 with the standard reference and rewrites run percentages so their absolute
// values stay the same. For example, 200 % of 150 becomes 300 % of 100, and 50 % of 200 becomes
// 100 %. Option index 17 keeps its 50 %, and the curves are untouched.
TEST(RefDefault, PutsTheStandardReferenceBackAndKeepsTheRunsAbsolute) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    setUpRunAgainstRescaledReference(w);
    const RunHistory& h = *w.state().session.history;
    const std::vector<float> curve(h.slot(1).volumeCurve, h.slot(1).volumeCurve + 50);
    // Empty answers, so any dialog that Reset might open would be cancelled.
    f.dialogPaths = {};
    w.ShowComment(1);

    w.menuItem("Reset1")->trigger();
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    const auto standard = historyWithRunsIn(f, {});
    // The whole reference record must match the standard file's, compared with memcmp over
    // kRecordBytes.
    EXPECT_EQ(std::memcmp(&h.slot(0), &standard->slot(0), kRecordBytes), 0)
        << "the standard file's reference, whole";
    EXPECT_EQ(h.slot(0).parameterMatrix[lungPartRow(kBothLungs)][0], 100.0f);
    EXPECT_EQ(h.slot(1).parameterMatrix[lungPartRow(kBothLungs)][0], 300.0f);
    EXPECT_EQ(h.slot(1).options[0], 100.0f) << "options 1 ... 16 are rescaled";
    EXPECT_EQ(h.slot(1).options[17], 50.0f) << "options 17 ... 20 are not";
    EXPECT_EQ(std::vector<float>(h.slot(1).volumeCurve, h.slot(1).volumeCurve + 50), curve);
    EXPECT_EQ(h.runCount, 1);
    // Row 1 of the parameter grid shows the rescaled run value, and row 4 shows the reference at
    // 100.
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(0, 1), "   300");
    EXPECT_EQ(w.designControl<StringGrid>("StringGrid2")->cells(0, 4), "   100");
    EXPECT_EQ(w.designControl<TrackBar>("TrackBar1")->position(),
              positionFromValue(kColumnSliders[0], 300.0))
        << "the sliders show the selected run";
    EXPECT_TRUE(w.designControl<QTextEdit>("RichEdit1")->toPlainText().isEmpty());
    EXPECT_EQ(w.label("Label26")->text(), "Data from file:  Standard");
}

// A standard file cut to 1000 bytes must be reported, and the history must keep its old reference
// and percentages.
TEST(RefDefault, UnreadableStandardFileChangesNothing) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    f.dialogPaths = {f.path("simulations/mine.spi")};
    // Save as first, so the label reads "mine" and the test can show that the failed reset does
    // not change it.
    w.menuItem("Saveas1")->trigger();
    setUpRunAgainstRescaledReference(w);
    const QByteArray before = historyBytes(*w.state().session.history);
    const QString standard = f.path("datfiles1/standard.dat");
    QFile(standard).resize(1000);

    w.menuItem("Reset1")->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains("\"" + standard + "\" is not a simulation file"))
        << f.messages[0].toStdString();
    EXPECT_TRUE(historyBytes(*w.state().session.history) == before)
        << "the runs keep their percentages of the reference they have";
    EXPECT_EQ(w.label("Label26")->text(), "Plik:  mine");
}

// Faults while saving. Each starts from a file saved once, spoils the way to it, saves a changed
// history and expects: one message naming the file, the old file as it was, nothing left behind;
// then the fault is mended, "Save" works again and so does a run.

// The disk is full for a while: no file of this process may grow beyond `bytes`. Writing past
// the limit fails with EFBIG instead of raising SIGXFSZ, as on a full disk.
class DiskFull {
public:
    // With RLIM_INFINITY nothing is changed and active() stays false. Otherwise SIGXFSZ is ignored
    // before the limit is lowered, so an oversized write fails with EFBIG instead of ending the
    // process.
    explicit DiskFull(rlim_t bytes) {
        if (bytes == RLIM_INFINITY) return;
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Undoes the constructor in reverse order, limit first and then the signal handler, and only
    // if the limit was really set.
    ~DiskFull() {
        if (!active_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // Lets a test confirm that the limit is in force, so a passing result is not simply due to the
    // limit never being applied.
    bool active() const { return active_; }

private:
    // The limits in force before, restored by the destructor.
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
    // True only when setrlimit succeeded.
    bool active_ = false;
};

// One way of breaking a save: spoil runs before the save and mend afterwards, both given the
// target path. diskLeft is the file-size limit in bytes, or RLIM_INFINITY for none.
struct SaveFaultCase {
    const char* name;
    const char* reason;   // what the message says after the name
    // When false, the spoil step itself removes or replaces the old file, so its bytes are not
    // compared.
    bool oldFileSurvives; // false when the fault takes it away
    std::function<void(FilesFixture&, const QString&)> spoil; // target path
    std::function<void(FilesFixture&, const QString&)> mend;
    bool asAUser = false; // the save runs without root's power over permissions
    rlim_t diskLeft = RLIM_INFINITY;
};

class SaveFault : public testing::TestWithParam<SaveFaultCase> {};

// Saves once to create the old file, changes the history, breaks something, and saves again. The
// second save must give exactly one message, keep the old file when possible, leave no extra entry
// and keep the label. Once mended, Save and a run must work again.
TEST_P(SaveFault, IsReportedByNameLeavesTheOldFileAndTheProgramGoesOn) {
    const SaveFaultCase& c = GetParam();
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    const QString target = f.path("simulations/data_default.spi");
    w.menuItem("Save1")->trigger();
    const QByteArray old = readAll(target);
    ASSERT_EQ(old.size(), 621360);
    const QString fileLine = w.label("Label26")->text();
    f.messages.clear();

    RunHistory& history = *w.state().session.history;
    // Makes the new image differ from the old file, so the later checks can tell which one is on
    // disk.
    history.slot(0).fev1 = 9.0f;
    c.spoil(f, target);
    {
        // Both guards end with this block, so the file-size limit and permissions are back to
        // normal before any check below.
        WithoutRootFileAccess asAUser(c.asAUser);
        DiskFull disk(c.diskLeft);
        w.menuItem("Save1")->trigger();
    }
    ASSERT_EQ(f.messages.size(), 1) << f.messages.join("\n").toStdString();
    // The message is the quoted path, "cannot be saved: ", and the reason, with nothing else.
    EXPECT_EQ(f.messages[0], "The file \"" + target + "\" cannot be saved: " + c.reason);
    if (c.oldFileSurvives) {
        EXPECT_TRUE(readAll(target) == old) << "the old file is whole";
    }
    EXPECT_EQ(w.label("Label26")->text(), fileLine);
    // Any entry other than the target name counts as left behind; a folder named like the target
    // is allowed, as the folder case needs.
    const QStringList left = QDir(f.path("simulations"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : left)
        EXPECT_TRUE(name == "data_default.spi") << "left behind: " << name.toStdString();

    c.mend(f, target);
    f.messages.clear();
    w.menuItem("Save1")->trigger();
    EXPECT_EQ(f.messages, QStringList{"File saved in" + target});
    // After mending, the file must match the changed history, including the fev1 of 9.
    EXPECT_TRUE(readAll(target) == imageOf(history));
    w.Button2Click();
    EXPECT_EQ(history.runCount, 1);
    EXPECT_EQ(history.slot(1).runStatus, 1.0f);
}

// Gives the owner read, write and search permission again.
void makeWritable(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// With a 100000-byte limit the 621360-byte file fails early; with 621359 it fails on the very last
// byte. Both must still report a full disk and keep the old file.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveFault,
    testing::Values(
        SaveFaultCase{"disk_full", "the disk is full.", true, [](FilesFixture&, const QString&) {},
                      [](FilesFixture&, const QString&) {}, false, 100'000},
        SaveFaultCase{"disk_full_at_the_last_byte", "the disk is full.", true,
                      [](FilesFixture&, const QString&) {}, [](FilesFixture&, const QString&) {},
                      false, 621'359},
        SaveFaultCase{
            "read_only_folder", "Permission denied.", true,
            [](FilesFixture& f, const QString&) {
                // Read and search only: the folder can be listed, but no file can be created or
                // renamed in it.
                QFile::setPermissions(f.path("simulations"), QFile::ReadOwner | QFile::ExeOwner);
            },
            [](FilesFixture& f, const QString&) { makeWritable(f.path("simulations")); }, true},
        SaveFaultCase{"read_only_file", "Permission denied.", true,
                      [](FilesFixture&, const QString& target) {
                          // Only the target is read-only. The save must refuse it with Permission
                          // denied, not replace it through the folder.
                          QFile::setPermissions(target, QFile::ReadOwner);
                      },
                      [](FilesFixture&, const QString& target) {
                          QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
                      },
                      true},
        SaveFaultCase{"file_replaced_by_a_folder", "Is a directory.", false,
                      [](FilesFixture&, const QString& target) {
                          // The target is removed and a non-empty folder takes its place, so there
                          // is no old file to keep.
                          QFile::remove(target);
                          QDir().mkpath(target + "/inside");
                      },
                      [](FilesFixture&, const QString& target) {
                          // The failed save must not have deleted the folder or its contents.
                          EXPECT_TRUE(QDir(target + "/inside").exists()) << "the folder is kept";
                          QDir(target).removeRecursively();
                      }},
        SaveFaultCase{
            "folder_removed_while_running", "No such file or directory.", false,
            [](FilesFixture& f, const QString&) {
                // The whole folder is removed, so the save has nowhere to write.
                QDir(f.path("simulations")).removeRecursively();
            },
            [](FilesFixture& f, const QString&) { QDir(f.folder.path()).mkpath("simulations"); }}),
    pulmora::testing_support::caseName);

// The headless writer, used by the tools: a full disk leaves the old file and no partial one.
TEST(SimulationFiles, HeadlessWriterOnAFullDiskKeepsTheOldFile) {
    // The command-line writer with the file-size limit: it must fail with a fixed message, keep
    // the earlier file, and leave no temporary file in the folder.
    QTemporaryDir folder;
    const std::string path = folder.filePath("run.spi").toStdString();
    auto history = makeRunHistory();
    ASSERT_TRUE(writeSimulationFile(path, *history).ok);
    const QByteArray old = readAll(folder.filePath("run.spi"));
    history->slot(0).fev1 = 9.0f;
    FileResult result;
    {
        DiskFull disk(200'000);
        // The ASSERT ensures the limit really applies, so the failure below comes from the full
        // disk.
        ASSERT_TRUE(disk.active());
        result = writeSimulationFile(path, *history);
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "\"" + path + "\": could not be written completely");
    EXPECT_TRUE(readAll(folder.filePath("run.spi")) == old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"run.spi"});
}

// The writer must refuse both a read-only file and a directory at the path, reporting "cannot be
// written (" with a reason, and neither may be replaced.
TEST(SimulationFiles, HeadlessWriterReplacesNoReadOnlyFileAndNoFolder) {
    QTemporaryDir folder;
    auto history = makeRunHistory();
    const QString readOnly = folder.filePath("kept.spi");
    writeFile(readOnly, "a file the user protected");
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    QDir(folder.path()).mkpath("folder.spi/inside");
    for (const QString& path : {readOnly, folder.filePath("folder.spi")}) {
        SCOPED_TRACE(path.toStdString());
        FileResult result;
        {
            // Without root's override, the read-only file really cannot be written.
            WithoutRootFileAccess asAUser;
            result = writeSimulationFile(path.toStdString(), *history);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.starts_with("\"" + path.toStdString() + "\": cannot be written ("))
            << result.error;
    }
    EXPECT_EQ(readAll(readOnly), "a file the user protected");
    EXPECT_TRUE(QDir(folder.filePath("folder.spi/inside")).exists());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"folder.spi", "kept.spi"}));
}

} // namespace

namespace {

// ---- Runs not yet saved ----

enum class Leaving { Quit, CloseBox, Open };

// How the window is left, whether a run is unsaved, what the user answers, and the expected
// results: whether the question is asked, whether the window stays open, whether the current file
// is written, and whether Open's dialog appears.
struct UnsavedCase {
    const char* name;
    Leaving how;
    bool runMade;      // a run was made since the start
    SaveChoice answer; // the answer to the question, when it is asked
    bool asked;
    bool windowOpen;  // after the command
    bool fileWritten; // the current file in "simulations"
    bool dialogShown; // Open's file dialog
};

class UnsavedRuns : public testing::TestWithParam<UnsavedCase> {};

// Unsaved runs must be saved, discarded or kept only as the user chooses. In every case the
// history itself stays unchanged.
TEST_P(UnsavedRuns, AreNotLostWithoutAsking) {
    const UnsavedCase& c = GetParam();
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    // Only a run made since start counts as unsaved; without one, no question is asked.
    if (c.runMade) w.Button2Click();
    const QByteArray before = imageOf(*w.state().session.history);
    f.saveAnswer = c.answer;
    // The three ways out: the Quit menu, closing the window, or Open, which replaces the data.
    switch (c.how) {
    case Leaving::Quit:
        w.menuItem("Quit1")->trigger();
        break;
    case Leaving::CloseBox:
        w.close();
        break;
    case Leaving::Open:
        w.menuItem("Open1")->trigger();
        break;
    }
    EXPECT_EQ(f.saveQuestions,
              c.asked ? QStringList{"Save changes to the simulation?"} : QStringList{});
    EXPECT_EQ(w.isVisible(), c.windowOpen);
    // A program end is requested only by Quit, and only when the window actually closes.
    EXPECT_EQ(programEndRequested(), c.how == Leaving::Quit && !c.windowOpen);
    // The current file is looked for in simulations; here it is written only when the answer was
    // Save.
    EXPECT_EQ(QFile::exists(f.path("simulations/" + w.currentFileName())), c.fileWritten);
    EXPECT_EQ(f.dialogCalls > 0, c.dialogShown);
    EXPECT_EQ(imageOf(*w.state().session.history), before) << "the history is as it was";
}

// For Open, Cancel stops before the dialog, while Save saves and then shows it. With no dialog
// answers that dialog is cancelled, so the history stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Commands, UnsavedRuns,
    testing::Values(
        UnsavedCase{"quit_nothing_unsaved", Leaving::Quit, false, SaveChoice::Cancel, false, false,
                    false, false},
        UnsavedCase{"quit_cancel", Leaving::Quit, true, SaveChoice::Cancel, true, true, false,
                    false},
        UnsavedCase{"quit_save", Leaving::Quit, true, SaveChoice::Save, true, false, true, false},
        UnsavedCase{"quit_discard", Leaving::Quit, true, SaveChoice::Discard, true, false, false,
                    false},
        UnsavedCase{"close_box_cancel", Leaving::CloseBox, true, SaveChoice::Cancel, true, true,
                    false, false},
        UnsavedCase{"close_box_save", Leaving::CloseBox, true, SaveChoice::Save, true, false, true,
                    false},
        UnsavedCase{"open_nothing_unsaved", Leaving::Open, false, SaveChoice::Cancel, false, true,
                    false, true},
        UnsavedCase{"open_cancel", Leaving::Open, true, SaveChoice::Cancel, true, true, false,
                    false},
        UnsavedCase{"open_save", Leaving::Open, true, SaveChoice::Save, true, true, true, true}),
    pulmora::testing_support::caseName);

// After a save, nothing is unsaved, so closing asks no question and the window closes.
TEST(UnsavedRunsAfterSaving, NobodyIsAsked) {
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    w.Button2Click();
    w.menuItem("Save1")->trigger();
    w.close();
    EXPECT_TRUE(f.saveQuestions.isEmpty());
    EXPECT_FALSE(w.isVisible());
}

// ---- The window title ----

TEST(WindowTitle, NamesTheOpenFile) {
    // The title starts as the bare program name. After Open or Save as it shows the file name
    // without the extension, keeping any space as in "lesson 3".
    FilesFixture f;
    TForm1& w = f.startWithDialog();
    EXPECT_EQ(w.windowTitle(), "Pulmora");
    ASSERT_TRUE(
        QFile::copy(PULMORA_BIN_DIR "/simulations/copd.spi", f.path("simulations/copd.spi")));
    f.dialogPaths = {f.path("simulations/copd.spi")};
    w.menuItem("Open1")->trigger();
    EXPECT_EQ(w.windowTitle(), "copd - Pulmora");
    f.dialogPaths = {f.path("simulations/lesson 3.spi")};
    w.menuItem("Saveas1")->trigger();
    EXPECT_EQ(w.windowTitle(), "lesson 3 - Pulmora");
}

} // namespace
