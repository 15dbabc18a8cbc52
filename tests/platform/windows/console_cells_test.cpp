// The console's cells: code page 437 as its Unicode characters, the PC's
// attribute bits as the console's, and only the changed cells written.
#include <gtest/gtest.h>

#include "platform/windows/console_cells.h"

namespace {
screen_frame blank_frame() {
    screen_frame frame{};
    for (auto& row : frame.cells)
        for (screen_cell& cell : row) cell = {0x20, 0x07};
    return frame;
}

TEST(console_cell, shows_code_page_437_as_unicode_and_keeps_the_colours) {
    EXPECT_EQ(console_cell_of({0xDB, 0x4E}), (console_cell{u'\u2588', 0x4E}));  // full block, yellow on red
    EXPECT_EQ(console_cell_of({0x01, 0x0F}), (console_cell{u'\u263A', 0x0F}));  // the smiling face
    EXPECT_EQ(console_cell_of({'A', 0x17}), (console_cell{u'A', 0x17}));
    EXPECT_EQ(console_cell_of({0x00, 0x07}), (console_cell{u' ', 0x07}));  // code 0 shows blank
    // The blink bit is the PC's alone: the console would take it for a bright background.
    EXPECT_EQ(console_cell_of({'*', 0x8C}), (console_cell{u'*', 0x0C}));
}

TEST(console_changes, writes_every_row_first_then_only_what_changed) {
    console_picture picture;
    screen_frame frame = blank_frame();
    const std::vector<console_span> first = console_changes(picture, frame, 1, screen_rows);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(screen_rows));
    EXPECT_EQ(first.front(), (console_span{0, 0, screen_columns - 1}));

    EXPECT_TRUE(console_changes(picture, frame, 1, screen_rows).empty());

    frame.cells[4][10] = {'x', 0x07};
    frame.cells[4][20] = {'y', 0x07};
    frame.cells[9][0] = {' ', 0x70};  // the colour alone changed
    EXPECT_EQ(console_changes(picture, frame, 1, screen_rows), (std::vector<console_span>{{4, 10, 20}, {9, 0, 0}}));
    EXPECT_EQ(picture.cells[4][20], (console_cell{u'y', 0x07}));
}

TEST(console_changes, shows_the_rows_of_a_view_from_the_top_of_the_window) {
    console_picture picture;
    screen_frame frame = blank_frame();
    frame.cells[24][0] = {'!', 0x07};
    // A window of 24 rows showing rows 2-25: frame row 25 is window row 24.
    const std::vector<console_span> spans = console_changes(picture, frame, 2, screen_rows - 1);
    ASSERT_EQ(spans.size(), static_cast<std::size_t>(screen_rows - 1));
    EXPECT_EQ(picture.cells[23][0], (console_cell{u'!', 0x07}));
}
}  // namespace
