#include "forms/field_editor.h"

#include <cstdint>
#include <cstring>

#include "flow/main_cycle.h"
#include "flow/quit_path.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {
constexpr std::uint8_t free_place = 0xFA;  // the middle dot of a place not yet typed
constexpr int frame_colour = 8;

constexpr std::uint8_t extended_key = 0;  // a scan code follows
constexpr std::uint8_t backspace_key = 8;
constexpr std::uint8_t line_feed_key = 10;
constexpr std::uint8_t enter_key = 13;
constexpr std::uint8_t escape_key = 27;
constexpr std::uint8_t delete_code = 127;

// One call's state; nothing of it survives the call but the buffer.
struct field {
    int column;  // of the opening bracket; the text starts one column right
    int row;
    int width;
    char* buffer;
    bool capitalise;
    bool phone_mask;
    bool date_mask;
    int position;     // 1-based place of the next character, cell column + position
    bool word_start;  // the next letter begins a word
};

// Writes buffer[0..count-1] from the field's first cell, in the field's
// bands for a text taken to be n long.
void draw_text(const field& f, int count, int n) {
    move_cursor(f.column + 1, f.row);
    for (int i = 0; i < count; ++i) {
        set_text_colour(band_colour(i, n, field_bands));
        write_char(static_cast<std::uint8_t>(f.buffer[i]));
    }
}

// The frame of dots, and for a masked field its template over it.
void open_field(field& f) {
    move_cursor(f.column, f.row);
    set_text_colour(frame_colour);
    write_char('[');
    for (int i = 0; i < f.width; ++i) write_char(free_place);
    write_char(']');
    move_cursor(f.column + 1, f.row);
    if (f.date_mask) {
        f.buffer[2] = '/';
        f.buffer[5] = '/';
        draw_text(f, f.width, f.width);
        move_cursor(f.column + 1, f.row);
    }
    if (f.phone_mask) {
        f.buffer[0] = '(';
        f.buffer[4] = ')';
        f.buffer[8] = '-';
        f.position = 2;
        draw_text(f, f.width, f.width);
        move_cursor(f.column + 2, f.row);
    }
}

// Enter: the answer ends at the insertion cell and stands without its frame.
void confirm(field& f) {
    f.buffer[f.position - 1] = '\0';
    move_cursor(f.column, f.row);
    for (int i = 0; i < f.width + 2; ++i) write_char(' ');
    draw_text(f, static_cast<int>(std::strlen(f.buffer)), f.position);
}

[[noreturn]] void abandon_form() {
    stop_music();
    restart_from_title();
}

// Removes whatever stands before the insertion cell, a placed separator too.
void remove_character(field& f) {
    --f.position;
    if (f.position < 2) {
        f.position = 1;
        f.word_start = true;
    } else {
        f.word_start = f.buffer[f.position - 2] == ' ';
    }
    set_text_colour(frame_colour);
    move_cursor(f.column + f.position, f.row);
    write_char(free_place);
    f.buffer[f.position - 1] = ' ';
    draw_text(f, f.position - 1, f.position);
}

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Places "/" before the third and the fifth digit. True when c was stored.
bool store_date_digit(field& f, std::uint8_t c) {
    if (f.position == 3) {
        f.buffer[2] = '/';
        f.buffer[3] = static_cast<char>(c);
        f.position = 4;
        return true;
    }
    if (f.position == 6) {
        f.buffer[5] = '/';
        f.buffer[6] = static_cast<char>(c);
        f.position = 7;
        return true;
    }
    return false;
}

// Places "(" before the first digit, ")" after the third and "-" after the
// sixth. True when c was stored.
bool store_phone_digit(field& f, std::uint8_t c) {
    if (f.position == 1) {
        f.buffer[0] = '(';
        f.buffer[1] = static_cast<char>(c);
        f.position = 2;
        return true;
    }
    if (f.position == 4) {
        f.buffer[3] = static_cast<char>(c);
        f.buffer[4] = ')';
        f.position = 5;
        return true;
    }
    if (f.position == 8) {
        f.buffer[7] = static_cast<char>(c);
        f.buffer[8] = '-';
        f.position = 9;
        return true;
    }
    return false;
}

void take_character(field& f, std::uint8_t c) {
    if (f.position > f.width) return;
    if (c == ' ') f.word_start = true;
    if (c >= 'A' && c <= 'Z') f.word_start = false;
    if (f.capitalise && f.word_start && c >= 'a' && c <= 'z') {
        c = static_cast<std::uint8_t>(c - 32);
        f.word_start = false;
    }
    bool stored = false;
    if (f.date_mask || f.phone_mask) {
        if (!is_digit(c)) return;
        stored = f.date_mask ? store_date_digit(f, c) : store_phone_digit(f, c);
    }
    if (!stored) f.buffer[f.position - 1] = static_cast<char>(c);
    draw_text(f, f.position, f.position);
    ++f.position;
}

// Control codes have no meaning in a field; code-page-437 glyphs from 32 up
// are characters.
bool is_control_code(std::uint8_t c) { return c < 32 || c == delete_code; }
}  // namespace

void edit_field(int column, int row, int width, char* buffer, bool capitalise, bool phone_mask,
                bool date_mask) {
    field f{column, row, width, buffer, capitalise, phone_mask, date_mask, 1, true};
    open_field(f);
    for (;;) {
        const std::uint8_t code = read_key();
        switch (code) {
        case enter_key:
            confirm(f);
            return;
        case line_feed_key:
            // Returns at once: no terminator, and the frame stays on screen.
            return;
        case escape_key:
            abandon_form();
        case backspace_key:
            remove_character(f);
            break;
        case extended_key:
            // Cursor and function keys mean nothing here: drop the scan code too.
            read_key();
            break;
        default:
            if (!is_control_code(code)) take_character(f, code);
            break;
        }
    }
}
