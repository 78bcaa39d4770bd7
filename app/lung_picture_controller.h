#pragma once
// The lung picture: the prepared region pictures with their caption, the menu "Variable", the
// live display of a run, the animation of a recorded run and the picture's hot-spots.

#include <QImage>

#include <memory>

#include "app/program_state.h"
#include "graphics/live_display.h"
#include "params/window_controls.h"

class QEvent;
class QMainWindow;

namespace pulmora {

class HelpRouting;
class ParameterEditor;

// pulmora-shot --at: when the next run's recording reaches `atSeconds`, the window is grabbed
// into `image` (-1: no picture wanted).
struct ShotRequest {
    double atSeconds = -1;
    QImage image;
};

class LungPictureController {
public:
    LungPictureController(ProgramState& state, const MainWindowControls& controls,
                          QMainWindow& window, ParameterEditor& editor, HelpRouting& help);
    ~LungPictureController();

    // The picture's mouse, the buttons, the caption's timer and the menu "Variable" call the
    // handlers below from now on.
    void connectControls();
    // The hot-spot table, the pictures, the background, the drawing buffer, the live display.
    void startUp();
    // After the window was laid out again: the airway drawing's buffer and the shown pictures
    // at the picture area's size and the screen's pixel ratio, the live plot's text at the
    // window's scale.
    void followLayout();

    // Shows PictureTable slot `request` (1 ... 11) in Image1 with, for the region pictures
    // 2 ... 5, its caption just above and right of (x, y) in picture coordinates. -1 does
    // nothing, -2 shows slot 1 even when it is shown, -3 repaints the shown slot and keeps the
    // caption as it is.
    void ShowPicture(int request, int x = 0, int y = 0);
    // A region picture captioned at its bottom centre, as a slider panel shows it.
    void ShowRegionPicture(int picture);
    int ShownPicture() const { return state_->ShownPicture; }
    void FormPaint();                  // the window's first paint shows slot 1
    void Timer1Timer();                // the caption's time-out
    void SetDisplayVariable(int code); // the menu "Variable": codes 1 ... 6
    void Button8Click();  // "animation": replays the selected run's loop with the airway tree
    void Button9Click();  // pause ("go") and go on ("pauza")
    void Button10Click(); // the animation's speed 1, 2, 3
    void FindHotSpot(int X, int Y);                          // the mouse moved over Image1
    void HotSpotClick(Qt::MouseButton button, int X, int Y); // a mouse button went down on it

    // The run's observer: grows the volume-time plot, draws the airway tree from the live
    // model and shows the run clock.
    RunObserver& liveDisplay() { return *liveDisplay_; }
    LungPictureState& state() { return *state_; }
    ShotRequest& shot() { return shot_; }
    // The picture taken for ShotRequest, or the window itself while none was taken.
    QWidget* shotWidget();

private:
    bool animationStep(int slot, int sample, float Vmax, float Vmin);
    bool pictureEvent(QObject* watched, QEvent* event);

    ProgramState& program_;
    const MainWindowControls& c_;
    QMainWindow& window_;
    ParameterEditor& editor_;
    HelpRouting& help_;
    std::unique_ptr<LungPictureState> state_;
    std::unique_ptr<LiveDisplay> liveDisplay_;
    QObject* pictureFilter_ = nullptr;
    QWidget* shotWidget_ = nullptr;
    ShotRequest shot_;
};

} // namespace pulmora
