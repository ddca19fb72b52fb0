// The player's sound and music switches as the menu stored them; the desktop
// and the browser game both hand this to their SoundPlayer.
#pragma once

#include "audio/SoundPlayer.h"

class Engine;

SoundPlayer::Switches StoredSoundSwitches(const Engine& engine);
