// How the program is to run, made once by the program's entry and handed
// down: whether music is tried, where the sound card's settings come from,
// and how the application files are kept.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "forms/application_settings.h"
#include "music/music_session.h"
#include "platform/system/environment.h"

struct program_settings {
    // Whether the music road is tried at all. A door turns it off: the
    // board's sound card is not the caller's.
    bool music_wanted = true;
    // Asked each time the title screen has been passed; the environment's
    // "BLASTER" unless the edition has its own switch.
    sound_card_lookup sound_card = [] { return environment_value("BLASTER"); };
    application_settings applications;
};
