// The terminal the program runs in: the display and the keyboard of the
// console, on standard output and standard input. The screen is the top-left
// 80 x 25 cells (rows 1-24 or 2-25 of them on a terminal of 24 rows); keys
// are read raw and decoded into PC key codes.
#pragma once

#include <string>

#include "platform/console_io.h"

// Takes the terminal: raw key input, signal handlers that hand it back at
// every ending. Fails, with a one-line reason and nothing drawn, when
// standard input or output is not a terminal, or the terminal type cannot
// place the cursor.
bool terminal_open(std::string& error);

// What shows the console, where its keys come from, and what paces its
// pauses (after terminal_open). The pauses read the keyboard, so that keys
// typed meanwhile are stamped with the time they arrived. While the terminal
// is smaller than 80 x 24 the program stands still behind a notice: pauses
// and key reads wait, keys typed are dropped, and Ctrl+C ends the program
// with status 130.
console_display& terminal_display();
key_source& terminal_keys();
pause_clock& terminal_clock();

// Hands the terminal back: the last screen stays, colours reset, autowrap on,
// the user's cursor shape, cursor shown on column 1 of the line below the
// cursor's, and the original modes. Safe to call more than once; it is also
// run at exit.
void terminal_close();
