/*
 * Draws and drives a text grid by hand: texts, column widths and row heights live in vectors, and
 * every pixel position is summed from them with a 1-pixel line after each column and row. topRow_
 * is the first scrollable row drawn under the fixed rows; maxTopRow bounds it from the height, and
 * updateScrollBar re-syncs the bar and clamps topRow_ after counts, heights or size change. The
 * current cell moves only through moveCurrent, which scrolls it into view and then calls
 * onSelectCell.
 */
#include "toolkit/string_grid.h"

#include "toolkit/font_size.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cassert>

namespace pulmora {

namespace {

// The default drawing writes a cell's text this far right of and below its top-left corner.
constexpr int kTextInset = 2;

} // namespace

StringGrid::StringGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Right presses reach mousePressEvent and nothing else, so the owner decides what they do.
    setContextMenuPolicy(Qt::PreventContextMenu);
    cells_.assign(rowCount_, std::vector<QString>(colCount_));
    colWidths_.assign(colCount_, kDefaultColWidth);
    rowHeights_.assign(rowCount_, kDefaultRowHeight);
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setSingleStep(1);
    scrollBar_->hide();
    // A drag of the bar scrolls the grid; setTopRow writes the value back to the bar, and its
    // early return on an unchanged row ends that round trip.
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int v) { setTopRow(v); });
}

void StringGrid::setColCount(int n) {
    assert(n >= 1 && "a grid needs at least one column");
    colCount_ = n;
    for (auto& r : cells_) r.resize(n);
    colWidths_.resize(n, kDefaultColWidth);
    col_ = std::min(col_, n - 1);
    updateScrollBar();
    update();
}

void StringGrid::setRowCount(int n) {
    assert(n > fixedRows_ && "a grid needs a row below its fixed rows");
    rowCount_ = n;
    cells_.resize(n, std::vector<QString>(colCount_));
    rowHeights_.resize(n, kDefaultRowHeight);
    // The assert keeps n - 1 at or above fixedRows_, so the clamped current row is still a
    // scrollable row.
    row_ = std::min(row_, n - 1);
    topRow_ = std::min(topRow_, n - 1);
    updateScrollBar();
    update();
}

void StringGrid::setFixedRows(int n) {
    assert((n == 0 || n == 1) && "a grid has no fixed row or one header row");
    assert(n < rowCount_ && "a grid needs a row below its fixed rows");
    // The current cell and the view go back to the first row below the fixed ones.
    fixedRows_ = n;
    row_ = n;
    topRow_ = n;
    updateScrollBar();
    update();
}

QString StringGrid::cells(int col, int row) const {
    assert(col >= 0 && col < colCount_ && row >= 0 && row < rowCount_ && "cell outside the grid");
    return cells_[row][col];
}

void StringGrid::setCells(int col, int row, const QString& text) {
    assert(col >= 0 && col < colCount_ && row >= 0 && row < rowCount_ && "cell outside the grid");
    cells_[row][col] = text;
    update();
}

int StringGrid::colWidth(int col) const {
    assert(col >= 0 && col < colCount_ && "column outside the grid");
    return colWidths_[col];
}

void StringGrid::setColWidth(int col, int width) {
    assert(col >= 0 && col < colCount_ && "column outside the grid");
    colWidths_[col] = std::max(0, width);
    update();
}

int StringGrid::rowHeight(int row) const {
    assert(row >= 0 && row < rowCount_ && "row outside the grid");
    return rowHeights_[row];
}

void StringGrid::setRowHeight(int row, int height) {
    assert(row >= 0 && row < rowCount_ && "row outside the grid");
    rowHeights_[row] = std::max(0, height);
    updateScrollBar();
    update();
}

void StringGrid::setColor(const QColor& c) {
    color_ = c;
    update();
}

void StringGrid::setFixedColor(const QColor& c) {
    fixedColor_ = c;
    update();
}

void StringGrid::setFontColor(const QColor& c) {
    fontColor_ = c;
    update();
}

void StringGrid::setGridLineColor(const QColor& c) {
    gridLineColor_ = c;
    update();
}

void StringGrid::setFontSize(int points) {
    QFont f = font();
    setFontPoints(f, points);
    setFont(f);
}

int StringGrid::fontSize() const {
    return fontPoints(font());
}

void StringGrid::setVerticalScrollBar(bool on) {
    wantScrollBar_ = on;
    updateScrollBar();
    update();
}

void StringGrid::setTopRow(int row) {
    // The upper bound comes from the current height, so a row past the last one that can still
    // fill the view lands on maxTopRow.
    row = std::clamp(row, fixedRows_, maxTopRow());
    if (row == topRow_) return;
    topRow_ = row;
    scrollBar_->setValue(row);
    update();
}

