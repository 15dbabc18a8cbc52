// The spine of the program: title screen, music start-up, the endless cycle of
// menu and forms, and the restart.
#pragma once

// Whether the music road is tried at all (true at the start). A door turns
// it off: the board's sound card is not the caller's.
extern bool music_wanted;

int main_cycle();
int menu_while_playing();
// Abandons everything in progress and starts over at the title screen.
[[noreturn]] void restart_from_title();
