/*
 * Chooses which console rows a short terminal shows and finds where their content ends. Rows count
 * from 1, on the console and on the terminal. Subtracting first_row and adding 1 turns a console
 * row into a terminal row.
 */
#include "platform/line/line_view.h"

#include <algorithm>

namespace {
bool row_shows_something(const screen_frame& frame, int row) {
    for (const screen_cell& cell : frame.cells[row - 1]) {
        if (!cell_shows_nothing(cell)) return true;
    }
    return false;
}
}  // namespace

bool cell_shows_nothing(screen_cell cell) {
    const bool blank_glyph = cell.code == 0x00 || cell.code == 0x20 || cell.code == 0xFF;
    // 0x70 masks the background bits; the foreground does not matter, as a blank glyph draws none
    // of it.
    return blank_glyph && (cell.attribute & 0x70) == 0;
}

console_view choose_view(const screen_frame& frame, int terminal_rows) {
    if (terminal_rows <= 0 || terminal_rows >= screen_rows) return whole_console;
    const bool cursor_on_last_row = frame.cursor_visible && frame.cursor_row == screen_rows;
    if (cursor_on_last_row || row_shows_something(frame, screen_rows)) return {2, screen_rows - 1};
    return {1, screen_rows - 1};
}

int lowest_shown_row(const screen_frame& frame, console_view view) {
    for (int row = view.first_row + view.row_count - 1; row >= view.first_row; --row) {
        if (row_shows_something(frame, row)) return row - view.first_row + 1;
    }
    return 0;
}

int view_ending_row(const screen_frame& frame, console_view view, bool own_ending) {
    // With view {2, 24}, cursor row 25 gives 24; row 1, scrolled off, gives 0 and is raised to 1.
    if (own_ending) return std::clamp(frame.cursor_row - view.first_row + 1, 1, view.row_count);
    return std::max(1, lowest_shown_row(frame, view));
}