void StringGrid::setCol(int col) {
    assert(col >= 0 && col < colCount_ && "column outside the grid");
    moveCurrent(col, row_);
}

void StringGrid::setRow(int row) {
    assert(row >= fixedRows_ && row < rowCount_ &&
           "the current row must be a row of the grid below its fixed rows");
    moveCurrent(col_, row);
}

int StringGrid::colLeft(int col) const {
    int x = 0;
    // Example: with default widths column 2 starts at 2 × (64 + 1) = 130.
    for (int c = 0; c < col; ++c) x += colWidths_[c] + kGridLineWidth;
    return x;
}

int StringGrid::fixedHeight() const {
    int y = 0;
    for (int r = 0; r < fixedRows_; ++r) y += rowHeights_[r] + kGridLineWidth;
    return y;
}

int StringGrid::rowTop(int row) const {
    // Fixed rows never scroll and are measured from y = 0; a scrollable row is measured from the
    // bottom of the fixed rows, counting only rows from topRow_ down. Example: one fixed row,
    // default heights, topRow_ 3, row 5: 25 + 2 × 25 = 75.
    if (row < fixedRows_) {
        int y = 0;
        for (int r = 0; r < row; ++r) y += rowHeights_[r] + kGridLineWidth;
        return y;
    }
    if (row < topRow_) return -1;
    int y = fixedHeight();
    for (int r = topRow_; r < row; ++r) y += rowHeights_[r] + kGridLineWidth;
    return y;
}

bool StringGrid::scrollBarNeeded() const {
    return wantScrollBar_ && maxTopRow() > fixedRows_;
}

int StringGrid::gridWidth() const {
    if (!scrollBarNeeded()) return width();
    return width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int StringGrid::maxTopRow() const {
    // The last rows fit when their cells and the lines between them do; the line under the very
    // last row may fall outside.
    const int room = height() - fixedHeight() + kGridLineWidth;
    int used = 0;
    int top = rowCount_;
    // Walks up from the last row, adding each row and its line while they fit. Example: height
    // 100, one fixed row of 24 (fixedHeight 25), room 76, ten rows of 24: three rows take 75, so
    // top ends at 7.
    while (top > fixedRows_ && used + rowHeights_[top - 1] + kGridLineWidth <= room) {
        used += rowHeights_[top - 1] + kGridLineWidth;
        --top;
    }
    // Even a single row taller than the view is shown from its top.
    return std::max(fixedRows_, std::min(top, rowCount_ - 1));
}

void StringGrid::updateScrollBar() {
    const int top = maxTopRow();
    // Blocks valueChanged so setting range and value here does not re-enter setTopRow; topRow_ is
    // clamped directly instead.
    const QSignalBlocker block(scrollBar_);
    scrollBar_->setRange(fixedRows_, top);
    // A page is the number of rows that fit at the bottom, 10 - 7 = 3 in maxTopRow's example.
    scrollBar_->setPageStep(std::max(1, rowCount_ - top));
    topRow_ = std::clamp(topRow_, fixedRows_, top);
    scrollBar_->setValue(topRow_);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Placed over the right edge at full height even while hidden; gridWidth leaves that strip out
    // only when the bar is needed.
    scrollBar_->setGeometry(width() - extent, 0, extent, height());
    scrollBar_->setVisible(scrollBarNeeded());
}

GridCell StringGrid::cellAt(QPoint pos) const {
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= gridWidth() || pos.y() >= height()) return {};
    GridCell cell;
    for (int c = 0, x = 0; c < colCount_; ++c) {
        // Each column owns the line to its right, so a point on that line maps to the column
        // before it; a point past the last column leaves col at -1 and skips the row search.
        x += colWidths_[c] + kGridLineWidth;
        if (pos.x() < x) {
            cell.col = c;
            break;
        }
    }
    for (int r = 0; r < rowCount_ && cell.col >= 0; ++r) {
        const int top = rowTop(r);
        if (top < 0) continue;
        if (pos.y() >= top && pos.y() < top + rowHeights_[r] + kGridLineWidth) {
            cell.row = r;
            break;
        }
    }
    return cell.valid() ? cell : GridCell{};
}

QRect StringGrid::cellRect(int col, int row) const {
    assert(col >= 0 && col < colCount_ && row >= 0 && row < rowCount_ && "cell outside the grid");
    const int top = rowTop(row);
    if (top < 0) return {};
    return QRect(colLeft(col), top, colWidths_[col], rowHeights_[row]);
}

QSize StringGrid::sizeHint() const {
    int h = 0;
    for (int r : rowHeights_) h += r + kGridLineWidth;
    return QSize(colLeft(colCount_), h);
}

