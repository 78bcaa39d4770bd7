/*
 * Plays the end-of-run chime or buzz for a window. A UserInteraction found from the context that
 * takes sounds gets the sound instead; without any audio output the application beep is used;
 * otherwise a QSoundEffect made once per sound, owned by the application, plays the resource WAV.
 */
#include "toolkit/sounds.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace pulmora {

QUrl systemSoundSource(SystemSound sound) {
    return QUrl(sound == SystemSound::Asterisk ? QStringLiteral("qrc:/sounds/asterisk.wav")
                                               : QStringLiteral("qrc:/sounds/hand.wav"));
}

namespace {

// The effects are made once and kept; each play starts without waiting for the last one.
QSoundEffect* effect(SystemSound sound) {
    static QSoundEffect* effects[2] = {nullptr, nullptr};
    // Asterisk uses slot 0, every other sound slot 1.
    const int i = sound == SystemSound::Asterisk ? 0 : 1;
    if (!effects[i]) {
        effects[i] = new QSoundEffect(qApp);
        effects[i]->setSource(systemSoundSource(sound));
    }
    return effects[i];
}

} // namespace

void playSystemSound(const QObject* context, SystemSound sound) {
    const UserInteraction& ui = userInteraction(context);
    if (ui.sound) {
        ui.sound(sound);
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QApplication::beep();
        return;
    }
    effect(sound)->play();
}

} // namespace pulmora
