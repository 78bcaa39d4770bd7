#pragma once
// The window's file commands ("Open", "Save", "Save as", "ref.Default", "Quit"), the start-up
// checks of the program folder, the settings listing and the About box.

#include <QString>

#include "app/program_state.h"
#include "params/window_controls.h"
#include "toolkit/user_interaction.h"

class QMainWindow;
class QWidget;

namespace pulmora {

class ParameterEditor;
class ResultViews;
class TAboutBox;

class WindowFileCommands {
public:
    WindowFileCommands(ProgramState& state, const MainWindowControls& controls, QMainWindow& window,
                       ResultViews& views, ParameterEditor& editor);

    // The menu items and the button "Settings" call the commands from now on.
    void connectControls();
    // The checks before anything is loaded; a fatal one requests the program's end. The About
    // box is made here, hidden, at the layout's scale.
    void startUp(int scaleNumerator);

    void Open();           // "Open": the whole history from a simulation file
    void Save();           // "Save": into "simulations" under the current file name
    void SaveAs();         // "Save as": a file the user chooses; it names later saves
    void ResetReference(); // "ref.Default": the standard reference back into slot 0
    void Quit();           // "Quit"
    // Before runs not yet saved would be lost (Quit, the close box, Open): asks whether to save
    // them. False when the user cancels, or the save asked for failed: nothing may be lost.
    bool KeepUnsavedWork();
    void About();               // "About": the About box, modal
    void ShowSettingsListing(); // the listing of the selected run against the reference, modal
    // The listing window for the history as it is now, not yet shown; its owner deletes it.
    QWidget* CreateSettingsListing();

    const QString& currentFileName() const { return currentFileName_; }
    TAboutBox* aboutBox() const { return aboutBox_; }

private:
    QString chooseSimulationFile(FileDialogKind kind);
    bool writeHistoryFile(const QString& path); // reports its own failure
    void setFileLine(const QString& text);      // Label26
    void showOpenFile(const QString& path);     // the file line and the window title

    ProgramState& state_;
    const MainWindowControls& c_;
    QMainWindow& window_;
    ResultViews& views_;
    ParameterEditor& editor_;
    TAboutBox* aboutBox_ = nullptr;
    QString currentFileName_ = "data_default.spi"; // the name "Save" writes to
};

} // namespace pulmora
