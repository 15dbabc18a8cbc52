#include "platform/line/line_view.h"

#include <gtest/gtest.h>

#include "support/memory_console.h"

namespace {

struct view_case {
    const char* what;
    int terminal_rows;
    int marked_row;    // a row with something on it, 0 for none
    screen_cell mark;  // what stands in column 40 of that row
    int cursor_row;
    bool cursor_visible;
    console_view view;
    int lowest;        // lowest_shown_row in that view
    int own_ending;    // view_ending_row at the program's own ending
    int other_ending;  // ... and at any other
};

const view_case view_cases[] = {
    {"25 rows show everything", 25, 25, {'x', 0x07}, 1, false, {1, 25}, 25, 1, 25},
    {"a taller terminal too", 40, 3, {'x', 0x07}, 1, false, {1, 25}, 3, 1, 3},
    {"no size known", 0, 25, {'x', 0x07}, 1, false, {1, 25}, 25, 1, 25},
    {"24 rows, nothing on row 25", 24, 24, {'x', 0x07}, 1, false, {1, 24}, 24, 1, 24},
    {"24 rows, a message on row 25", 24, 25, {'x', 0x07}, 1, false, {2, 24}, 24, 1, 24},
    {"24 rows, the cursor shown on row 25", 24, 3, {'x', 0x07}, 25, true, {2, 24}, 2, 24, 2},
    {"24 rows, a hidden cursor on row 25 counts not", 24, 3, {'x', 0x07}, 25, false, {1, 24}, 3, 24, 3},
    {"24 rows, a coloured blank on row 25", 24, 25, {' ', 0x17}, 1, false, {2, 24}, 24, 1, 24},
    {"24 rows, a blank in another foreground is nothing", 24, 25, {' ', 0x0C}, 1, false, {1, 24}, 0, 1, 1},
    {"24 rows, code 0 and 0xFF show nothing", 24, 25, {0xFF, 0x0F}, 1, false, {1, 24}, 0, 1, 1},
    {"24 rows, something on row 1 only", 24, 1, {0xDB, 0x0F}, 1, false, {1, 24}, 1, 1, 1},
};

TEST(console_view, by_terminal_rows_cursor_and_cells) {
    for (const view_case& entry : view_cases) {
        screen_frame frame = blank_frame();
        if (entry.marked_row != 0) frame.cells[entry.marked_row - 1][39] = entry.mark;
        frame.cursor_row = entry.cursor_row;
        frame.cursor_visible = entry.cursor_visible;
        const console_view view = choose_view(frame, entry.terminal_rows);
        EXPECT_EQ(view.first_row, entry.view.first_row) << entry.what;
        EXPECT_EQ(view.row_count, entry.view.row_count) << entry.what;
        EXPECT_EQ(lowest_shown_row(frame, view), entry.lowest) << entry.what;
        EXPECT_EQ(view_ending_row(frame, view, true), entry.own_ending) << entry.what;
        EXPECT_EQ(view_ending_row(frame, view, false), entry.other_ending) << entry.what;
    }
}

}  // namespace
