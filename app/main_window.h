#pragma once
// The main window: the lung picture, the two plots and the results table above; below, the
// dark round-cornered frame with the parameter sliders, the command buttons, the history table,
// the option slider and the comment box; the menu bar on top.
//
// The window owns the program state, builds its controls from the design tables and hands them
// to the controllers that do the work: parameter editing, the results views, the history and
// run commands, the lung picture and animation, the file commands, export and help routing.
// Its design-named handlers forward to them, so a test or a tool can drive the window as the
// user would.

#include <QMainWindow>

#include <memory>

#include "app/main_window_layout.h"
#include "app/program_state.h"
#include "params/window_controls.h"
#include "toolkit/user_interaction.h"

namespace pulmora {

class ExportCommands;
class HelpRouting;
class InterpretationCommands;
class LungPictureController;
class ParameterEditor;
class ResultViews;
class RunCommands;
class RunObserver;
class TAboutBox;
class WindowFileCommands;
struct LungPictureState;
struct ShotRequest;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Builds every control with its design properties and runs the start-up steps. The window
    // and everything in it meet the user through `interaction` (empty members: the real thing).
    TForm1(const QString& programFolder, ScreenSize screen, UserInteraction interaction = {},
           QWidget* parent = nullptr);
    ~TForm1() override;

    ProgramState& state() { return *state_; }
    const MainWindowLayout& layout() const { return layout_; }
    const MainWindowControls& controls() const { return controls_; }
    // The window's way of meeting the user, to be changed while it runs (a test's next answer).
    UserInteraction& interaction();

    // A control, menu item, timer or window of the main window by its design name ("Button2",
    // "TrackBar3", "Label26", "Open1", "Timer1", "Form4"): the one way in for tests and tools.
    template <class T> T* designControl(const QString& name) const {
        if (T* inClient = controls_.client->findChild<T*>(name)) return inClient;
        return findChild<T*>(name);
    }
    QLabel* label(const char* name) const { return controls_.label(name); }        // Label1 ...
    QAction* menuItem(const char* name) const { return controls_.menuItem(name); } // "Open1" ...

    // Views.
    void FillIndicesTable(int slot, bool showObserved);
    void FillHistoryRow(int row, int slot);
    void ShowComment(int section);
    void ClearComment();
    void DrawFlowVolumePlot();
    void RepaintTables();

    // Help.
    void ShowHelpPage(const QString& relativePath); // "helpfiles/H0000.rtf"
    void Button1MouseDown(QObject* sender, Qt::MouseButton button);

    // Parameter editing and the manoeuvre options.
    void PanelClick(QFrame* panel);
    void ApplyEnableRules();
    void SliderChanged(int column, int position);
    void PlaceSliders(int slot, bool keepMatrix);
    void LungPartMenuItem(int lungPart);
    void Button1Click();  // "reset"
    void Button11Click(); // "reset all"
    void OptionMenuItem(int option);
    void OptionSliderChanged(int position);

    // The history commands and "START".
    void SelectRun(int row);
    void DeleteSelectedRunCommand();
    void UseSelectedRunAsReference();
    void Button2Click();
    RunObserver* runObserver();

    // The lung picture, the menu "Variable", the animation and the hot-spots.
    void ShowPicture(int request, int x = 0, int y = 0);
    int ShownPicture() const;
    void FormPaint();
    void Timer1Timer();
    void wypywcakowity1Click();
    void wypywzpuc1Click();
    void gdysamoograniczanie1Click();
    void oprperyferyjny1Click();
    void oprposrednichlobesel1Click();
    void ci1Click();
    void SetDisplayVariable(int code);
    void Button8Click();  // "animation"
    void Button9Click();  // pause and go on
    void Button10Click(); // the animation's speed
    void FindHotSpot(int X, int Y);
    void HotSpotClick(Qt::MouseButton button, int X, int Y);
    RunObserver& liveDisplay();
    LungPictureState& lungPicture();
    ShotRequest& shot(); // pulmora-shot --at
    QWidget* shotWidget();

    // The files, the settings listing and the About box.
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void Reset1Click(); // "ref.Default"
    void Quit1Click();
    void About1Click();
    void parametry1Click(); // "Settins" of the history table's pop-up menu
    void parametry2Click(); // "Settings" of the menu "Lobes"
    void Button12Click();   // "Settings" in the group "Selected row"
    void ShowSettingsListing();
    QWidget* CreateSettingsListing();
    const QString& currentFileName() const;
    TAboutBox* aboutBox() const;

    // Export.
    void ExportRunCsv1Click();
    void SavePlotsImage1Click();

    // Lays the window out again for the client area it has now, keeping what it shows; the
    // window does so itself whenever its size or its screen changes.
    void LayOut();
    // Lays the window out for another screen (a move to another monitor, a tool's screen).
    void SetScreen(ScreenSize screen);

    // The patient, the interpretation window and the report.
    InterpretationCommands& interpretation();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // unsaved runs are not lost without asking
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startUp();
    int scaleWidth() const;

    std::unique_ptr<ProgramState> state_;
    MainWindowControls controls_;
    MainWindowLayout layout_;
    ScreenSize screen_;          // the screen the window is laid out for
    bool screenWatched_ = false; // the native window's screen changes are followed
    // The controllers, in the order they are made: each may use those above it.
    std::unique_ptr<HelpRouting> help_;
    std::unique_ptr<ResultViews> views_;
    std::unique_ptr<ParameterEditor> editor_;
    std::unique_ptr<LungPictureController> picture_;
    std::unique_ptr<RunCommands> runs_;
    std::unique_ptr<WindowFileCommands> files_;
    std::unique_ptr<ExportCommands> export_;
    std::unique_ptr<InterpretationCommands> interpretation_;
};

} // namespace pulmora
