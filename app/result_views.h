#pragma once
// The views of the results: the indices table, the history table with its option column, the
// comment box and the two plots. The commands refresh them in the order their behaviour needs.

#include <functional>

#include "app/program_state.h"
#include "params/window_controls.h"

class QPainter;
class QPoint;
class QRect;
class QWidget;

namespace pulmora {

class HelpRouting;

class ResultViews {
public:
    ResultViews(ProgramState& state, const MainWindowControls& controls, HelpRouting& help,
                QWidget& window);

    // The tables draw their cells and the history table opens its pop-up menu from now on.
    void connectControls();

    void FillIndicesTable(int slot, bool showObserved);
    void FillHistoryRow(int row, int slot);
    void ShowComment(int section);
    void ClearComment();
    void DrawFlowVolumePlot();
    void DrawVolumeTimeFrame(); // counter to 1, then the frame and the reference's FRC line
    void RedrawVolumeTimeCurve();
    void DrawVolumeTimeForSelection(); // the selected run's curve, or the bare frame when none is
    // Every command ends here, after the history, the selection or the patient changed.
    void RepaintTables();
    // Called at the end of RepaintTables: the views outside the main window follow from here.
    std::function<void()> afterRepaint;
    // The rows of the shown runs and of the reference, as the history now holds them.
    void FillHistoryRows();

private:
    void drawHistoryCell(QPainter& p, const StringGrid& grid, int col, int row, const QRect& r);
    void drawIndicesCell(QPainter& p, int col, int row, const QRect& r);
    void historyMouseDown(StringGrid* grid, Qt::MouseButton button, QPoint pos);

    ProgramState& state_;
    const MainWindowControls& c_;
    HelpRouting& help_;
    QWidget& window_;
};

} // namespace pulmora
