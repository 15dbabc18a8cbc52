#include "platform/door/bbs_render.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/system/word_wrap.h"
#include "platform/terminal/terminal_render.h"

namespace {

// The ANSI colour number (0-7) of each PC colour (0-7); the bright ones are
// the same with bold.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Stand-ins for the glyphs whose codes are controls on the line: the
// nearest printable code-page-437 glyph.
constexpr std::uint8_t control_stand_ins[32] = {
    0x20,  // 0x00 (shows empty)
    'o',   // 0x01 white face
    'O',   // 0x02 black face
    '*',   // 0x03 heart
    '*',   // 0x04 diamond
    '*',   // 0x05 club
    '*',   // 0x06 spade
    0xF9,  // 0x07 bullet: the small bullet
    0xDB,  // 0x08 inverse bullet: the full block
    'o',   // 0x09 circle
    0xDB,  // 0x0A inverse circle: the full block
    'o',   // 0x0B male sign
    '+',   // 0x0C female sign
    0x9F,  // 0x0D note: the florin's hook
    0x9F,  // 0x0E double note
    '*',   // 0x0F sun
    '>',   // 0x10 right pointer
    '<',   // 0x11 left pointer
    0xB3,  // 0x12 up-down arrow: the vertical line
    '!',   // 0x13 double exclamation
    'P',   // 0x14 pilcrow
    'S',   // 0x15 section sign
    0xDC,  // 0x16 black rectangle: the lower half block
    0xB3,  // 0x17 up-down arrow with base
    '^',   // 0x18 up arrow
    'v',   // 0x19 down arrow
    '>',   // 0x1A right arrow
    '<',   // 0x1B left arrow
    0xC0,  // 0x1C right angle: the corner
    '-',   // 0x1D left-right arrow
    '^',   // 0x1E up pointer
    'v',   // 0x1F down pointer
};
constexpr std::uint8_t house_stand_in = '^';  // 0x7F

constexpr std::string_view cursor_hide = "\x1b[?25l";
constexpr std::string_view cursor_show = "\x1b[?25h";
constexpr std::string_view sgr_reset = "\x1b[0m";
constexpr std::string_view erase_display = "\x1b[2J";

// After the reset: light grey on black, not bold.
constexpr int reset_colour = 7;
constexpr int reset_background = 0;

void append_number(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

bool shows_foreground(std::uint8_t glyph) { return glyph != 0x20 && glyph != 0xFF; }
bool shows_background(std::uint8_t glyph) { return glyph != 0xDB; }

bool cells_look_alike(screen_cell a, screen_cell b) {
    if (a == b) return true;
    const std::uint8_t glyph = bbs_glyph(a.code);
    if (glyph != bbs_glyph(b.code)) return false;
    const bool same_foreground = (a.attribute & 0x0F) == (b.attribute & 0x0F);
    const bool same_background = ((a.attribute >> 4) & 0x07) == ((b.attribute >> 4) & 0x07);
    return (same_foreground || !shows_foreground(glyph)) && (same_background || !shows_background(glyph));
}

void set_reset_state(bbs_picture& picture) {
    picture.colour = reset_colour;
    picture.bold = 0;
    picture.background = reset_background;
}

// Sets the colours the cell needs where they differ from the current ones.
// Bold can only be turned off by the reset, which also sets the reset's
// colours; whatever of those the cell needs otherwise follows it.
void set_colours(bbs_picture& picture, screen_cell cell, std::string& out) {
    const std::uint8_t glyph = bbs_glyph(cell.code);
    const int foreground = cell.attribute & 0x0F;
    const int background = (cell.attribute >> 4) & 0x07;
    const bool foreground_counts = shows_foreground(glyph);
    const bool background_counts = shows_background(glyph);
    const bool bright = foreground >= 8;
    std::string parameters;
    auto add = [&parameters](int value) {
        if (!parameters.empty()) parameters += ';';
        append_number(parameters, value);
    };
    if (foreground_counts && !bright && picture.bold != 0) {
        add(0);
        set_reset_state(picture);
    }
    if (foreground_counts && bright && picture.bold != 1) {
        add(1);
        picture.bold = 1;
    }
    if (foreground_counts && (foreground & 7) != picture.colour) {
        add(30 + ansi_colour[foreground & 7]);
        picture.colour = foreground & 7;
    }
    if (background_counts && background != picture.background) {
        add(40 + ansi_colour[background]);
        picture.background = background;
    }
    if (parameters.empty()) return;
    out += "\x1b[";
    out += parameters;
    out += 'm';
}

// The terminal's row of a console row.
int terminal_row(const bbs_picture& picture, int row) { return row - picture.view.first_row + 1; }

// Moves with the shortest of CUP, CUF and CUB.
void move_to(bbs_picture& picture, int column, int row, std::string& out) {
    if (picture.cursor_row == row && picture.cursor_column == column) return;
    std::string best = "\x1b[";
    append_number(best, terminal_row(picture, row));
    if (column != 1) {
        best += ';';
        append_number(best, column);
    }
    best += 'H';
    if (picture.cursor_row == row && picture.cursor_column != 0) {
        const int distance = column - picture.cursor_column;
        std::string along = "\x1b[";
        if (distance != 1 && distance != -1) append_number(along, distance > 0 ? distance : -distance);
        along += distance > 0 ? 'C' : 'D';
        if (along.size() < best.size()) best = along;
    }
    out += best;
    picture.cursor_column = column;
    picture.cursor_row = row;
}

bool colours_match(const bbs_picture& picture, screen_cell cell) {
    const std::uint8_t glyph = bbs_glyph(cell.code);
    const int foreground = cell.attribute & 0x0F;
    const bool foreground_ok = !shows_foreground(glyph) ||
                               ((foreground & 7) == picture.colour && (foreground >= 8 ? 1 : 0) == picture.bold);
    const bool background_ok = !shows_background(glyph) || ((cell.attribute >> 4) & 0x07) == picture.background;
    return foreground_ok && background_ok;
}

// A short run of unchanged cells costs a byte each, less than a move over
// them: draw them again instead.
void draw_over_gap(bbs_picture& picture, int column, int row, std::string& out) {
    constexpr int longest_gap = 3;
    const int from = picture.cursor_column;
    if (picture.cursor_row != row || from == 0 || column <= from || column - from > longest_gap) return;
    const int move_cost = column - from == 1 ? 3 : 4;
    if (column - from >= move_cost) return;
    for (int gap = from; gap < column; ++gap) {
        if (!colours_match(picture, picture.cells[row - 1][gap - 1])) return;
    }
    for (int gap = from; gap < column; ++gap) out += static_cast<char>(bbs_glyph(picture.cells[row - 1][gap - 1].code));
    picture.cursor_column = column;
}

// The caller's bottom-right cell: writing it scrolls many terminals.
bool is_bottom_right(const bbs_picture& picture, int column, int row) {
    return column == picture.terminal_columns && terminal_row(picture, row) == picture.terminal_rows;
}

void draw_cell(bbs_picture& picture, int column, int row, screen_cell cell, std::string& out) {
    picture.cells[row - 1][column - 1] = cell;
    if (is_bottom_right(picture, column, row)) return;
    draw_over_gap(picture, column, row, out);
    move_to(picture, column, row, out);
    set_colours(picture, cell, out);
    out += static_cast<char>(bbs_glyph(cell.code));
    // Past the last column the terminals differ (wrapped, or held at the
    // edge): the next cell is reached by CUP.
    picture.cursor_column = column < screen_columns ? column + 1 : 0;
    if (picture.cursor_column == 0) picture.cursor_row = 0;
}

bool cursor_seen(const bbs_picture& picture, const screen_frame& frame) {
    return frame.cursor_visible && frame.cursor_row >= picture.view.first_row &&
           frame.cursor_row < picture.view.first_row + picture.view.row_count;
}

void set_cursor(bbs_picture& picture, const screen_frame& frame, std::string& out) {
    if (!cursor_seen(picture, frame)) {
        if (picture.cursor_visible != 0) out += cursor_hide;
        picture.cursor_visible = 0;
        return;
    }
    move_to(picture, frame.cursor_column, frame.cursor_row, out);
    if (picture.cursor_visible != 1) out += cursor_show;
    picture.cursor_visible = 1;
}

void clear_all(bbs_picture& picture, std::string& out) {
    out += sgr_reset;
    out += erase_display;  // homes the cursor on some terminals, not on others
    out += cursor_hide;
    set_reset_state(picture);
    picture.cursor_column = 0;
    picture.cursor_row = 0;
    picture.cursor_visible = 0;
}

// An update longer than this is framed by hiding and showing the cursor.
constexpr std::size_t one_read_bytes = 1024;

}  // namespace

std::uint8_t bbs_glyph(std::uint8_t code) {
    if (code < 0x20) return control_stand_ins[code];
    if (code == 0x7F) return house_stand_in;
    return code;
}

void bbs_invalidate(bbs_picture& picture) {
    picture.cells_known = false;
    picture.cursor_column = 0;
    picture.cursor_row = 0;
    picture.colour = -1;
    picture.bold = -1;
    picture.background = -1;
    picture.cursor_visible = -1;
}

void bbs_render_frame(bbs_picture& picture, const screen_frame& frame, console_view view, int terminal_columns,
                      int terminal_rows, std::string& out) {
    const bool everything = !picture.cells_known || !(picture.view == view) ||
                            picture.terminal_columns != terminal_columns || picture.terminal_rows != terminal_rows;
    picture.terminal_columns = terminal_columns;
    picture.terminal_rows = terminal_rows;
    const bool shown_before = picture.cursor_visible == 1;
    if (everything) {
        bbs_invalidate(picture);
        picture.view = view;
        clear_all(picture, out);
    }
    const std::size_t cells_start = out.size();
    for (int row = view.first_row; row < view.first_row + view.row_count; ++row) {
        const bool whole_row = !everything && !picture.row_known[row - 1];
        picture.row_known[row - 1] = true;
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell cell = frame.cells[row - 1][column - 1];
            const bool changed = everything ? !cell_shows_nothing(cell)
                                            : whole_row || !cells_look_alike(cell, picture.cells[row - 1][column - 1]);
            if (changed) {
                draw_cell(picture, column, row, cell, out);
            } else {
                picture.cells[row - 1][column - 1] = cell;
            }
        }
    }
    const std::size_t cell_bytes = out.size() - cells_start;
    if (!everything && cell_bytes > 0 && shown_before && (!cursor_seen(picture, frame) || cell_bytes > one_read_bytes)) {
        out.insert(cells_start, cursor_hide);
        picture.cursor_visible = 0;
    }
    picture.cells_known = true;
    set_cursor(picture, frame, out);
}

