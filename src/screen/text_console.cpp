#include "screen/text_console.h"

#include <cstdarg>
#include <cstdio>

console_state console;

namespace {
constexpr std::uint8_t message_attribute = 0x07;  // light grey on black

void fill_row(int row, std::uint8_t attribute) {
    for (screen_cell& cell : console.frame.cells[row - 1]) cell = {0x20, attribute};
}

void scroll_up(std::uint8_t attribute) {
    // Goes from the top down, so each row is copied before it is overwritten.
    for (int row = 1; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column)
            console.frame.cells[row - 1][column] = console.frame.cells[row][column];
    }
    fill_row(screen_rows, attribute);
}

// After every character: wrap past column 80 at once, scroll past row 25.
void settle_cursor(std::uint8_t attribute) {
    screen_frame& frame = console.frame;
    if (frame.cursor_column > screen_columns) {
        frame.cursor_column = 1;
        ++frame.cursor_row;
    }
    // Checked after the wrap, because a wrap can itself pass the last row: a character written at
    // column 80 of row 25 scrolls the screen at once and leaves the cursor at column 1 of row 25.
    if (frame.cursor_row > screen_rows) {
        scroll_up(attribute);
        frame.cursor_row = screen_rows;
    }
}

// The write rule of the text mode, with the attribute given for the cell.
void put_code(std::uint8_t code, std::uint8_t attribute) {
    screen_frame& frame = console.frame;
    switch (code) {
    case 0x07:
        // The text written so far is shown before the bell sounds.
        console_present();
        if (console.display != nullptr) console.display->ring_bell();
        break;
    case 0x08:
        // Backspace moves without erasing, and stops at column 1 instead of going back a row.
        if (frame.cursor_column > 1) --frame.cursor_column;
        break;
    case 0x0A:
        // The column stays as it is; returning to column 1 takes a separate 0x0D.
        ++frame.cursor_row;
        break;
    case 0x0D:
        frame.cursor_column = 1;
        break;
    default:
        frame.cells[frame.cursor_row - 1][frame.cursor_column - 1] = {code, attribute};
        ++frame.cursor_column;
        break;
    }
    settle_cursor(attribute);
}
}  // namespace

void console_attach(console_display& display, key_source& keys, pause_clock& clock) {
    console.display = &display;
    console.keys = &keys;
    console.clock = &clock;
    console.attribute = message_attribute;
    console.frame.cursor_column = 1;
    console.frame.cursor_row = 1;
    console.frame.cursor_visible = true;
    for (int row = 1; row <= screen_rows; ++row) fill_row(row, message_attribute);
}

void clear_screen() {
    for (int row = 1; row <= screen_rows; ++row) fill_row(row, console.attribute);
    console.frame.cursor_column = 1;
    console.frame.cursor_row = 1;
}

void set_text_colour(pc_colour colour) {
    const int number = static_cast<int>(colour);
    // Keeps the background bits 4-6 and takes the foreground and bit 7 from the colour: attribute
    // 0x1F with colour number 12 becomes 0x1C.
    console.attribute = static_cast<std::uint8_t>((console.attribute & 0x70) | (number & 0x8F));
}

void set_background_colour(pc_colour colour) {
    const int number = static_cast<int>(colour);
    // Bit 7 and the foreground survive; the mask drops the colour's bit 3, so number 7 gives 0x70
    // and number 8 gives 0x00.
    console.attribute = static_cast<std::uint8_t>((console.attribute & 0x8F) | ((number << 4) & 0x7F));
}

void set_text_attribute(std::uint8_t attribute) { console.attribute = attribute; }

void move_cursor(int column, int row) {
    // A position off the screen leaves the cursor where it was, which keeps put_code's cell index
    // in range.
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
    console.frame.cursor_column = column;
    console.frame.cursor_row = row;
}

void write_char(std::uint8_t code) { put_code(code, console.attribute); }

void write_text(const char* text) {
    for (; *text != '\0'; ++text) write_char(static_cast<std::uint8_t>(*text));
}

std::uint8_t read_key() {
    console_present();
    const std::uint8_t code = console.keys->next_key_code();
    // Called once the key has arrived, after the wait for it.
    console.clock->restart_pacing();
    return code;
}

void pause_ms(std::chrono::milliseconds duration) {
    console_present();
    console.clock->pause(duration);
}

void set_cursor_shape(cursor_shape shape) { console.frame.cursor_visible = shape != cursor_shape::hidden; }

// DOS's console output turns "\n" into carriage return and line feed.
void console_print(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Output is cut to 511 characters and always ends in a zero.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') put_code(0x0D, message_attribute);
        put_code(static_cast<std::uint8_t>(*c), message_attribute);
    }
    // Output to the standard output shows at once, as it would on DOS.
    console_present();
}

void console_present() {
    if (console.display != nullptr) console.display->present(console.frame);
}
