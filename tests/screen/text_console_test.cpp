/*
 * Checks how the text console turns codes, colours and cursor moves into cells. Each test builds a
 * memory_console, which attaches a recording display, scripted keys and a clock, then calls the
 * console functions and reads the global console's frame and attribute. Tests that care about
 * timing look instead at what the display and clock recorded. Keys must be queued before read_key
 * is called, since the scripted keys throw when they run out.
 */
#include <gtest/gtest.h>

#include "screen/text_console.h"
#include "support/memory_console.h"

namespace {

struct cursor_case {
    const char* name;
    int start_column, start_row;
    std::uint8_t code;
    int column, row;  // cursor afterwards
    bool cell_written;
};

// The write rule for one character at a given place.
const cursor_case cursor_cases[] = {
    {"ordinary character advances", 10, 5, 'A', 11, 5, true},
    {"column 80 wraps at once", 80, 5, 'A', 1, 6, true},
    {"code 0 is a cell like any other", 3, 3, 0x00, 4, 3, true},
    {"tab is a glyph", 3, 3, 0x09, 4, 3, true},
    {"backspace moves left", 10, 5, 0x08, 9, 5, false},
    {"backspace in column 1 does nothing", 1, 5, 0x08, 1, 5, false},
    {"line feed keeps the column", 10, 5, 0x0A, 10, 6, false},
    {"carriage return goes to column 1", 10, 5, 0x0D, 1, 5, false},
    {"bell changes nothing", 10, 5, 0x07, 10, 5, false},
};

TEST(write_rule, cursor_and_cell_for_each_kind_of_code) {
    for (const cursor_case& c : cursor_cases) {
        memory_console mc;
        set_text_attribute(0x1E);
        // The blanks get 0x1E and the write uses 0x4C, so the cell's attribute alone tells whether
        // it was written, even where the code would look blank.
        clear_screen();
        set_text_attribute(0x4C);
        move_cursor(c.start_column, c.start_row);
        write_char(c.code);
        EXPECT_EQ(console.frame.cursor_column, c.column) << c.name;
        EXPECT_EQ(console.frame.cursor_row, c.row) << c.name;
        const screen_cell cell = console.frame.cells[c.start_row - 1][c.start_column - 1];
        if (c.cell_written)
            EXPECT_EQ(cell, (screen_cell{c.code, 0x4C})) << c.name;
        else
            EXPECT_EQ(cell, (screen_cell{0x20, 0x1E})) << c.name;
    }
}

TEST(write_rule, bell_rings_the_display) {
    memory_console mc;
    write_char(0x07);
    EXPECT_EQ(mc.display.bells, 1);
}

TEST(write_rule, last_cell_scrolls_the_screen_at_once) {
    memory_console mc;
    set_text_attribute(0x07);
    clear_screen();
    move_cursor(5, 1);
    write_text("top");
    move_cursor(1, 2);
    write_text("second");
    // The attribute changes just before the last cell is filled, to show that the row scrolled in
    // takes the current 0x30 and not the screen's old 0x07. Z itself moves up to row 24.
    set_text_attribute(0x30);
    move_cursor(80, 25);
    write_char('Z');
    EXPECT_EQ(console.frame.cursor_column, 1);
    EXPECT_EQ(console.frame.cursor_row, 25);
    EXPECT_EQ(row_text(console.frame, 1, 1, 6), "second");
    EXPECT_EQ(code_at(console.frame, 80, 24), 'Z');
    EXPECT_EQ(attribute_at(console.frame, 80, 24), 0x30);
    for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(console.frame.cells[24][column - 1], (screen_cell{0x20, 0x30})) << column;
}

TEST(write_rule, line_feed_on_the_last_row_scrolls) {
    memory_console mc;
    clear_screen();
    move_cursor(1, 1);
    write_text("gone");
    move_cursor(7, 25);
    write_char(0x0A);
    EXPECT_EQ(console.frame.cursor_column, 7);
    EXPECT_EQ(console.frame.cursor_row, 25);
    EXPECT_NE(row_text(console.frame, 1, 1, 4), "gone");
}

TEST(write_rule, sixteen_hundred_cells_end_at_row_21) {
    memory_console mc;
    clear_screen();
    // 1,600 cells are exactly 20 rows of 80, so the cursor wraps to row 21 and nothing scrolls.
    for (int i = 0; i < 1600; ++i) write_char(0xDB);
    EXPECT_EQ(console.frame.cursor_column, 1);
    EXPECT_EQ(console.frame.cursor_row, 21);
    EXPECT_EQ(code_at(console.frame, 1, 21), 0x20);
}

TEST(move_cursor, out_of_range_changes_nothing) {
    const int bad[][2] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}};
    for (const auto& place : bad) {
        memory_console mc;
        move_cursor(12, 7);
        move_cursor(place[0], place[1]);
        // The character shows where the cursor really is. For {81, 5} it would land in row 5 if
        // the valid half of the move were applied.
        write_char('x');
        EXPECT_EQ(code_at(console.frame, 12, 7), 'x') << place[0] << "," << place[1];
    }
}