void bbs_render_notice(bbs_picture& picture, int terminal_row_number, std::string_view text, pc_colour colour,
                       std::string& out) {
    const int room = picture.terminal_columns - 1;  // never the last column: it may be the bottom-right cell
    const std::string_view shown = text.substr(0, static_cast<std::size_t>(std::max(0, room)));
    const int column = std::max(1, (room - static_cast<int>(shown.size())) / 2 + 1);
    out += "\x1b[";
    append_number(out, terminal_row_number);
    out += ';';
    append_number(out, 1);
    out += 'H';
    // The whole row in the notice's colours: what was there goes.
    const int number = static_cast<int>(colour);
    out += "\x1b[0;";
    if (number >= 8) out += "1;";
    append_number(out, 30 + ansi_colour[number & 7]);
    out += ";40m";
    std::string line(static_cast<std::size_t>(room), ' ');
    line.replace(static_cast<std::size_t>(column - 1), shown.size(), shown);
    out += line;
    picture.colour = number & 7;
    picture.bold = number >= 8 ? 1 : 0;
    picture.background = 0;
    picture.cursor_column = 0;
    picture.cursor_row = 0;
    const int row = picture.view.first_row + terminal_row_number - 1;
    if (row >= 1 && row <= screen_rows) picture.row_known[row - 1] = false;
}

