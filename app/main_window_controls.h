#pragma once
// Builds the main window's controls and menus from the design tables, and places them by the
// layout rules for a screen. Nothing here reacts to the user: the controllers connect the
// controls they work.

#include "app/main_window_layout.h"
#include "app/program_state.h"
#include "params/window_controls.h"

#include <QSize>

class QMainWindow;

namespace pulmora {

// Every control and menu item under its design name, with its design properties.
MainWindowControls buildMainWindowControls(QMainWindow& window);

// What the window is laid out for: its screen, the scale M (LayoutScaleWidth) and the client
// area it has, which may be smaller than the one laid out (the window then scrolls).
struct LayoutTarget {
    ScreenSize screen;
    int scaleWidth = 1280;
    QSize client;
};

// Scales the fonts and sizes by M, measures the labels in them and places every control. It
// may run again whenever the client area changes: it keeps the controls' contents.
MainWindowLayout applyMainWindowLayout(const MainWindowControls& c, const LayoutTarget& target);

// The menu bar's and the menus' font, scaled by M like the rest of the window.
void scaleMenus(QMainWindow& window, const MainWindowControls& c, int scaleWidth);

// What the first layout does besides placing: fresh pictures of the controls' sizes, the
// tables' current cells at the top left, the comment box empty.
void prepareLaidOutControls(const MainWindowControls& c);

} // namespace pulmora
