/*
 * Connects the menu items and the "Settings" button to file commands that work on the history in
 * the shared ProgramState. Open and Save As go through one file chooser; Save and Save As both go
 * through writeHistoryFile. The unsavedRuns flag ties them together: a successful Open or write
 * clears it, and KeepUnsavedWork checks it before Open replaces the history. startUp must run
 * before the window relies on the standard file. ResetReference takes slot 0 from that file and
 * leaves the runs in place.
 */
#include "app/window_files.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <memory>
#include <vector>

#include "app/about_box.h"
#include "app/result_views.h"
#include "app/startup_checks.h"
#include "core/simulation_record.h"
#include "files/file_commands.h"
#include "params/parameter_editor.h"
#include "params/settings_listing.h"
#include "results/history_commands.h"
#include "toolkit/message_box.h"
#include "toolkit/save_file.h"
#include "toolkit/string_grid.h"

namespace pulmora {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QString fileTitleOf(const QString& path) {
    return fromStd(fileTitle(path.toStdString()));
}

} // namespace

WindowFileCommands::WindowFileCommands(ProgramState& state, const MainWindowControls& controls,
                                       QMainWindow& window, ResultViews& views,
                                       ParameterEditor& editor)
    : state_(state), c_(controls), window_(window), views_(views), editor_(editor) {}

// The result of CheckDataFiles is not used here; programEndRequested() alone decides whether the
// standard file is still tried.
void WindowFileCommands::startUp(int scaleNumerator) {
    const QString& folder = state_.ProgramFolder;
    CheckDataFiles(&window_, folder);
    // The standard history is checked whole before the window relies on it; once the end of
    // the program is requested, the later start-up steps' own reports close unseen.
    if (!programEndRequested()) {
        // The standard file is read into a scratch history that is thrown away, so the working
        // history is not touched; this only proves the file opens.
        auto scratch = makeRunHistory();
        const FileResult standard =
            openSimulationFile((folder + "datfiles1/standard.dat").toStdString(), *scratch);
        if (!standard.ok) {
            showError(&window_, fromStd(standard.error));
            requestProgramEnd();
        }
    }
    currentFileName_ = "data_default.spi";
    aboutBox_ = new TAboutBox(scaleNumerator, &window_);
}

void WindowFileCommands::connectControls() {
    QObject* context = &window_;
    // The outer lambda captures by reference and is used only while connectControls runs. Each
    // connection copies this and the command pointer, so it stays valid afterwards.
    auto on = [&](const char* item, void (WindowFileCommands::*command)()) {
        QObject::connect(c_.menuItem(item), &QAction::triggered, context,
                         [this, command] { (this->*command)(); });
    };
    on("Open1", &WindowFileCommands::Open);
    on("Save1", &WindowFileCommands::Save);
    on("Saveas1", &WindowFileCommands::SaveAs);
    on("Reset1", &WindowFileCommands::ResetReference);
    on("About1", &WindowFileCommands::About);
    // Two menu items open the same listing, and so does Button12.
    on("parametry1", &WindowFileCommands::ShowSettingsListing);
    on("parametry2", &WindowFileCommands::ShowSettingsListing);
    on("Quit1", &WindowFileCommands::Quit);
    QObject::connect(c_.Button12, &QPushButton::clicked, context,
                     [this] { ShowSettingsListing(); });
}

