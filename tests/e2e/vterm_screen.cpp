/*
 * Runs what a terminal is sent through libvterm and reads the resulting cells back as characters
 * and PC colours. feed() writes the bytes, and during that write libvterm calls on_damage(),
 * on_settermprop() and on_reply(), which record row texts, note cursor and alternate screen
 * changes, and pass answers to the reply function. The reading methods go through cell(), which
 * takes columns and rows from 1 and turns them into libvterm's, which count from 0. The
 * was_shown() pair searches the recorded row texts, so it also finds text that has since been
 * overwritten.
 */
#include "vterm_screen.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "cp437_glyphs.h"
#include "support/vga_colours.h"

namespace {
// PC colour number of each ANSI colour index 0..15.
constexpr int pc_of_ansi[16] = {
    0,   // ANSI black
    4,   // ANSI red
    2,   // ANSI green
    6,   // ANSI yellow: PC brown
    1,   // ANSI blue
    5,   // ANSI magenta
    3,   // ANSI cyan
    7,   // ANSI white: PC light grey
    8,   // ANSI bright black: PC dark grey
    12,  // ANSI bright red
    10,  // ANSI bright green
    14,  // ANSI bright yellow: PC yellow
    9,   // ANSI bright blue
    13,  // ANSI bright magenta
    11,  // ANSI bright cyan
    15,  // ANSI bright white
};

// Names the colour as libvterm holds it, not as a PC number: index 1 gives "ansi 1", where
// pc_colour() gives 4.
std::string describe_colour(const VTermColor& colour) {
    char text[40];
    // Tested first because a default colour also carries an indexed or RGB type and would
    // otherwise be described as that.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        std::snprintf(text, sizeof text, "ansi %d", colour.indexed.idx);
    } else {
        std::snprintf(text, sizeof text, "rgb %02X%02X%02X", colour.rgb.red, colour.rgb.green, colour.rgb.blue);
    }
    return text;
}
}  // namespace

int pc_colour(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        // Index 1 (ANSI red) becomes PC 4; indexes 16 to 255 give -1, whatever RGB value they
        // stand for.
        return colour.indexed.idx < 16 ? pc_of_ansi[colour.indexed.idx] : -1;
    }
    // Only an exact match counts: one step off in a single channel gives -1.
    for (int number = 0; number < 16; ++number) {
        if (rgb_value(colour.rgb.red, colour.rgb.green, colour.rgb.blue) == vga_rgb[number]) return number;
    }
    return -1;
}

// Only the first code point is taken; combining marks stored after it in the cell are left out.
char32_t cell_glyph(const VTermScreenCell& cell) {
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

// With reverse set, the colour seen in front is the cell's bg, so a reversed cell of default
// colours still gives -1.
int cell_foreground(const VTermScreenCell& cell) { return pc_colour(cell.attrs.reverse ? cell.bg : cell.fg); }

int cell_background(const VTermScreenCell& cell) { return pc_colour(cell.attrs.reverse ? cell.fg : cell.bg); }

vterm_screen::vterm_screen(int columns, int rows, vterm_screen_options options,
                           std::function<void(std::string_view)> reply)
    : columns_(columns), rows_(rows), reply_(std::move(reply)) {
    // libvterm takes rows before columns, the other way round from this class.
    terminal = vterm_new(rows_, columns_);
    vterm_set_utf8(terminal, 1);
    if (options.bold_highbright) vterm_state_set_bold_highbright(vterm_obtain_state(terminal), 1);
    screen = vterm_obtain_screen(terminal);
    // libvterm keeps the pointer to this table, so it must outlive the constructor; `this` as user
    // data tells the screens apart. With no moverect callback, a scrolled area is reported as
    // damage, so on_damage() sees moved rows too.
    static const VTermScreenCallbacks callbacks = {
        .damage = &vterm_screen::on_damage,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &vterm_screen::on_settermprop,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    // Sized before the callbacks are set, because the reset below can already call on_damage(),
    // which indexes it.
    latest_row_texts.resize(static_cast<size_t>(rows_));
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // Each changed cell is reported by itself, so row texts that exist only in the middle of one
    // feed() are recorded too: "ab" written to a blank row leaves one text with "a" and one with
    // "ab".
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_CELL);
    if (options.alternate_screen) vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    vterm_output_set_callback(terminal, &vterm_screen::on_reply, this);
}

// The screen and state belong to the terminal and are freed with it.
vterm_screen::~vterm_screen() { vterm_free(terminal); }

// For 'A' E2 94 the loop skips 94, finds E2 at back 2 with length 3, and returns 3 - 2 = 1; once
// the third byte has come, length equals back and all 4 bytes count.
std::size_t utf8_whole_characters(std::string_view bytes) {
    // The last lead byte among the last four bytes, and how long its
    // character is.
    for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        // A byte that is no valid lead counts as a character of length 1, so it is passed on and
        // not held back.
        const std::size_t length = (byte & 0xE0) == 0xC0   ? 2
                                   : (byte & 0xF0) == 0xE0 ? 3
                                   : (byte & 0xF8) == 0xF0 ? 4
                                                           : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    // Reached for empty input, or when the last bytes looked at are all continuation bytes; such
    // input is passed on whole, not kept waiting for a lead byte.
    return bytes.size();
}

void vterm_screen::feed(std::string_view bytes) {
    // The kept bytes, three at most, go before the new ones, and the exchange empties the store so
    // that they are not used twice.
    std::string whole = std::exchange(cut_character, std::string());
    whole.append(bytes);
    const std::size_t complete = utf8_whole_characters(whole);
    cut_character = whole.substr(complete);
    vterm_input_write(terminal, whole.data(), complete);
    vterm_screen_flush_damage(screen);
}

// The new size and the emptied row texts must be in place before vterm_set_size(), since
// on_damage() may run inside it and relies on both. Emptying makes a row count as new at its next
// damage, even with the same text; the texts already recorded stay.
void vterm_screen::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    latest_row_texts.assign(static_cast<size_t>(rows), std::string());
    vterm_set_size(terminal, rows, columns);
}

