#pragma once
// How the program meets its user: message boxes, the end-of-run sounds, help pages, file
// dialogs and modal windows. A window is given its interaction when it is made; everything
// inside it (its dialogs, its help window, its message boxes) finds it through the window. A
// member left empty does the real thing; a test or a headless tool fills in those it answers
// itself, so no box ever waits for a user who is not there.

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace pulmora {

enum class MessageKind {
    Information, // showMessage: an OK box
    Error,       // showError: the general error report, an OK box
    Question,    // askYesNo: Yes and No buttons
};

enum class SystemSound {
    Asterisk, // the run completed
    Hand,     // the run failed
};

enum class FileDialogKind { Open, Save };

// The answer to "Save changes to the simulation?".
enum class SaveChoice { Save, Discard, Cancel };

struct UserInteraction {
    // Every message box; the result answers a question (true for Yes) and is ignored otherwise.
    std::function<bool(MessageKind kind, const QString& text)> message;
    // The sound that ends a run.
    std::function<void(SystemSound sound)> sound;
    // Receives the full path of a help page instead of the help window showing it.
    std::function<void(const QString& path)> helpPage;
    // A help page that cannot be read; the real one is a critical message box.
    std::function<void(const QString& message)> helpError;
    // A file dialog: its kind and starting folder in, the chosen path out (empty: cancelled).
    std::function<QString(FileDialogKind kind, const QString& folder)> chooseFile;
    // The question about runs not yet saved, before they would be lost.
    std::function<SaveChoice(const QString& text)> saveQuestion;
    // A window that would be shown modally (the About box, the settings listing, a dialog).
    // A dialog handed here counts as accepted unless the function rejects it.
    std::function<void(QWidget& window)> showModal;
};

// Gives `owner` and every object inside it this way of meeting the user, replacing any given
// before. The interaction lives as long as `owner`.
void setUserInteraction(QObject& owner, UserInteraction interaction);

// The interaction of `object` or of its nearest ancestor that has one; without one (no window
// yet, or a null object), the real thing.
UserInteraction& userInteraction(const QObject* object);

} // namespace pulmora