QString WindowFileCommands::chooseSimulationFile(FileDialogKind kind) {
    const QString folder = state_.ProgramFolder + "simulations";
    QString path;
    const UserInteraction& ui = userInteraction(&window_);
    // When the interaction hook supplies chooseFile, it picks the path and no dialog is built; the
    // same hook form serves About and the listing through showModal.
    if (ui.chooseFile) {
        path = ui.chooseFile(kind, folder);
    } else {
        QFileDialog dialog(&window_);
        dialog.setDirectory(folder);
        dialog.setNameFilter("Spirometry files (*.spi)");
        dialog.setDefaultSuffix("spi");
        if (kind == FileDialogKind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // Qt's overwrite question is turned off, so choosing an existing file replaces it
            // without asking.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        }
        // A cancelled or empty dialog leaves path empty; Open and Save As stop on an empty result.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    // The dialogs give a bare name the extension "spi".
    return fromStd(withSimulationExtension(path.toStdString()));
}

bool WindowFileCommands::writeHistoryFile(const QString& path) {
    // Nothing is saved that "Open" would refuse: the user hears why instead of "File saved".
    const FileResult openable =
        checkHistoryCanBeOpened(*state_.session.history, path.toStdString());
    if (!openable.ok) {
        showError(&window_, fromStd(openable.error));
        return false;
    }
    // The image always holds exactly kHistoryBytes bytes, all zero until encodeHistorySlots writes
    // the slots into it; saveWholeFile reports its own failure.
    QByteArray image(static_cast<qsizetype>(kHistoryBytes), '\0');
    encodeHistorySlots(
        *state_.session.history,
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(image.data()), kHistoryBytes));
    return saveWholeFile(&window_, path, image);
}

void WindowFileCommands::setFileLine(const QString& text) {
    QLabel* line = c_.label("Label26");
    line->setText(text);
    line->adjustSize();
}

bool WindowFileCommands::KeepUnsavedWork() {
    if (!state_.unsavedRuns) return true;
    switch (askSaveDiscardCancel(&window_, "Save changes to the simulation?")) {
    case SaveChoice::Save: {
        // Save clears unsavedRuns only when the write succeeds, so a failed save answers false
        // here and nothing is lost.
        Save();
        return !state_.unsavedRuns;
    }
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        return false;
    }
    // Reached only by a choice outside the three cases; it answers false, as for Cancel.
    return false;
}

void WindowFileCommands::showOpenFile(const QString& path) {
    // Callers pass either a full path or the bare current file name; fileTitleOf gives the title
    // in both cases.
    setFileLine("Plik:  " + fileTitleOf(path));
    window_.setWindowTitle(fileTitleOf(path) + " - Pulmora");
}

void WindowFileCommands::Open() {
    // A Cancel in the unsaved-runs question ends Open before any file is chosen.
    if (!KeepUnsavedWork()) return;
    const QString path = chooseSimulationFile(FileDialogKind::Open);
    RunHistory& history = *state_.session.history;
    if (!path.isEmpty()) {
        const FileResult read = openSimulationFile(path.toStdString(), history);
        if (!read.ok) {
            showError(&window_, fromStd(read.error));
        } else {
            showOpenFile(path);
            state_.unsavedRuns = false;
            views_.FillIndicesTable(1, true);
            // FillIndicesTable(1) runs before the run count is rebuilt from the loaded history;
            // the other views follow after it.
            CountRunsAfterLoading(history);
            // Moving the current row to 1 selects run 1 there.
            if (history.selectedRun == 1) c_.StringGrid2->setRow(1);
            views_.DrawFlowVolumePlot();
            views_.DrawVolumeTimeForSelection();
            for (int r = 1; r <= kShownRuns; ++r) views_.FillHistoryRow(r, r);
            // Row 4 of the history table is filled from slot 0, the reference.
            views_.FillHistoryRow(4, 0);
            // With no run selected the sliders are placed from slot 0.
            editor_.PlaceSliders(history.selectedRun >= 1 ? history.selectedRun : 0, false);
            views_.RepaintTables();
        }
    }
    views_.ClearComment();
}

void WindowFileCommands::Save() {
    // Save never asks for a name: it always writes to "simulations" under currentFileName_, which
    // starts as "data_default.spi".
    const QString path = state_.ProgramFolder + "simulations/" + currentFileName_;
    if (!writeHistoryFile(path)) return;
    state_.unsavedRuns = false;
    showMessage(&window_, "File saved in" + path);
    // The bare file name is passed, so the title shows the name that later saves will use.
    showOpenFile(currentFileName_);
}

void WindowFileCommands::SaveAs() {
    for (;;) {
        const QString path = chooseSimulationFile(FileDialogKind::Save);
        // Cancelling the dialog ends Save As with nothing changed.
        if (path.isEmpty()) return;
        // The standard file's name is not for the user's files: ask again.
        if (isStandardFileName(path.toStdString())) continue;
        // The name is taken before the write, so later saves target it even if this write fails.
        currentFileName_ = QFileInfo(path).fileName();
        if (writeHistoryFile(path)) {
            state_.unsavedRuns = false;
            showOpenFile(path);
        }
        return;
    }
}

void WindowFileCommands::ResetReference() {
    RunHistory& history = *state_.session.history;
    // The standard file is read first: if that fails, the runs have not been rescaled and the
    // history is as it was.
    auto standard = makeRunHistory();
    const FileResult read = openSimulationFile(
        (state_.ProgramFolder + "datfiles1/standard.dat").toStdString(), *standard);
    if (!read.ok) {
        showError(&window_, fromStd(read.error));
        return;
    }
    // If the runs cannot be restored, the error is shown and slot 0 keeps its old contents; it is
    // replaced only after a successful restore.
    if (!RestoreAbsoluteRunValues(history)) {
        showError(&window_, kRestoreRefusedMessage);
        return;
    }
    history.slot(0) = standard->slot(0);
    views_.FillIndicesTable(0, true);
    for (int r = 1; r <= kShownRuns; ++r) views_.FillHistoryRow(r, r);
    views_.FillHistoryRow(4, 0);
    views_.DrawFlowVolumePlot();
    // Slot 0 is the fallback when no run is selected, both for the indices table and for the
    // sliders.
    const int shown = history.selectedRun >= 1 ? history.selectedRun : 0;
    views_.FillIndicesTable(shown, true);
    editor_.PlaceSliders(shown, false);
    views_.RepaintTables();
    views_.ClearComment();
    setFileLine("Data from file:  Standard");
}

void WindowFileCommands::Quit() {
    // The close may be cancelled by the question about unsaved runs.
    if (window_.close()) requestProgramEnd();
}

void WindowFileCommands::About() {
    const UserInteraction& ui = userInteraction(&window_);
    if (ui.showModal)
        ui.showModal(*aboutBox_);
    else
        aboutBox_->exec();
}

QWidget* WindowFileCommands::CreateSettingsListing() {
    // The listing is built from the history as it is at the moment of the call, so it does not
    // follow later runs.
    return new SettingsListingWindow(SettingsListing(*state_.session.history), &window_);
}

void WindowFileCommands::ShowSettingsListing() {
    // The unique_ptr deletes the listing once the modal display returns, on either path.
    std::unique_ptr<QWidget> listing(CreateSettingsListing());
    const UserInteraction& ui = userInteraction(&window_);
    if (ui.showModal)
        ui.showModal(*listing);
    else
        static_cast<QDialog*>(listing.get())->exec();
}

} // namespace pulmora
