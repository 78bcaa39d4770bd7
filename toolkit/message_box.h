#pragma once
// The program's plain message boxes, the Yes/No question, the pumping of pending events and the
// alarm beep. A box goes to the parent window's UserInteraction when that answers messages.

#include <QString>

#include "toolkit/user_interaction.h"

class QWidget;

namespace pulmora {

// Each box is modal, titled with the application's name, and returns when the user closes it.
void showMessage(QWidget* parent, const QString& text);
void showError(QWidget* parent, const QString& text);
bool askYesNo(QWidget* parent, const QString& text); // true for Yes
// Save, Discard and Cancel, Save the default and Esc for Cancel. After an end request: Discard.
SaveChoice askSaveDiscardCancel(QWidget* parent, const QString& text);

// Asks the program to end once control is back in the event loop. From then on every box
// closes at once without being shown or reaching the interaction (a question answers No), so the
// user sees only the message that led to the request. Qt ignores the request while its event loop
// has not started yet: a start-up that made it checks programEndRequested() instead of
// entering the loop.
void requestProgramEnd();
bool programEndRequested();
void clearProgramEndRequest(); // for tests: boxes show again

// Lets the window repaint and react while a long command runs.
void processPendingEvents();

// The system's plain beep, the alarm of a failed solver step.
void beep();

} // namespace pulmora