void bbs_render_size_notice(bbs_picture& picture, int terminal_columns, int terminal_rows, std::string& out) {
    clear_all(picture, out);
    const int columns = std::max(1, terminal_columns);
    const int rows = std::max(1, terminal_rows);
    // One column short: a line as wide as the screen would end in the corner.
    const int width = std::max(1, columns - 1);
    std::vector<std::string> lines = wrap_words(size_notice_text(columns, rows), static_cast<std::size_t>(width));
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    const int count = static_cast<int>(lines.size());
    const int first = (rows - count) / 2 + 1;
    int row = first;
    for (const std::string& text : lines) {
        const int column = std::max(1, (width - static_cast<int>(text.size())) / 2 + 1);
        out += "\x1b[";
        append_number(out, row++);
        out += ';';
        append_number(out, column);
        out += 'H';
        out += text;
    }
    bbs_invalidate(picture);
}

void bbs_render_parting(bbs_picture& picture, int terminal_rows, std::string_view text, std::string& out) {
    clear_all(picture, out);
    const int row = std::max(1, (terminal_rows + 1) / 2);
    const int column = std::max(1, (screen_columns - static_cast<int>(text.size())) / 2 + 1);
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    out += 'H';
    out += text;
    bbs_invalidate(picture);
}

std::string bbs_render_restore(int terminal_rows, bool doorway) {
    std::string out;
    out += sgr_reset;
    if (doorway) out += doorway_off;
    out += "\x1b[";
    append_number(out, std::max(1, terminal_rows));
    out += 'H';
    out += cursor_show;
    return out;
}
