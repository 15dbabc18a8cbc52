// Bringing the MIDI driver up and starting songs.
#pragma once

#include <cstdint>

#include "music/song_list.h"

// The memory block that holds the loaded driver image (the image itself lies
// up to 15 bytes into it); null until start_music has loaded a driver.
extern std::uint8_t* driver_block;

// 0: the driver is loaded and has accepted the BLASTER text; 1: failed.
int start_music(const char* blaster);
// 0: ready to play; 1: failed.
int prepare_midi_device();
// What runs while a song plays (the menus): 1 when the music is to end, 0
// when the song is to be played again.
using playing_step = int (*)();

// 1: the song was not started; otherwise what while_playing returns.
int play_song(song_block* song, playing_step while_playing);
