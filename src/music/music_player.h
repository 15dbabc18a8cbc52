// Bringing the MIDI driver up and starting songs.
#pragma once

#include "music/song_list.h"

// 0: the driver is loaded and has accepted the BLASTER text; 1: failed.
int start_music(const char* blaster);
// 0: ready to play; 1: failed.
int prepare_midi_device();
// 1: the song was not started; otherwise what menu_while_playing returns.
int play_song(song_block* song);
