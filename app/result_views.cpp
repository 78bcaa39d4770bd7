/*
 * Fills and draws the window's result displays: the indices grid, the history grid with its option
 * grid, the comment box and the two plot pictures. Each Fill call turns the shared ProgramState
 * into text through the pulmora function of the same name and copies that text into grid cells.
 * The cell drawing and right-click handlers come from connectControls, which colours text by run
 * curve and highlights the selected run. Plot calls draw into an image's picture through a Canvas
 * scaled to layoutScaleWidth and then request an update. RepaintTables repaints the three grids at
 * once and then calls the afterRepaint hook when one is set.
 */
#include "app/result_views.h"
#include "app/main_window_layout.h"

#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTextEdit>

#include "app/help_routing.h"
#include "app/image_box.h"
#include "app/window_style.h"
#include "files/simulation_file.h"
#include "graphics/flow_volume_plot.h"
#include "graphics/plot_geometry.h"
#include "params/design_tables.h"
#include "results/comments.h"
#include "toolkit/canvas.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"

namespace pulmora {

namespace {

// The comments file is read up to 4 MiB.
constexpr std::size_t kMaxCommentsFileBytes = 4 * 1024 * 1024;

// The indices table's rows of the ventilation figures, drawn on grey.
constexpr int kFirstVolumeRow = 14;
constexpr int kLastVolumeRow = 15;
// Its columns of the selected run, written in the run's curve colour.
constexpr int kRunColumn = 3;
constexpr int kRunPercentColumn = 4;

} // namespace

ResultViews::ResultViews(ProgramState& state, const MainWindowControls& controls, HelpRouting& help,
                         QWidget& window)
    : state_(state), c_(controls), help_(help), window_(window) {}

// Until this runs, the grids have no cell drawing or mouse handling from this class. Both history
// grids share the same drawing and right-click handling, each bound to its own grid.
void ResultViews::connectControls() {
    c_.StringGrid1->onDrawCell = [this](QPainter& p, int c, int r, const QRect& rect) {
        drawIndicesCell(p, c, r, rect);
    };
    for (StringGrid* g : {c_.StringGrid2, c_.StringGrid3}) {
        g->onDrawCell = [this, g](QPainter& p, int c, int r, const QRect& rect) {
            drawHistoryCell(p, *g, c, r, rect);
        };
        g->onMouseDown = [this, g](Qt::MouseButton b, QPoint pos) { historyMouseDown(g, b, pos); };
    }
}

void ResultViews::FillIndicesTable(int slot, bool showObserved) {
    const int comment = pulmora::FillIndicesTable(state_.indices, *state_.session.history, slot,
                                                  showObserved, state_.decimalSeparator);
    // A positive return is a comment section, which is shown in the comment box before every
    // indices cell is copied into the grid.
    if (comment > 0) ShowComment(comment);
    for (int r = 0; r < kIndicesRows; ++r)
        for (int c = 0; c < kIndicesColumns; ++c)
            c_.StringGrid1->setCells(c, r, QString::fromStdString(state_.indices.at(c, r)));
}

void ResultViews::FillHistoryRow(int row, int slot) {
    const ParameterSet& p = state_.session.parameters;
    const HistoryRowTexts texts =
        pulmora::FillHistoryRow(state_.session.history->slot(slot), p.selectedLungPart,
                                p.selectedOption, state_.decimalSeparator);
    // Only the columns the row texts mark as written are overwritten, so other cells keep their
    // earlier text. The option text goes to column 0 of the second grid in the same row.
    for (int c = 0; c < kHistoryColumns; ++c)
        if (texts.written[c])
            c_.StringGrid2->setCells(c, row, QString::fromStdString(texts.cells[c]));
    c_.StringGrid3->setCells(0, row, QString::fromStdString(texts.option));
}

void ResultViews::FillHistoryRows() {
    for (int r = 1; r <= kShownRuns; ++r) FillHistoryRow(r, r);
    // The row after the shown runs holds the reference slot.
    FillHistoryRow(kShownRuns + 1, kReferenceSlot);
}

void ResultViews::ShowComment(int section) {
    const QString path = state_.ProgramFolder + "helpfiles/pdp.txt";
    // A comments file is a few kilobytes; reading stops past the cap, and a FIFO or a device in
    // its place is refused at once instead of blocking the window.
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // When reading fails, an error naming the path and the reason is shown, and the comment box is
    // left untouched.
    if (!readAtMost(path.toStdString(), kMaxCommentsFileBytes, bytes, reason)) {
        showError(&window_,
                  QString("Cannot open file \"%1\". %2").arg(path, QString::fromStdString(reason)));
        return;
    }
    const std::string text(bytes.begin(), bytes.end());
    // Damaged text is laid out in bounded time: long words get break opportunities and an
    // overlong section is cut with a note.
    const CommentParagraphs parts = boundedForDisplay(splitComment(commentSection(text, section)));
    QTextEdit* box = c_.RichEdit1;
    box->clear();
    box->append(QString::fromStdString(parts.first));
    // A rule of dashes just narrower than the box's writing width (inside its margins). The
    // width comes from the box's own geometry: its viewport gets its size only when the window
    // is first shown, after the first comment.
    const QFontMetrics metrics(box->font());
    const int width =
        box->contentsRect().width() - 2 * static_cast<int>(box->document()->documentMargin());
    QString rule;
    while (metrics.horizontalAdvance(rule) < width) rule += '-';
    if (!rule.isEmpty()) rule.chop(1);
    // The rule separates the two parts only when both are non-empty.
    if (!parts.first.empty() && !parts.second.empty()) box->append(rule);
    box->append(QString::fromStdString(parts.second));
}

void ResultViews::ClearComment() {
    c_.RichEdit1->clear();
}

void ResultViews::DrawFlowVolumePlot() {
    Canvas canvas(c_.Image2->picture());
    canvas.setTextScale(textScale(state_.layoutScaleWidth));
    pulmora::DrawFlowVolumePlot(canvas, *state_.session.history,
                                state_.session.parameters.displayVariable, {},
                                state_.session.parameters.selectedLungPart);
    c_.Image2->update();
}

void ResultViews::DrawVolumeTimeFrame() {
    Canvas canvas(c_.Image3->picture());
    canvas.setTextScale(textScale(state_.layoutScaleWidth));
    // The counter goes back to 1 and only point 1 is drawn, which gives the empty frame shown when
    // no run is selected.
    state_.volumeTime.VolumeTimeCounter = 1;
    DrawVolumeTimePoint(state_.volumeTime, canvas, *state_.session.history, 1);
    c_.Image3->update();
}

void ResultViews::RedrawVolumeTimeCurve() {
    Canvas canvas(c_.Image3->picture());
    canvas.setTextScale(textScale(state_.layoutScaleWidth));
    pulmora::RedrawVolumeTimeCurve(state_.volumeTime, canvas, *state_.session.history);
    c_.Image3->update();
}

void ResultViews::DrawVolumeTimeForSelection() {
    // A selectedRun of 0 (no run selected) gives the empty frame, and otherwise the curve is
    // redrawn.
    if (state_.session.history->selectedRun < 1)
        DrawVolumeTimeFrame();
    else
        RedrawVolumeTimeCurve();
}

void ResultViews::RepaintTables() {
    c_.StringGrid1->repaint();
    c_.StringGrid2->repaint();
    c_.StringGrid3->repaint();
    if (afterRepaint) afterRepaint();
}

void ResultViews::drawHistoryCell(QPainter& p, const StringGrid& grid, int col, int row,
                                  const QRect& r) {
    const RunHistory& history = *state_.session.history;
    const int last = grid.rowCount() - 1;
    // Background by priority: yellow for the selected row overrides light grey for the header and
    // last row, which overrides the menu colour. Rows between the runs and the last row get a
    // background only.
    QColor background = style::kMenuColour;
    if (row == 0 || row == last) background = style::kLightGrey;
    if (row == history.selectedRun) background = style::kYellow;
    p.fillRect(r, background);
    if (row == 0 || row == last || (row >= 1 && row <= history.runCount)) {
        p.save();
        p.setClipRect(r);
        p.setFont(c_.StringGrid1->font());
        // Each row is written in its own curve colour. Row numbers of kHistorySlots or more, such
        // as the last row, use colour 0.
        p.setPen(CurveColours[row < kHistorySlots ? row : 0]);
        p.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, grid.cells(col, row));
        p.restore();
    }
    // The heavy line is drawn along with every header cell and spans the grid's full width, not
    // just the cell.
    if (row == 0) {
        // The heavy line under the current settings, across the whole table.
        const int y = r.top() + grid.rowHeight(0) - 1;
        p.fillRect(QRect(0, y - 1, grid.width(), 3), Qt::black);
    }
}

