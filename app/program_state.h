#pragma once
// The single long-lived objects of the program, owned by the main window and shared by its
// controllers.

#include <QString>

#include "graphics/volume_time_plot.h"
#include "results/session.h"
#include "results/table_texts.h"

namespace pulmora {

// The screen the window is laid out for; the program uses the real one, the screenshot tool
// and the tests give their own.
struct ScreenSize {
    int width = 1280;
    int height = 1024;
    // The part left to windows by the desktop's panels; 0: the whole screen.
    int availableWidth = 0;
    int availableHeight = 0;
};

struct ProgramState {
    Session session;             // parameter set, history, model and driver state
    VolumeTimePlot volumeTime;   // the volume-time plot's counter
    IndicesTableTexts indices;   // what the indices table shows
    bool RunInProgress = false;  // the run command is working
    bool unsavedRuns = false;    // runs were made since the last save or open
    QString ProgramFolder;       // the executable's folder, with a trailing "/"
    char decimalSeparator = '.'; // the locale's, for the tables' numbers
    int layoutScaleWidth = 1280; // M, the screen width the window is scaled by
};

} // namespace pulmora
