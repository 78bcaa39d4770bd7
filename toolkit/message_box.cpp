/*
 * Each box goes through one path: after an end request it returns at once, otherwise a message
 * handler in the parent's UserInteraction answers it, and only without one is a modal QMessageBox
 * run. A file-wide flag, set by requestProgramEnd and cleared by clearProgramEndRequest, makes
 * every later box return unseen until it is cleared.
 */
#include "toolkit/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <utility>

namespace pulmora {

namespace {

// One user-interface thread: only ever touched from it.
bool endRequested = false;

// Any kind other than Information or Error gets the question icon, and only a Question gets Yes
// and No; all other kinds get a single Ok.
QMessageBox::StandardButton runBox(QWidget* parent, MessageKind kind, const QString& text) {
    const QMessageBox::Icon icon = kind == MessageKind::Information ? QMessageBox::Information
                                   : kind == MessageKind::Error     ? QMessageBox::Critical
                                                                    : QMessageBox::Question;
    const QMessageBox::StandardButtons buttons =
        kind == MessageKind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, buttons, parent);
    box.setDefaultButton(kind == MessageKind::Question ? QMessageBox::Yes : QMessageBox::Ok);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Only a Yes answer yields true, so a box run here for information or an error always yields
// false; showMessage and showError drop the result anyway.
bool deliver(QWidget* parent, MessageKind kind, const QString& text) {
    if (endRequested) return false;
    const UserInteraction& ui = userInteraction(parent);
    if (ui.message) return ui.message(kind, text);
    return runBox(parent, kind, text) == QMessageBox::Yes;
}

} // namespace

void showMessage(QWidget* parent, const QString& text) {
    deliver(parent, MessageKind::Information, text);
}

void showError(QWidget* parent, const QString& text) {
    deliver(parent, MessageKind::Error, text);
}

bool askYesNo(QWidget* parent, const QString& text) {
    return deliver(parent, MessageKind::Question, text);
}

SaveChoice askSaveDiscardCancel(QWidget* parent, const QString& text) {
    // During an end request the answer is Discard without a box and without calling the
    // saveQuestion handler.
    if (endRequested) return SaveChoice::Discard;
    const UserInteraction& ui = userInteraction(parent);
    if (ui.saveQuestion) return ui.saveQuestion(text);
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Cancel, Esc and any other result of the box all come back as Cancel.
    default:
        return SaveChoice::Cancel;
    }
}

void requestProgramEnd() {
    endRequested = true;
    // Ends a running event loop once control returns to it; before the loop has started Qt
    // ignores this, hence the flag for the start-up to check.
    QCoreApplication::quit();
}

bool programEndRequested() {
    return endRequested;
}

void clearProgramEndRequest() {
    endRequested = false;
}

void processPendingEvents() {
    QCoreApplication::processEvents();
}

void beep() {
    QApplication::beep();
}

} // namespace pulmora
