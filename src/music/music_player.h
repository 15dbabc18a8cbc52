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
// 1: the song was not started; otherwise what menu_while_playing returns.
int play_song(song_block* song);
