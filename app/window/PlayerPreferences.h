#pragma once
// What the preferences give a player window, each in one list: the settings it is made with, and
// the looks it shows, handed over after every opening and again after the options' "Apply".

#include "app/prefs/VelomaPlayerPrefs.h"
#include "player/DovivozEravereWindow.h"
#include "player/DovivozEravereWindowCreationParameters.h"

namespace KYV::shell {

// The frame cache, buffered reading and its buffer, and the decoding threads (from the machine
// when the preferences say so).
void TakeCreationPreferences(const VelomaPlayerPrefs& prefs,
                             KYV::DovivozEravereWindowCreationParameters& parameters);

// The statistics' visibility and look, the on-screen controls, subtitles (with the font size of
// the mode: full screen or windowed) and narration.
void PushPlayerPreferences(const VelomaPlayerPrefs& prefs, bool fullScreen,
                           KYV::DovivozEravereWindow& player);

}  // namespace KYV::shell
