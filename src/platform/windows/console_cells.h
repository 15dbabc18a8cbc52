// The console's picture of the screen: the 80 x 25 cells as the Windows
// console holds them (a UTF-16 character and an attribute each) and which
// of them changed since the last frame, so that only those are written.
// Pure: the console layer writes the spans it is given.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console_io.h"

// One console cell: its character and its attribute, whose bits are the
// PC's (foreground blue, green, red, intensity; background blue, green,
// red); the PC's blink bit is not one the console has, and is dropped.
struct console_cell {
    char16_t character;
    std::uint16_t attributes;
    bool operator==(const console_cell&) const = default;
};

console_cell console_cell_of(screen_cell cell);

// What the console is known to show; a picture not known yet has every
// cell written by the next frame.
struct console_picture {
    console_cell cells[screen_rows][screen_columns]{};
    bool known = false;
};

// A run of changed cells on one row (0-based row, columns first..last).
struct console_span {
    int row;
    int first;
    int last;
    bool operator==(const console_span&) const = default;
};

// Brings the picture to the rows of the frame from `first_row` (1-based)
// on, `row_count` of them, which the console shows from its top row, and
// gives the spans of picture rows (0-based from the top of the window) to
// write: on each row, from its first changed cell to its last.
std::vector<console_span> console_changes(console_picture& picture, const screen_frame& frame, int first_row,
                                          int row_count);
