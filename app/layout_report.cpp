/*
 * Checks the main window's layout from the widgets' current geometry, so the window must already
 * be shown and laid out. It gathers every visible, named design control of the client widget with
 * its rectangle in client coordinates, then runs a fit check by kind (label text, button text,
 * group title, grid cells) and tests every pair of controls for an overlap the design does not
 * allow. It also checks the menu bar and its menus and, when asked, that StringGrid2 and
 * TrackBars[9] end inside the shown part. Every finding goes into one LayoutReport, which
 * LayoutReportText turns into lines.
 */
#include "app/layout_report.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTextEdit>

#include "app/image_box.h"
#include "params/window_controls.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

namespace pulmora {

namespace {

// Two controls may share this many pixels across their whole common edge: a slider's title is
// placed two pixels down onto its slider.
constexpr int kTouchTolerance = 2;
// The grids draw a cell's text this far right of and below the cell's corner.
constexpr int kCellInset = 2;
// A group box's title keeps this much room beside it at either end.
constexpr int kGroupTitleMargin = 8;

// Frame is also the fallback of kindOf for any widget that matches none of the other casts.
enum class Kind { Frame, Label, Button, Group, Grid, Slider, Picture, TextBox };

struct Item {
    QString name;
    const QWidget* widget;
    Kind kind;
    // Uses the same coordinates for every item, even nested ones, so any two items can be compared
    // directly.
    QRect rect; // in the client widget's coordinates
};

QString sizeText(int need, int have) {
    return QString("needs %1, has %2").arg(need).arg(have);
}

// mapTo adds up the offsets of every parent between w and client, so this works at any depth; the
// size is w's own.
QRect inClient(const QWidget* w, const QWidget* client) {
    return QRect(w->mapTo(client, QPoint(0, 0)), w->size());
}

// Starts at the parent, so a widget is never its own ancestor.
bool isAncestor(const QWidget* ancestor, const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

// The control's ancestor that lies directly on the client area (itself if it does).
const QWidget* onClient(const QWidget* w, const QWidget* client) {
    while (w->parentWidget() && w->parentWidget() != client) w = w->parentWidget();
    return w;
}

// Whether two controls may lie on each other by design: the frames on each other, and a
// control on a frame when what carries it lies wholly inside that frame (the slider panels on
// the airway and lung frames, everything of the bottom part on the dark frame).
bool overlapAllowed(const Item& a, const Item& b, const QWidget* client) {
    // A control always overlaps whatever contains it, so nesting is never reported.
    if (isAncestor(a.widget, b.widget) || isAncestor(b.widget, a.widget)) return true;
    if (a.kind == Kind::Frame && b.kind == Kind::Frame) return true;
    // Tries the pair both ways round, so either item may be the frame.
    for (const auto& [frame, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (frame->kind != Kind::Frame) continue;
        const QWidget* carrier = onClient(other->widget, client);
        if (frame->widget->geometry().contains(carrier->geometry())) return true;
    }
    const QRect common = a.rect.intersected(b.rect);
    // A thin common strip is tolerated: a 100 x 2 intersection passes, while a 3 x 3 one is
    // reported as an overlap.
    return common.width() <= kTouchTolerance || common.height() <= kTouchTolerance;
}

void checkLabel(const QLabel* l, std::vector<LayoutProblem>& out) {
    const QFontMetrics fm(l->font());
    // Measures the text as one line in the label's own font.
    const int need = fm.horizontalAdvance(l->text());
    if (need > l->width())
        out.push_back({"clipped", l->objectName(), "width " + sizeText(need, l->width())});
    if (fm.height() > l->height())
        out.push_back({"clipped", l->objectName(), "height " + sizeText(fm.height(), l->height())});
    const QWidget* parent = l->parentWidget();
    // The label's geometry is in its parent's coordinates, which are the same as the parent's
    // rect, so this catches a label pushed past its parent's edge.
    if (!parent->rect().contains(l->geometry()))
        out.push_back({"clipped", l->objectName(),
                       QString("lies outside %1 (%2 x %3)")
                           .arg(parent->objectName())
                           .arg(parent->width())
                           .arg(parent->height())});
}

void checkButton(const QPushButton* b, std::vector<LayoutProblem>& out) {
    // The room the text really has is the style's contents rectangle, inside the bevel and
    // padding, not the button's full size.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const QFontMetrics fm(b->font());
    const int need = fm.horizontalAdvance(b->text());
    if (need > contents.width())
        out.push_back({"clipped", b->objectName(),
                       "\"" + b->text() + "\" width " + sizeText(need, contents.width())});
    if (fm.height() > contents.height())
        out.push_back({"clipped", b->objectName(),
                       "\"" + b->text() + "\" height " + sizeText(fm.height(), contents.height())});
}

void checkGroup(const QGroupBox* g, std::vector<LayoutProblem>& out) {
    // For example, a title 60 pixels wide needs a box at least 76 pixels wide.
    const int need = QFontMetrics(g->font()).horizontalAdvance(g->title()) + 2 * kGroupTitleMargin;
    if (need > g->width())
        out.push_back({"clipped", g->objectName(), "title width " + sizeText(need, g->width())});
}

// Both tables of runs and the indices table draw their text in the indices table's font.
void checkGrid(const StringGrid* g, const QFont& font, std::vector<LayoutProblem>& out) {
    const QFontMetrics fm(font);
    for (int row = 0; row < g->rowCount(); ++row) {
        // An empty cell rectangle means the row is not drawn at all, so its text cannot be
        // clipped.
        if (g->cellRect(0, row).isEmpty()) continue; // scrolled out of view
        // A row's room is its height plus the grid line, against the font height plus the inset
        // where the text starts.
        if (fm.height() + kCellInset > g->rowHeight(row) + StringGrid::kGridLineWidth)
            out.push_back({"clipped", g->objectName(),
                           QString("row %1 height ").arg(row) +
                               sizeText(fm.height() + kCellInset, g->rowHeight(row) + 1)});
        for (int col = 0; col < g->colCount(); ++col) {
            // Padding spaces are trimmed off, so only visible text is measured, and blank cells
            // are skipped.
            const QString text = g->cells(col, row).trimmed();
            if (text.isEmpty()) continue;
            const int need = fm.horizontalAdvance(text) + kCellInset;
            if (need > g->colWidth(col) + StringGrid::kGridLineWidth)
                out.push_back({"clipped", g->objectName(),
                               QString("cell %1,%2 \"%3\" width ").arg(col).arg(row).arg(text) +
                                   sizeText(need, g->colWidth(col) + 1)});
        }
    }
}

// In a window made narrower than its design, items beyond the menu bar's end are still
// reached through the bar's extension button: only a whole window must show them all.
void checkMenus(const QMenuBar* bar, bool wholeWindow, std::vector<LayoutProblem>& out) {
    for (QAction* a : bar->actions()) {
        if (!a->isVisible()) continue;
        const QRect r = bar->actionGeometry(a);
        // The '&' mnemonic markers are not drawn, so they are removed before measuring.
        const QString text = a->text().remove('&');
        // An empty or overrunning geometry means the item sits in the extension button rather than
        // on the bar.
        if (r.isEmpty() || r.right() >= bar->width()) {
            if (wholeWindow) out.push_back({"hidden-menu", text, "not on the menu bar"});
            continue;
        }
        const int need = bar->fontMetrics().horizontalAdvance(text);
        if (need > r.width())
            out.push_back({"clipped", "menu " + text, "width " + sizeText(need, r.width())});
        QMenu* menu = a->menu();
        if (!menu) continue;
        // Polishing and sizing the menu lets actionGeometry give real rectangles for a menu that
        // has never been opened.
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible()) continue;
            const QRect ir = menu->actionGeometry(item);
            const QString itemText = item->text().remove('&');
            const int itemNeed = menu->fontMetrics().horizontalAdvance(itemText);
            // A visible item with no geometry is reported as clipped too, with a width of zero.
            if (ir.isEmpty() || itemNeed > ir.width())
                out.push_back({"clipped", "menu item " + itemText,
                               "width " + sizeText(itemNeed, ir.width())});
        }
    }
}

// The first cast that matches decides the kind.
Kind kindOf(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w)) return Kind::Label;
    if (qobject_cast<const QPushButton*>(w)) return Kind::Button;
    if (qobject_cast<const QGroupBox*>(w)) return Kind::Group;
    if (qobject_cast<const StringGrid*>(w)) return Kind::Grid;
    if (qobject_cast<const TrackBar*>(w)) return Kind::Slider;
    if (qobject_cast<const ImageBox*>(w)) return Kind::Picture;
    if (qobject_cast<const QTextEdit*>(w)) return Kind::TextBox;
    return Kind::Frame;
}

