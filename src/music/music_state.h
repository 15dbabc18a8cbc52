// The background music's state, one for the whole program, with one reset
// (reset_music_state, music/music_player.h): whether music may play, the
// songs found for it and the last one read, the driver loaded and the one
// behind its operations, what our driver keeps between calls, the status
// word, and the cause of the failure in progress.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/driver_loader.h"
#include "music/failure_causes.h"
#include "music/midi_driver.h"
#include "music/midi_file_check.h"
#include "music/recording_guard.h"
#include "music/song_list.h"
#include "music/substitute_driver.h"

// What our driver keeps between calls (music/substitute_driver.h).
struct substitute_driver_state {
    bool initialised = false;
    // The music's status word, lent to the driver by function 7 and lent on
    // to the synthesizer for each song; null until then.
    std::atomic<std::uint16_t>* borrowed_status = nullptr;
    const song_block* prepared_song = nullptr;  // checked by function 8, played by function 9
    song_facts prepared_facts{};
    // Without a "soundfont" setting each song chooses its font as it starts:
    // the font made for it beside the description when there is one, else
    // the standard General MIDI fonts.
    bool font_by_song = false;
    std::string made_font_path;
};

// The cause noted for the failure in progress (music/failure_causes.h).
struct failure_note {
    failure_cause cause = failure_cause::none;
    std::string subject;
    std::string reason;
};

struct music_state {
    std::int16_t music_active = 1;  // 1 while music may be playing; set to 0 when it is unavailable, never back
    std::int16_t song_count = 0;    // names found by the song search
    std::int16_t current_song = 0;  // index into song_names of the song to play

    // What the song search found: the directory part of the pattern, and the
    // names of the songs in it.
    char song_dir[song_dir_size] = {};
    char song_names[song_name_count][song_name_size] = {};
    std::string song_path;  // of the song load_song read last

    char driver_path[driver_path_size] = {};  // of the driver file load_driver found last
    std::uint8_t* driver_block = nullptr;     // holds the loaded driver image (up to 15 bytes into it)
    // The loaded driver image and its length in bytes; null and 0 until
    // start_music has loaded it.
    const std::uint8_t* driver_entry = nullptr;
    std::size_t driver_length = 0;
    // The driver behind the image: our substitute, unless a test puts a
    // recording one in its place.
    midi_driver_function driver = substitute_driver;
    substitute_driver_state substitute;

    // The status word, owned here: nonzero while a song plays, 0 when it has
    // ended. The main cycle reads it; it is written only through the address
    // lent to the driver (function 7), which lends it on to the synthesizer.
    std::atomic<std::uint16_t> status{0};

    failure_note failure;

    // The program's files that a recording must not be made into, besides
    // the music's own (music/recording_guard.h).
    std::vector<kept_file> kept_from_recording;
};

extern music_state music;
