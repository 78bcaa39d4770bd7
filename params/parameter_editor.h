#pragma once
// Parameter editing: the slider panels and their enable rules, the sliders and the option
// slider, the menus "Lobes" and "Options", "reset" and "reset all". It works on the session's
// parameter set and shows what changed in the history table's top row; everything else it
// needs the window to show goes through Views.

#include <functional>

#include "params/window_controls.h"
#include "results/session.h"

namespace pulmora {

class ParameterEditor {
public:
    struct Views {
        std::function<void(int row, int slot)> fillHistoryRow; // one row of the history table
        std::function<void(int section)> showComment;          // a section of the comments
        std::function<void()> clearComment;
        std::function<void(int picture)> showRegionPicture; // a region picture, captioned
    };

    ParameterEditor(Session& session, const MainWindowControls& controls, char decimalSeparator,
                    Views views);

    // The sliders, the buttons and the menu items call the handlers below from now on.
    void connectControls();

    void PanelClick(QFrame* panel); // Panel1 ... Panel4: open that group for editing
    void ApplyEnableRules();        // sliders of the active panel, less the lobe limits
    void SliderChanged(int column, int position); // TrackBar1 ... 8 moved (column 0 ... 7)
    void PlaceSliders(int slot, bool keepMatrix); // sliders from a slot (-1: the reference)
    void LungPartMenuItem(int lungPart);          // the menu "Lobes"
    void Reset();                                 // "reset": the sliders to their design places
    void ResetAll();                              // "reset all": and the whole parameter set
    void OptionMenuItem(int option);              // the menu "Options", 1 ... 6
    void OptionSliderChanged(int position);       // TrackBar9 moved

private:
    Session& session_;
    const MainWindowControls& c_;
    char decimalSeparator_;
    Views views_;
};

} // namespace pulmora
