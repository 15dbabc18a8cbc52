#include "forms/field_editor.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "forms/field_masks.h"
#include "platform/pc_codes/ascii.h"
#include "screen/text_console.h"
#include "screen/text_effects.h"

namespace {
constexpr std::uint8_t free_place = 0xFA;  // the middle dot of a place not yet typed
constexpr pc_colour frame_colour = pc_colour::dark_grey;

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
    field_option option;
    std::span<const mask_separator> separators;  // none for a field without a mask
    int position;                                // 1-based place of the next character, cell column + position
    bool word_start;                             // the next letter begins a word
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

std::span<const mask_separator> separators_of(field_option option) {
    if (option == field_option::phone_mask) return phone_separators;
    if (option == field_option::date_mask) return date_separators;
    return {};
}

// The frame of dots, and for a masked field its template over it, the
// cursor behind a separator that leads it.
void open_field(field& f) {
    move_cursor(f.column, f.row);
    set_text_colour(frame_colour);
    write_char('[');
    for (int i = 0; i < f.width; ++i) write_char(free_place);
    write_char(']');
    move_cursor(f.column + 1, f.row);
    if (f.separators.empty()) return;
    for (const mask_separator& separator : f.separators) {
        f.buffer[separator.index] = separator.character;
        if (separator.index == f.position - 1) ++f.position;
    }
    draw_text(f, f.width, f.width);
    move_cursor(f.column + f.position, f.row);
}

// Enter: the answer ends at the insertion cell and stands without its frame.
void confirm(field& f) {
    f.buffer[f.position - 1] = '\0';
    move_cursor(f.column, f.row);
    for (int i = 0; i < f.width + 2; ++i) write_char(' ');
    draw_text(f, static_cast<int>(std::strlen(f.buffer)), f.position);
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

// The accented letters of code page 437, which begin words as a-z do.
struct accented_letter {
    std::uint8_t code;
    bool upper;
    std::uint8_t capital;  // the capital a lowercase one becomes at a word start; 0: it has none
};

constexpr accented_letter accented_letters[] = {
    {0x80, true, 0},      // Ç
    {0x81, false, 0x9A},  // ü -> Ü
    {0x82, false, 0x90},  // é -> É
    {0x83, false, 0},     // â
    {0x84, false, 0x8E},  // ä -> Ä
    {0x85, false, 0},     // à
    {0x86, false, 0x8F},  // å -> Å
    {0x87, false, 0x80},  // ç -> Ç
    {0x88, false, 0},     // ê
    {0x89, false, 0},     // ë
    {0x8A, false, 0},     // è
    {0x8B, false, 0},     // ï
    {0x8C, false, 0},     // î
    {0x8D, false, 0},     // ì
    {0x8E, true, 0},      // Ä
    {0x8F, true, 0},      // Å
    {0x90, true, 0},      // É
    {0x91, false, 0x92},  // æ -> Æ
    {0x92, true, 0},      // Æ
    {0x93, false, 0},     // ô
    {0x94, false, 0x99},  // ö -> Ö
    {0x95, false, 0},     // ò
    {0x96, false, 0},     // û
    {0x97, false, 0},     // ù
    {0x98, false, 0},     // ÿ
    {0x99, true, 0},      // Ö
    {0x9A, true, 0},      // Ü
    {0xA0, false, 0},     // á
    {0xA1, false, 0},     // í
    {0xA2, false, 0},     // ó
    {0xA3, false, 0},     // ú
    {0xA4, false, 0xA5},  // ñ -> Ñ
    {0xA5, true, 0},      // Ñ
    {0xE1, false, 0},     // ß
};

const accented_letter* find_accented_letter(std::uint8_t c) {
    for (const accented_letter& letter : accented_letters) {
        if (letter.code == c) return &letter;
    }
    return nullptr;
}

bool is_upper_letter(std::uint8_t c) {
    const accented_letter* accented = find_accented_letter(c);
    return is_ascii_upper(c) || (accented != nullptr && accented->upper);
}

// The letter a lowercase one becomes at a word start (itself when it has
// no capital), or nothing when c is no lowercase letter.
std::optional<std::uint8_t> word_start_form(std::uint8_t c) {
    if (is_ascii_lower(c)) return ascii_upper(c);
    const accented_letter* accented = find_accented_letter(c);
    if (accented == nullptr || accented->upper) return std::nullopt;
    return accented->capital != 0 ? accented->capital : c;
}

// The digit together with the separator that belongs before or after it at
// the insertion cell, the cursor behind both. True when c was stored.
bool store_masked_digit(field& f, std::uint8_t c) {
    for (const mask_separator& separator : f.separators) {
        const int at = separator.index;
        if (separator.placing == separator_placing::before_digit && f.position == at + 1) {
            f.buffer[at] = separator.character;
            f.buffer[at + 1] = static_cast<char>(c);
            f.position = at + 2;
            return true;
        }
        if (separator.placing == separator_placing::after_digit && f.position == at) {
            f.buffer[at - 1] = static_cast<char>(c);
            f.buffer[at] = separator.character;
            f.position = at + 1;
            return true;
        }
    }
    return false;
}

void take_character(field& f, std::uint8_t c) {
    if (f.position > f.width) return;
    if (c == ' ') f.word_start = true;
    if (is_upper_letter(c)) f.word_start = false;
    if (f.option == field_option::capitalise && f.word_start) {
        if (const std::optional<std::uint8_t> capital = word_start_form(c)) {
            c = *capital;
            f.word_start = false;
        }
    }
    bool stored = false;
    if (!f.separators.empty()) {
        if (!is_ascii_digit(c)) return;
        stored = store_masked_digit(f, c);
    }
    if (!stored) f.buffer[f.position - 1] = static_cast<char>(c);
    draw_text(f, f.position, f.position);
    ++f.position;
}

// Control codes have no meaning in a field; code-page-437 glyphs from 32 up
// are characters.
bool is_control_code(std::uint8_t c) { return c < 32 || c == delete_code; }
}  // namespace

void edit_field(int column, int row, int width, char* buffer, field_option option) {
    field f{column, row, width, buffer, option, separators_of(option), 1, true};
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
            throw form_abandoned{};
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
