// Pulmora: the simulator's window.

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

#include "app/about_box.h"
#include "app/layout_self_check.h"
#include "app/main_window.h"
#include "app/startup_checks.h"
#include "toolkit/message_box.h"

namespace {

// For checks of the whole program without anybody at the screen: PULMORA_MESSAGE_LOG names a
// file that receives every message, one a line, instead of a box, and the line "(started)"
// once start-up has finished and the window is about to take input.
QString messageLog() {
    return qEnvironmentVariable("PULMORA_MESSAGE_LOG");
}

void appendToLog(const QString& log, const QString& line) {
    QFile file(log);
    if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + '\n').toUtf8());
}

} // namespace

int main(int argc, char** argv) {
    // Without a display and without a platform chosen, Qt would abort with a terse message.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "pulmora: no display found (DISPLAY is not set). Start it from a "
                             "desktop session, or set QT_QPA_PLATFORM=offscreen.\n");
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName("Pulmora");
    app.setWindowIcon(QIcon(pulmora::ProgramIconPixmap(QSize(64, 64))));
    const QString log = messageLog();
    pulmora::UserInteraction interaction;
    if (!log.isEmpty()) {
        interaction.message = [log](pulmora::MessageKind, const QString& text) {
            appendToLog(log, text);
            return true;
        };
        interaction.saveQuestion = [log](const QString& text) {
            appendToLog(log, text);
            return pulmora::SaveChoice::Discard;
        };
    }

    // One instance at a time, decided before any window appears.
    pulmora::SingleInstanceGuard guard;
    if (!guard.acquire()) {
        const QString text = "This program is already running.";
        if (interaction.message)
            interaction.message(pulmora::MessageKind::Information, text);
        else
            pulmora::showMessage(nullptr, text);
        return 1;
    }

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect all = screen->geometry(), free = screen->availableGeometry();
    // The program folder is the executable's own, whatever the working directory.
    pulmora::TForm1 window(QCoreApplication::applicationDirPath(),
                           {all.width(), all.height(), free.width(), free.height()}, interaction);
    // A fatal start-up message has been shown: end without entering the event loop.
    if (pulmora::programEndRequested()) return 1;
    window.showMaximized();
    if (!log.isEmpty()) appendToLog(log, "(started)");
    // For the check of the layout on real screens: PULMORA_LAYOUT_REPORT names the report file.
    const QString layoutReport = qEnvironmentVariable("PULMORA_LAYOUT_REPORT");
    if (!layoutReport.isEmpty()) pulmora::StartLayoutSelfCheck(window, layoutReport);
    return app.exec();
}
