// The terminal the program runs in: the display and the keyboard of the
// console, on standard output and standard input. The screen is the top-left
// 80 x 25 cells; keys are read raw and decoded into PC key codes.
#pragma once

#include <string>

#include "platform/console_io.h"

// Takes the terminal: raw key input, signal handlers that hand it back at
// every ending. Fails, with a one-line reason and nothing drawn, when
// standard input or output is not a terminal.
bool terminal_open(std::string& error);

// What shows the console, and where its keys come from (after terminal_open).
console_display& terminal_display();
key_source& terminal_keys();

// Hands the terminal back: the last screen stays, colours reset, autowrap on,
// the user's cursor shape, cursor shown on column 1 of the line below the
// cursor's, and the original modes. Safe to call more than once; it is also
// run at exit.
void terminal_close();
