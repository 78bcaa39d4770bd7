#pragma once
// The export commands of the main window: the shown run as CSV for a spreadsheet, and the two
// plots as a picture (PNG or SVG) for a report or a slide. Files are written through the safe
// save; the dialogs go to the window's UserInteraction when it answers them.

#include <QImage>

#include "app/program_state.h"
#include "params/window_controls.h"

class QPainter;
class QWidget;

namespace pulmora {

class ExportCommands {
public:
    ExportCommands(const ProgramState& state, const MainWindowControls& controls, QWidget& window);

    void connectControls(); // the two items of the menu "File"
    void ExportRunCsv();    // "Export run as CSV…": the selected run, else the reference
    void SavePlotsImage();  // "Save plots as image…": both plots as PNG or SVG
    // The two plots in their places (the flow-volume loop above the volume-time curve) drawn
    // afresh: a picture of `size` device pixels, and an SVG of shapes and text whose size is
    // `size` pixels.
    QImage PlotsImage(QSize size) const;
    QByteArray PlotsSvg(QSize size) const;

private:
    QRect plotsArea() const; // both plots in the window's client
    void DrawPlots(QPainter& p, QSize size) const;
    QString chooseExportFile(const QString& filter, const QString& suffix);

    const ProgramState& state_;
    const MainWindowControls& c_;
    QWidget& window_;
};

} // namespace pulmora
