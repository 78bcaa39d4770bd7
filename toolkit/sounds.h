#pragma once
// The two sounds that end a run: a bright short chime for a completed run ("SystemAsterisk")
// and a low buzz for a failed one ("SystemHand"). They are short tones made by the program
// itself and played without waiting; where no audio device exists the toolkit's beep stands in.

#include "toolkit/user_interaction.h"

class QObject;

namespace pulmora {

// Played for `context`'s window: its UserInteraction hears the sound when it takes sounds.
void playSystemSound(const QObject* context, SystemSound sound);

} // namespace pulmora
