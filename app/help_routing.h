#pragma once
// Help routing: which help page a right click, F1 or a menu item opens, and how a page is shown
// (the help window, modally, or the window's UserInteraction when it takes help pages).

#include <QObject>

#include <functional>

#include "app/program_state.h"
#include "params/window_controls.h"

class QFrame;

namespace pulmora {

class HelpRouting : public QObject {
public:
    // `panelClicked` receives a left click on a slider panel's background.
    HelpRouting(const ProgramState& state, const MainWindowControls& controls, QWidget& window,
                std::function<void(QFrame* panel)> panelClicked);

    // Right clicks on the controls the design names reach this from now on.
    void installOnControls();

    void ShowHelpPage(const QString& relativePath); // "helpfiles/H0000.rtf"
    // A mouse button went down on `sender`: a right click opens the control's page.
    void Button1MouseDown(QObject* sender, Qt::MouseButton button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ProgramState& state_;
    const MainWindowControls& c_;
    QWidget& window_;
    std::function<void(QFrame*)> panelClicked_;
};

} // namespace pulmora