// Every visible control of the client area, the frames included, under its design name.
std::vector<Item> visibleControls(const MainWindowControls& c) {
    std::vector<Item> items;
    // findChildren is recursive, so this sees controls at every depth, including Qt's internal
    // parts, which the filters below remove.
    for (QWidget* w : c.client->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // isVisibleTo tests visibility relative to the client, independent of whether the window
        // itself is on screen.
        if (name.isEmpty() || !w->isVisibleTo(c.client)) continue;
        // Only the design's controls: not the parts Qt builds inside them.
        const QWidget* parent = w->parentWidget();
        const bool designParent = parent == c.client || qobject_cast<const QFrame*>(parent) ||
                                  qobject_cast<const QGroupBox*>(parent);
        // QTextEdit is itself a QFrame, so without this its viewport and scroll bars would pass as
        // design controls.
        if (!designParent || qobject_cast<const QTextEdit*>(parent)) continue;
        // Only widgets of an unknown type that are real QFrames are kept as frames.
        if (kindOf(w) == Kind::Frame && !qobject_cast<const QFrame*>(w)) continue;
        items.push_back({name, w, kindOf(w), inClient(w, c.client)});
    }
    return items;
}

// Uses the nearest scroll area above the client, if any.
QRect shownPart(const MainWindowControls& c) {
    for (const QWidget* p = c.client->parentWidget(); p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p))
            return QRect(-c.client->pos(), area->viewport()->size());
    // Without a scroll area, the whole client counts as shown.
    return c.client->rect();
}

} // namespace

