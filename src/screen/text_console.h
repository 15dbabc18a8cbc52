// The 80 x 25 text console: a cell model with the write rule of the PC text
// mode, a current attribute and a cursor, shown by an attached display.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/console_io.h"

// The console's state; one for the whole program, set up by console_attach.
struct console_state {
    screen_frame frame;                  // the cells, the cursor position and its visibility
    std::uint8_t attribute;              // applied to every cell written, cleared or scrolled in
    console_display* display = nullptr;  // what shows the frame
    key_source* keys = nullptr;
    pause_clock* clock = nullptr;
};

extern console_state console;

// The cursor's shapes, by the numbers the PC's video services know them by.
enum class cursor_shape {
    hidden = 0,
    normal = 2,  // the underline
};

// Attach what shows the console, where keys come from and what pauses: the
// console's one reset. The initial state: cursor at column 1, row 1, attribute light grey on black,
// all cells blank in that attribute, cursor visible.
void console_attach(console_display& display, key_source& keys, pause_clock& clock);

void clear_screen();
void set_text_colour(pc_colour colour);
void set_background_colour(pc_colour colour);  // black to light grey
void set_text_attribute(std::uint8_t attribute);
void move_cursor(int column, int row);
void write_text(const char* text);
void write_char(std::uint8_t code);
std::uint8_t read_key();
void pause_ms(std::chrono::milliseconds duration);
void set_cursor_shape(cursor_shape shape);

// Messages the program prints "to standard output": shown at the console's
// cursor in light grey on black, "\n" going to column 1 of the next row. The
// current attribute is left as it was. printf-style.
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bring the display up to date now (before the program ends, for example).
void console_present();
