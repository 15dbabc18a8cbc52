// Bringing the MIDI driver up and starting songs.
#pragma once

#include <cstdint>
#include <functional>

#include "music/music_state.h"
#include "music/song_list.h"

// As at program start (for tests that run the program more than once in one
// process): the driver stopped, terminated and released, then the whole
// music state as it was: our driver behind the operations, the status word
// 0, no songs, no driver file, no cause noted.
void reset_music_state();

// 0: the driver is loaded and has accepted the BLASTER text; 1: failed.
int start_music(const char* blaster);
// 0: ready to play; 1: failed.
int prepare_midi_device();
// What runs while a song plays (the menus): 1 when the music is to end, 0
// when the song is to be played again.
using playing_step = std::function<int()>;

// 1: the song was not started; otherwise what while_playing returns.
int play_song(song_block* song, const playing_step& while_playing);