LayoutReport CheckMainWindowLayout(const QMainWindow& window, const MainWindowControls& c,
                                   bool requireBottomVisible) {
    LayoutReport report;
    // Unlike every item rectangle, this one is in the window's coordinates.
    report.client = QRect(c.client->mapTo(&window, QPoint(0, 0)), c.client->size());
    report.viewport = shownPart(c);
    std::vector<LayoutProblem>& out = report.problems;
    const std::vector<Item> items = visibleControls(c);

    for (const Item& item : items) {
        const QRect& r = item.rect;
        report.geometry << QString("%1 %2 %3 %4 %5")
                               .arg(item.name)
                               .arg(r.left())
                               .arg(r.top())
                               .arg(r.width())
                               .arg(r.height());
        // Whatever lies beyond the client widget can never be scrolled to.
        if (!c.client->rect().contains(r))
            out.push_back({"outside", item.name, "beyond the client area"});
        switch (item.kind) {
        case Kind::Label:
            checkLabel(static_cast<const QLabel*>(item.widget), out);
            break;
        case Kind::Button:
            checkButton(static_cast<const QPushButton*>(item.widget), out);
            break;
        case Kind::Group:
            checkGroup(static_cast<const QGroupBox*>(item.widget), out);
            break;
        case Kind::Grid:
            // Every grid is measured in StringGrid1's font rather than its own.
            checkGrid(static_cast<const StringGrid*>(item.widget), c.StringGrid1->font(), out);
            break;
        default:
            break;
        }
    }
    // Taking j > i tests each unordered pair exactly once.
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item &a = items[i], &b = items[j];
            if (!a.rect.intersects(b.rect) || overlapAllowed(a, b, c.client)) continue;
            const QRect common = a.rect.intersected(b.rect);
            out.push_back({"overlap", a.name + " " + b.name,
                           QString("%1 x %2 in common").arg(common.width()).arg(common.height())});
        }
    // The same flag decides whether menus pushed off the bar count as problems.
    checkMenus(window.menuBar(), requireBottomVisible, out);

    // The bottom check runs only for the maximized case; otherwise these controls need only be
    // reachable by scrolling.
    if (requireBottomVisible)
        for (const QWidget* w : {static_cast<const QWidget*>(c.StringGrid2),
                                 static_cast<const QWidget*>(c.TrackBars[9])}) {
            const QRect r = inClient(w, c.client);
            // Both edges are compared in client coordinates against the shown part.
            if (r.bottom() > report.viewport.bottom() || r.right() > report.viewport.right())
                out.push_back({"outside", w->objectName(),
                               QString("bottom %1 below the shown client area's %2")
                                   .arg(r.bottom())
                                   .arg(report.viewport.bottom())});
        }
    return report;
}

QString LayoutReportText(const QString& state, const LayoutReport& report) {
    // A header such as "state small client 900x560 shown 0,0 900x540" comes first, before the
    // control and problem lines.
    QString text = QString("state %1 client %2x%3 shown %4,%5 %6x%7\n")
                       .arg(state)
                       .arg(report.client.width())
                       .arg(report.client.height())
                       .arg(report.viewport.left())
                       .arg(report.viewport.top())
                       .arg(report.viewport.width())
                       .arg(report.viewport.height());
    for (const QString& line : report.geometry) text += "control " + line + '\n';
    for (const LayoutProblem& p : report.problems)
        text += QString("problem %1 %2: %3\n").arg(p.kind, p.control, p.detail);
    return text;
}

} // namespace pulmora
