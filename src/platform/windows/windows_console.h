// The Windows console as the program's console: the 80 x 25 cells drawn
// through the console's cell calls at the top left of its window, keys read
// as console input events and turned into the PC's key codes. The console is
// handed back as it was found at every ending: the program's own, Ctrl+C
// while the window is too small, Ctrl+Break, the window closed, logoff and
// shutdown.
#pragma once

#include <string>

#include "platform/console_io.h"

// Takes the console: its input as raw key events, the VGA's colours, and
// the handler of the console's endings. Fails, with a one-line reason and
// nothing drawn, when standard input or output is not a console.
bool windows_console_open(std::string& error);

// What shows the console, where its keys come from, and what paces its
// pauses (after windows_console_open). While the window is smaller than
// 80 x 24 the program stands still behind a notice: pauses and key reads
// wait, keys typed are dropped, and Ctrl+C ends the program with status 130.
console_display& windows_console_display();
key_source& windows_console_keys();
pause_clock& windows_console_clock();

// Hands the console back: the last screen stays, the console's modes,
// cursor, colours, code pages and window as they were, and the cursor on
// column 1 of the line below the cursor's. Safe to call more than once; it
// is also run at exit.
void windows_console_close();