// Uses only the rows of the rectangle (end_row is exclusive) and rereads each row in full. A
// change of colour alone leaves the text equal and records nothing.
int vterm_screen::on_damage(VTermRect rectangle, void* user) {
    auto* self = static_cast<vterm_screen*>(user);
    for (int row = rectangle.start_row; row < rectangle.end_row && row < self->rows_; ++row) {
        std::string text = self->row_text(row + 1);
        std::string& latest = self->latest_row_texts[static_cast<size_t>(row)];
        if (text == latest) continue;
        latest = text;
        self->shown_row_texts.push_back(std::move(text));
    }
    return 1;
}

int vterm_screen::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<vterm_screen*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible_ = value->boolean != 0;
        break;
    case VTERM_PROP_CURSORSHAPE:
        self->cursor_shape_ = value->number;
        break;
    case VTERM_PROP_ALTSCREEN:
        self->alternate_screen_active_ = value->boolean != 0;
        // Set but not cleared here, so a program that has left the alternate screen can still be
        // caught having used it.
        if (value->boolean) self->alternate_screen_ever_used_ = true;
        break;
    default:
        break;
    }
    return 1;
}

// The view points at libvterm's bytes, which last only for this call; reply must copy what it
// wants to keep.
void vterm_screen::on_reply(const char* bytes, size_t length, void* user) {
    static_cast<vterm_screen*>(user)->reply_(std::string_view(bytes, length));
}

// On an 80 by 25 screen, column 80, row 25 is libvterm's col 79, row 24; column 0 or 81 throws.
VTermScreenCell vterm_screen::cell(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) {
        throw std::out_of_range("no cell at column " + std::to_string(column) + ", row " + std::to_string(row));
    }
    VTermScreenCell result{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &result);
    return result;
}

char32_t vterm_screen::glyph(int column, int row) const { return cell_glyph(cell(column, row)); }

int vterm_screen::foreground(int column, int row) const { return cell_foreground(cell(column, row)); }

int vterm_screen::background(int column, int row) const { return cell_background(cell(column, row)); }

VTermPos vterm_screen::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    return position;
}

// Gives fg and bg as stored and names reverse apart, so for a reversed cell they are the opposite
// of foreground() and background().
std::string vterm_screen::describe_cell(int column, int row) const {
    const VTermScreenCell found = cell(column, row);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(glyph(column, row)));
    std::ostringstream description;
    description << "column " << column << ", row " << row << ": " << code << " '"
                << utf8_from_unicode(glyph(column, row)) << "' fg " << describe_colour(found.fg) << ", bg "
                << describe_colour(found.bg) << (found.attrs.bold ? ", bold" : "")
                << (found.attrs.reverse ? ", reverse" : "");
    return description.str();
}

std::string vterm_screen::rows_dump() const {
    std::ostringstream dump;
    for (int row = 1; row <= rows_; ++row) dump << (row < 10 ? " " : "") << row << "|" << row_text(row) << "|\n";
    return dump.str();
}

std::string vterm_screen::cursor_summary() const {
    return "cursor at column " + std::to_string(cursor_column()) + ", row " + std::to_string(cursor_row()) +
           (cursor_visible_ ? ", visible" : ", hidden") + (alternate_screen_active_ ? "; alternate screen active" : "");
}

std::string vterm_screen::screen_dump() const { return rows_dump() + cursor_summary() + "\n"; }

bool vterm_screen::was_shown(std::string_view text) const { return was_shown_since(0, text); }

// The text must lie within one row. A row is recorded only when its text changes, so text that
// stood there before the point and was left alone is not found, while a change elsewhere in its
// row records it again.
bool vterm_screen::was_shown_since(std::size_t point, std::string_view text) const {
    for (std::size_t row = point; row < shown_row_texts.size(); ++row) {
        if (shown_row_texts[row].find(text) != std::string::npos) return true;
    }
    return false;
}
