#pragma once
// The two sounds that end a run: a bright short chime for a completed run ("SystemAsterisk")
// and a low buzz for a failed one ("SystemHand"). They are short tones made by the program
// itself at build time (tools/make_sounds.cpp), kept in its resources and played from there
// without waiting; where no audio device exists the toolkit's beep stands in.

#include "toolkit/user_interaction.h"

#include <QUrl>

class QObject;

namespace pulmora {

// Played for `context`'s window: its UserInteraction hears the sound when it takes sounds.
void playSystemSound(const QObject* context, SystemSound sound);

// Where `sound` is played from: a 16-bit mono WAV in the program's own resources. Nothing is
// written to disk, so no file or link that another user left in a shared folder is followed
// or played.
QUrl systemSoundSource(SystemSound sound);

} // namespace pulmora
