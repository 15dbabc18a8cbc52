// Which rows of the 80 x 25 console a terminal shows. A terminal of 25 rows
// or more shows them all; one of 24 rows shows rows 1-24, and rows 2-25
// while something is on row 25 (as the PC screen would look scrolled by
// one), since only messages at the cursor ever go there.
#pragma once

#include "platform/console_io.h"

// The smallest terminal the console is shown on.
constexpr int smallest_columns = screen_columns;
constexpr int smallest_rows = screen_rows - 1;

struct console_view {
    int first_row;  // the console row on the terminal's top row
    int row_count;  // console rows shown: first_row .. first_row + row_count - 1
    bool operator==(const console_view&) const = default;
};

constexpr console_view whole_console{1, screen_rows};

// A cell that shows nothing: a blank glyph on black.
bool cell_shows_nothing(screen_cell cell);

// The view of the frame on a terminal of `terminal_rows` rows (at least
// smallest_rows; a terminal that reports no size counts as large).
console_view choose_view(const screen_frame& frame, int terminal_rows);

// The terminal row (1-based) of the lowest row of the view that shows
// something, or 0 when the whole view is blank.
int lowest_shown_row(const screen_frame& frame, console_view view);

// The terminal row below which the shell goes on after an ending: at the
// program's own, the cursor's row (kept within the view); at any other, the
// lowest row that shows something (the top one when the view is blank).
int view_ending_row(const screen_frame& frame, console_view view, bool own_ending);
