#pragma once
// A check of the main window as it stands on the screen: every caption fits its control, no
// two controls lie on each other where they should not, and the bottom of the history table
// and of the option slider can be seen without scrolling. It reads only the widgets, so it
// judges whatever the window manager, the screen and the layout together made of the window.

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QMainWindow;

namespace pulmora {

struct MainWindowControls;

struct LayoutProblem {
    QString kind;    // "clipped", "overlap", "outside", "hidden-menu"
    QString control; // design name (two names for an overlap)
    QString detail;  // the measured sizes, for the reader of the report
};

struct LayoutReport {
    QRect client;         // the client widget, in the window's coordinates
    QRect viewport;       // the part of it shown, in the client widget's coordinates
    QStringList geometry; // one line per control: name and rectangle in client coordinates
    std::vector<LayoutProblem> problems;
};

// `requireBottomVisible`: the history table's and the option slider's bottoms must lie in the
// shown part of the client area, and every menu on the menu bar (the maximized window);
// otherwise they need only be reachable.
LayoutReport CheckMainWindowLayout(const QMainWindow& window, const MainWindowControls& c,
                                   bool requireBottomVisible);

// The report as text: a header line, the geometry lines, then one "problem" line per problem.
QString LayoutReportText(const QString& state, const LayoutReport& report);

} // namespace pulmora
