// The main cycle's menus while a song plays, as the music tests need them:
// each test says what they do and answer.
#include "flow/main_cycle.h"
#include "music_test_support.h"

std::function<int()> menus_while_playing;

int menu_while_playing() { return menus_while_playing ? menus_while_playing() : 0; }