void StringGrid::moveCurrent(int col, int row) {
    // An unchanged cell neither scrolls nor calls onSelectCell.
    if (col == col_ && row == row_) return;
    col_ = col;
    row_ = row;
    // Bring the new row into view: scroll up to it, or down until its cell fits.
    if (row_ >= fixedRows_) {
        if (row_ < topRow_) setTopRow(row_);
        // Scrolls down one row at a time until the row's cell bottom fits in the height; the line
        // under it may still be cut off.
        while (topRow_ < row_ && rowTop(row_) + rowHeights_[row_] > height()) {
            const int before = topRow_;
            setTopRow(topRow_ + 1);
            if (topRow_ == before) break; // scrolled as far as the rows go
        }
    }
    update();
    if (onSelectCell) onSelectCell(col_, row_);
}

void StringGrid::drawDefaultCell(QPainter& p, int col, int row, const QRect& r) const {
    p.fillRect(r, row < fixedRows_ ? fixedColor_ : color_);
    // Clipped to the cell so long text stops at its edge; the caller's restore removes the clip.
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(fontColor_);
    p.drawText(QPoint(r.left() + kTextInset, r.top() + kTextInset + p.fontMetrics().ascent()),
               cells_[row][col]);
}

void StringGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = gridWidth();
    p.setClipRect(QRect(0, 0, w, height()));
    p.fillRect(QRect(0, 0, w, height()), color_);

    // The rows in view: the fixed ones, then from the top row down to the bottom edge.
    std::vector<int> rows;
    for (int r = 0; r < fixedRows_; ++r) rows.push_back(r);
    // Stops at the first row whose top is at or past the bottom edge, so the last row listed may
    // be cut off.
    for (int r = topRow_; r < rowCount_ && rowTop(r) < height(); ++r) rows.push_back(r);
    const int right = std::min(w, colLeft(colCount_));
    // One past the line under the last listed row, so vertical lines end on that line.
    const int bottom = rows.empty() ? 0 : rowTop(rows.back()) + rowHeights_[rows.back()] + 1;

    // Lines first, so that a cell drawing may paint over them.
    p.setPen(gridLineColor_);
    for (int c = 0; c < colCount_; ++c) {
        // The line right of column c; lines at or past the scroll bar strip are not drawn.
        const int x = colLeft(c) + colWidths_[c];
        if (x >= w) break;
        p.drawLine(x, 0, x, bottom - 1);
    }
    for (int r : rows) {
        const int y = rowTop(r) + rowHeights_[r];
        p.drawLine(0, y, right - 1, y);
    }

    for (int r : rows) {
        for (int c = 0; c < colCount_ && colLeft(c) < w; ++c) {
            const QRect cell = cellRect(c, r);
            // Saved and restored around each cell so clips, pens and brushes set by one drawing do
            // not reach the next cell.
            p.save();
            p.setFont(font());
            if (onDrawCell) {
                p.setPen(fontColor_);
                p.setBrush(r < fixedRows_ ? fixedColor_ : color_);
                onDrawCell(p, c, r, cell);
            } else {
                drawDefaultCell(p, c, r, cell);
            }
            p.restore();
        }
    }
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const GridCell cell = cellAt(pos);
        // A click on the fixed header row never makes it current.
        if (cell.valid() && cell.row >= fixedRows_) moveCurrent(cell.col, cell.row);
    }
    event->accept();
    if (onMouseDown) onMouseDown(event->button(), pos);
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    int col = col_;
    int row = row_;
    switch (event->key()) {
    case Qt::Key_Up:
        // Up stops at the first scrollable row, so the keyboard never reaches a fixed row.
        row = std::max(fixedRows_, row - 1);
        break;
    case Qt::Key_Down:
        row = std::min(rowCount_ - 1, row + 1);
        break;
    case Qt::Key_Left:
        col = std::max(0, col - 1);
        break;
    case Qt::Key_Right:
        col = std::min(colCount_ - 1, col + 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    moveCurrent(col, row);
}

void StringGrid::wheelEvent(QWheelEvent* event) {
    if (!scrollBarNeeded()) {
        // Ignored so the wheel event goes on to the parent when there is nothing to scroll.
        event->ignore();
        return;
    }
    // Whole notches only: a delta of 240 gives 2 and wheel-away scrolls up two rows; a delta under
    // one step of 120 gives 0 and scrolls nothing.
    const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    setTopRow(topRow_ - notches);
}

void StringGrid::resizeEvent(QResizeEvent*) {
    // maxTopRow depends on the height, so a resize can change the scroll range, the bar's place
    // and topRow_.
    updateScrollBar();
}

} // namespace pulmora
