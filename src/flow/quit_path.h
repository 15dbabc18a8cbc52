// Stopping the music and the closing screen with its credits.
#pragma once

extern const char upload_board[30];

void stop_music();
[[noreturn]] void closing_screen();