struct attribute_case {
    std::uint8_t before;
    enum { text, background } operation;
    pc_colour colour;
    std::uint8_t after;
};

const attribute_case attribute_cases[] = {
    {0x4C, attribute_case::text, pc_colour::dark_grey, 0x48},    // the red background stays
    {0x4C, attribute_case::background, pc_colour::black, 0x0C},  // the foreground stays
    {0x07, attribute_case::text, pc_colour::white, 0x0F},
    {0x8F, attribute_case::text, pc_colour::cyan, 0x03},         // blink is cleared by a colour
    {0x8F, attribute_case::background, pc_colour::red, 0xCF},    // blink stays on a background change
    {0x07, attribute_case::background, pc_colour::white, 0x77},  // only three background bits
};

TEST(attributes, colour_arithmetic) {
    // A text colour replaces the low four bits and clears bit 7, so 0x8F with cyan gives 0x03. A
    // background keeps bit 7 and the foreground and puts the colour's low three bits in bits 4 to
    // 6: red on 0x8F gives 0xCF, and white, 15, is cut to 7.
    for (const attribute_case& c : attribute_cases) {
        memory_console mc;
        set_text_attribute(c.before);
        if (c.operation == attribute_case::text)
            set_text_colour(c.colour);
        else
            set_background_colour(c.colour);
        EXPECT_EQ(console.attribute, c.after) << int(c.before) << " " << static_cast<int>(c.colour);
    }
}

TEST(clear_screen, blanks_in_the_current_attribute_and_homes) {
    memory_console mc;
    set_text_attribute(0x00);
    set_text_colour(pc_colour::cyan);
    move_cursor(40, 12);
    clear_screen();
    EXPECT_EQ(console.frame.cursor_column, 1);
    EXPECT_EQ(console.frame.cursor_row, 1);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(console.frame.cells[row - 1][column - 1], (screen_cell{0x20, 0x03}));
}

TEST(console, display_is_brought_up_to_date_before_pauses_and_key_reads) {
    memory_console mc;
    mc.keys.add("k");
    clear_screen();
    write_char('a');
    // Writing changes only console.frame; the display has been given nothing until the pause.
    EXPECT_TRUE(mc.display.frames.empty());
    pause_ms(std::chrono::milliseconds{10});
    ASSERT_EQ(mc.display.frames.size(), 1u);
    EXPECT_EQ(code_at(mc.display.frames[0], 1, 1), 'a');
    write_char('b');
    EXPECT_EQ(read_key(), 'k');
    ASSERT_EQ(mc.display.frames.size(), 2u);
    EXPECT_EQ(code_at(mc.display.frames[1], 2, 1), 'b');
}

TEST(console, a_key_read_restarts_the_pacing_of_pauses) {
    memory_console mc;
    mc.keys.add("ab");
    pause_ms(std::chrono::milliseconds{10});
    // A pause leaves the count alone; each read adds one.
    EXPECT_EQ(mc.clock.pacing_restarts, 0);
    read_key();
    read_key();
    EXPECT_EQ(mc.clock.pacing_restarts, 2);
}

TEST(console_print, messages_show_in_grey_and_keep_the_attribute) {
    memory_console mc;
    set_text_attribute(0x0C);
    clear_screen();
    move_cursor(10, 21);
    // The newline here also returns to column 1, unlike code 0x0A in write_char, which keeps the
    // column: from (10, 21) the text starts at (1, 22). Its 37 characters leave the cursor in
    // column 38, and the next message goes on from there.
    console_print("\nDriver file %s does not exist.", "QUARN.DAT");
    EXPECT_EQ(row_text(console.frame, 22, 1, 37), "Driver file QUARN.DAT does not exist.");
    EXPECT_EQ(attribute_at(console.frame, 1, 22), 0x07);
    EXPECT_EQ(console.attribute, 0x0C);
    EXPECT_EQ(console.frame.cursor_row, 22);
    EXPECT_EQ(console.frame.cursor_column, 38);
    console_print("< %s > - no file found.\n", "QUARN.MUS");
    EXPECT_EQ(console.frame.cursor_column, 1);
    EXPECT_EQ(console.frame.cursor_row, 23);
}

}  // namespace
