// The spine of the program: title screen, music start-up, the endless cycle of
// menu and forms, and the restart.
#pragma once

#include <cstdint>

extern std::int16_t music_active;  // 1 while background music may be playing
extern std::int16_t song_count;    // names found by the song search
extern std::int16_t current_song;  // index of the song to play

int main_cycle();
void reset_masked_answers();
int menu_while_playing();
// Abandons everything in progress and starts over at the title screen.
[[noreturn]] void restart_from_title();
