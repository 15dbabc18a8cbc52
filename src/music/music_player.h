// Bringing the MIDI driver up and starting songs.
#pragma once

#include <cstdint>

#include "music/song_list.h"

// The background music's state, one for the whole program: whether music may
// play and the songs found for it, which the main cycle keeps, and the block
// of the loaded driver, which the player owns.
struct music_state {
    std::int16_t music_active = 1;  // 1 while music may be playing; set to 0 when it is unavailable, never back
    std::int16_t song_count = 0;    // names found by the song search
    std::int16_t current_song = 0;  // index into song_names of the song to play
    std::uint8_t* driver_block = nullptr;  // holds the loaded driver image (up to 15 bytes into it)
};

extern music_state music;

// As at program start (for tests that run the program more than once in one
// process): our driver behind the operations, stopped, terminated and
// released, the status word 0, the flag and the song counts as at start.
void reset_music_state();

// 0: the driver is loaded and has accepted the BLASTER text; 1: failed.
int start_music(const char* blaster);
// 0: ready to play; 1: failed.
int prepare_midi_device();
// What runs while a song plays (the menus): 1 when the music is to end, 0
// when the song is to be played again.
using playing_step = int (*)();

// 1: the song was not started; otherwise what while_playing returns.
int play_song(song_block* song, playing_step while_playing);
