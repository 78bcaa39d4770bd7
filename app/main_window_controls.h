#pragma once
// Builds the main window's controls and menus from the design tables, and places them by the
// layout rules for a screen. Nothing here reacts to the user: the controllers connect the
// controls they work.

#include "app/main_window_layout.h"
#include "app/program_state.h"
#include "params/window_controls.h"

class QMainWindow;

namespace pulmora {

// Every control and menu item under its design name, with its design properties.
MainWindowControls buildMainWindowControls(QMainWindow& window);

// Scales the fonts for `screen`, measures the labels in them and places every control.
MainWindowLayout applyMainWindowLayout(QMainWindow& window, const MainWindowControls& c,
                                       ScreenSize screen);

} // namespace pulmora
