// The background music as the program's flow sees it: started after the
// title screen, played while the menus run, stopped on the way out, and
// asked why when it failed. The driver's numbered operations, its status
// word and the song list stay behind these calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "music/recording_guard.h"

// The sound card's settings as the driver takes them ("A220 I5 D1 T4"), or
// nothing when there is no card: no music then.
using sound_card_lookup = std::function<std::optional<std::string>()>;

enum class music_start {
    silent,   // no music wanted, no song ("QUARN.MUS", after its message) or no card: the program runs silently
    playing,  // the driver is loaded and started, ready for music_session_play
    failed,   // the driver could not be started; its message has been printed
};

// Looks for the song, asks for the card's settings, and loads and starts
// the driver with them. `kept` are the program's files that a recording must
// not be made into (music/recording_guard.h). Music found unavailable stays
// so for the rest of the run (music_session_stop does nothing then).
music_start music_session_start(bool wanted, const sound_card_lookup& sound_card, std::vector<kept_file> kept);

// What runs while the song plays: one cycle of the menus.
using music_cycle = std::function<void()>;

struct music_played {
    bool failed;     // the song could not be read or started; its message has been printed
    int terminated;  // otherwise: 0 when the driver let go cleanly, 1 when it reported failure
};

// Plays the song again from its beginning each time it has ended, running
// the cycle as long as it plays (the end is noticed only between cycles);
// the driver is let go when the song can no longer be played.
music_played music_session_play(const music_cycle& cycle);

// Stops the song and lets go of the driver, when music has been started.
void music_session_stop();

// Why the music failed, in the user's words; empty when that is not known.
std::string music_session_failure_line();
