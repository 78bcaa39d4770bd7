/*
 * Sends mouse clicks and menu items of the main window to help pages. installOnControls makes this
 * object the event filter of the named panels, plots, button and grid and of every label, and it
 * also hooks the option slider's context menu and the four help menu items. The filter passes a
 * right press to Button1MouseDown, which looks up the sender's object name in the design's page
 * table. A left press on one of the first four panels goes to the panelClicked callback.
 * ShowHelpPage puts the program folder in front of the path and gives it to the window's
 * UserInteraction when that takes help pages, and otherwise to the modal help window.
 */
#include "app/help_routing.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/help_window.h"
#include "app/image_box.h"
#include "params/design_tables.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"
#include "toolkit/user_interaction.h"

namespace pulmora {

HelpRouting::HelpRouting(const ProgramState& state, const MainWindowControls& controls,
                         QWidget& window, std::function<void(QFrame*)> panelClicked)
    : QObject(&window), state_(state), c_(controls), window_(window),
      panelClicked_(std::move(panelClicked)) {}

void HelpRouting::installOnControls() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{c_.Panel1, c_.Panel2, c_.Panel3, c_.Panel4, c_.Panel5,
                                         c_.Panel7, c_.Image2, c_.Image3, c_.Button2,
                                         c_.StringGrid1})
        w->installEventFilter(this);
    for (const auto& [name, l] : c_.labels) l->installEventFilter(this);
    c_.TrackBars[design::kOptionSliderIndex]->onContextMenu = [this](QPoint) {
        ShowHelpPage(QString("helpfiles/") + design::kOptionsHelpPage);
    };
    // The menus' own "help" items.
    const std::pair<const char*, const char*> items[] = {{"Help2", design::kGeneralHelpPage},
                                                         {"help3", design::kVariableHelpPage},
                                                         {"help4", design::kOptionsHelpPage},
                                                         {"HELP1", design::kHistoryHelpPage}};
    for (const auto& [item, page] : items)
        connect(c_.menuItem(item), &QAction::triggered, this,
                [this, page = page] { ShowHelpPage(QString("helpfiles/") + page); });
}

void HelpRouting::ShowHelpPage(const QString& relativePath) {
    const QString path = state_.ProgramFolder + relativePath;
    const UserInteraction& ui = userInteraction(&window_);
    if (ui.helpPage) {
        ui.helpPage(path);
        return;
    }
    pulmora::ShowHelpPage(*c_.Form4, path);
}

void HelpRouting::Button1MouseDown(QObject* sender, Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    // Without a sender the name is empty, and the page is whatever helpPageOf returns for an empty
    // name.
    const QByteArray name = sender ? sender->objectName().toLatin1() : QByteArray();
    ShowHelpPage(QString("helpfiles/") + design::helpPageOf(name.constData()));
}

bool HelpRouting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // A left press is not consumed: after the panel callback the event still reaches the
        // panel.
        const auto* me = static_cast<QMouseEvent*>(event);
        // A left click on a slider panel's background opens that group for editing.
        if (me->button() == Qt::LeftButton)
            for (QFrame* panel : {c_.Panel1, c_.Panel2, c_.Panel3, c_.Panel4})
                if (watched == panel) panelClicked_(panel);
        if (me->button() == Qt::RightButton) {
            Button1MouseDown(watched, me->button());
            // Returning true stops the press here, so the control itself never receives the right
            // click.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pulmora