void ResultViews::drawIndicesCell(QPainter& p, int col, int row, const QRect& r) {
    const RunHistory& history = *state_.session.history;
    QColor background = style::kSilver;
    if (row == 0) background = style::kAqua;
    if (row == kFirstVolumeRow || row == kLastVolumeRow) background = style::kLightGrey;
    p.fillRect(r, background);
    QColor text = c_.StringGrid1->fontColor();
    // Only the selected run's two columns, below the header, take its curve colour, and only when
    // selectedRun is in 1 to kHistorySlots − 1.
    if ((col == kRunColumn || col == kRunPercentColumn) && row > 0 && history.selectedRun > 0 &&
        history.selectedRun < kHistorySlots)
        text = CurveColours[history.selectedRun];
    p.save();
    p.setClipRect(r);
    p.setFont(c_.StringGrid1->font());
    p.setPen(text);
    p.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               c_.StringGrid1->cells(col, row));
    p.restore();
}

// Only the right button acts. With no runs, it opens the history help page instead of the menu.
// Otherwise a click on a cell first selects that cell's row, and then the popup menu opens at the
// click point.
void ResultViews::historyMouseDown(StringGrid* grid, Qt::MouseButton button, QPoint pos) {
    if (button != Qt::RightButton) return;
    if (state_.session.history->runCount == 0) {
        help_.ShowHelpPage(QString("helpfiles/") + design::kHistoryHelpPage);
        return;
    }
    const GridCell cell = grid->cellAt(pos);
    if (cell.valid()) grid->setRow(cell.row);
    c_.PopupMenu1->popup(grid->mapToGlobal(pos));
}

} // namespace pulmora
