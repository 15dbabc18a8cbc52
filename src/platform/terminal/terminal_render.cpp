#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/system/word_wrap.h"

namespace {

// The ANSI colour number (0-7, before 30/40/90 is added) of each PC colour;
// the two orders differ in where blue, cyan, red and brown stand.
constexpr int ansi_colour[8] = {
    0,  // PC 0 black       = ANSI 0 black
    4,  // PC 1 blue        = ANSI 4 blue
    2,  // PC 2 green       = ANSI 2 green
    6,  // PC 3 cyan        = ANSI 6 cyan
    1,  // PC 4 red         = ANSI 1 red
    5,  // PC 5 magenta     = ANSI 5 magenta
    3,  // PC 6 brown       = ANSI 3 yellow (dark yellow is the PC's brown)
    7,  // PC 7 light grey  = ANSI 7 white
};

constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view sgr_reset = "\x1b[0m";
constexpr std::string_view erase_display = "\x1b[2J";
constexpr std::string_view cursor_hide = "\x1b[?25l";
constexpr std::string_view cursor_show = "\x1b[?25h";
constexpr std::string_view cursor_underline = "\x1b[4 q";
constexpr std::string_view cursor_users_shape = "\x1b[0 q";

void append_number(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The VGA colour as "r;g;b" for SGR 38;2 and 48;2, written out once.
const std::string& rgb_parameters(int colour) {
    static const std::array<std::string, pc_colour_count> texts = [] {
        std::array<std::string, pc_colour_count> written;
        for (std::size_t number = 0; number < written.size(); ++number) {
            const rgb_colour& rgb = vga_palette[number];
            for (const int component : {rgb.red, rgb.green, rgb.blue}) {
                if (!written[number].empty()) written[number] += ';';
                append_number(written[number], component);
            }
        }
        return written;
    }();
    return texts[static_cast<std::size_t>(colour)];
}

// Blank glyphs show only their background, the full block only its foreground.
bool shows_foreground(std::uint8_t code) { return code != 0x00 && code != 0x20 && code != 0xFF; }
bool shows_background(std::uint8_t code) { return code != 0xDB; }

void append_colour(std::string& out, int colour, bool background, colour_mode mode) {
    if (mode == colour_mode::truecolor) {
        out += background ? "48;2;" : "38;2;";
        out += rgb_parameters(colour);
        return;
    }
    const int base = background ? 40 : (colour >= 8 ? 90 : 30);
    append_number(out, base + ansi_colour[colour & 7]);
}

// Sets the colours the cell needs, where they differ from the current ones.
void set_colours(terminal_picture& picture, screen_cell cell, colour_mode mode, std::string& out) {
    const int foreground = cell.attribute & 0x0F;
    const int background = (cell.attribute >> 4) & 0x07;  // bit 7 (blink) is not shown
    const bool change_foreground = shows_foreground(cell.code) && foreground != picture.foreground;
    const bool change_background = shows_background(cell.code) && background != picture.background;
    if (!change_foreground && !change_background) return;
    out += "\x1b[";
    if (change_foreground) append_colour(out, foreground, false, mode);
    if (change_foreground && change_background) out += ';';
    if (change_background) append_colour(out, background, true, mode);
    out += 'm';
    if (change_foreground) picture.foreground = foreground;
    if (change_background) picture.background = background;
}

// Moves the terminal's cursor with the shortest sequence that gets there.
void move_to(terminal_picture& picture, int column, int row, std::string& out) {
    if (picture.cursor_row == row && picture.cursor_column == column) return;
    std::string best = "\x1b[";
    append_number(best, row - picture.view.first_row + 1);  // the terminal's row
    if (column != 1) {
        best += ';';
        append_number(best, column);
    }
    best += 'H';
    if (picture.cursor_row == row && picture.cursor_column != 0) {
        std::string along;
        if (column == 1) {
            along = "\r";
        } else if (column > picture.cursor_column) {
            along = "\x1b[";
            if (column - picture.cursor_column > 1) append_number(along, column - picture.cursor_column);
            along += 'C';
        } else {
            along = "\x1b[";
            append_number(along, column);
            along += 'G';
        }
        if (along.size() < best.size()) best = along;
    }
    out += best;
    picture.cursor_column = column;
    picture.cursor_row = row;
}

// Whether two cells look the same on the terminal: the same glyph (code 0
// is drawn as a space), and the same colour wherever that glyph shows one.
// A blank's foreground is never sent, so a blank that differs only there
// needs nothing.
bool cells_look_alike(screen_cell a, screen_cell b) {
    if (a == b) return true;
    if (a.code != b.code && cp437_utf8(a.code) != cp437_utf8(b.code)) return false;
    const bool same_foreground = (a.attribute & 0x0F) == (b.attribute & 0x0F);
    const bool same_background = ((a.attribute >> 4) & 0x07) == ((b.attribute >> 4) & 0x07);
    return (same_foreground || !shows_foreground(a.code)) && (same_background || !shows_background(a.code));
}

bool colours_match(const terminal_picture& picture, screen_cell cell) {
    const bool foreground_ok = !shows_foreground(cell.code) || (cell.attribute & 0x0F) == picture.foreground;
    const bool background_ok = !shows_background(cell.code) || ((cell.attribute >> 4) & 0x07) == picture.background;
    return foreground_ok && background_ok;
}

// Moving over a few unchanged cells can cost more than drawing them again
// ("a b" changing to "x y" is cheaper as "x y" than as "x", a move, "y").
// Appends the unchanged cells up to `column` when that is the cheaper way.
void draw_over_gap(terminal_picture& picture, int column, int row, std::string& out) {
    constexpr int longest_gap = 4;
    const int from = picture.cursor_column;
    if (picture.cursor_row != row || from == 0 || column <= from || column - from > longest_gap) return;
    std::size_t cost = 0;
    for (int gap = from; gap < column; ++gap) {
        const screen_cell cell = picture.cells[row - 1][gap - 1];
        if (!colours_match(picture, cell)) return;
        cost += cp437_utf8(cell.code).size();
    }
    const std::size_t move_cost = column - from == 1 ? 3 : 4;  // ESC [ C or ESC [ n C
    if (cost >= move_cost) return;
    for (int gap = from; gap < column; ++gap) out += cp437_utf8(picture.cells[row - 1][gap - 1].code);
    picture.cursor_column = column;
}

void draw_cell(terminal_picture& picture, int column, int row, screen_cell cell, colour_mode mode,
               std::string& out) {
    draw_over_gap(picture, column, row, out);
    move_to(picture, column, row, out);
    set_colours(picture, cell, mode, out);
    out += cp437_utf8(cell.code);
    picture.cells[row - 1][column - 1] = cell;
    if (column < screen_columns) {
        picture.cursor_column = column + 1;
    } else {
        // With autowrap off the cursor stays in the last column of the
        // terminal, which is column 80 only on a terminal 80 wide.
        picture.cursor_column = 0;
        picture.cursor_row = 0;
    }
}

// The frame's cursor is seen: shown, and on a row the terminal shows.
bool cursor_seen(const terminal_picture& picture, const screen_frame& frame) {
    return frame.cursor_visible && frame.cursor_row >= picture.view.first_row &&
           frame.cursor_row < picture.view.first_row + picture.view.row_count;
}

void set_cursor(terminal_picture& picture, const screen_frame& frame, const render_options& options,
                std::string& out) {
    if (!cursor_seen(picture, frame)) {
        if (picture.cursor_visible != 0) out += cursor_hide;
        picture.cursor_visible = 0;
        return;
    }
    move_to(picture, frame.cursor_column, frame.cursor_row, out);
    if (options.cursor_shape && !picture.cursor_shape_set) {
        out += cursor_underline;
        picture.cursor_shape_set = true;
    }
    if (picture.cursor_visible != 1) out += cursor_show;
    picture.cursor_visible = 1;
}

// An update this long reaches the terminal in one read: well under the
// 2048-byte pieces the kernel hands a terminal at a time and the 4096-byte
// reads of xterm and tmux. Each of those draws a read whole before it shows
// its cursor again, and the Linux console hides its cursor while it takes a
// piece, so the cursor can stay shown across the update: it never stops at
// a cell on the way. A longer update is framed by hiding and showing it,
// which costs 12 bytes against the 16 of a synchronized update.
constexpr std::size_t one_read_bytes = 1024;

}  // namespace

void render_invalidate(terminal_picture& picture) {
    picture.cells_known = false;
    picture.cursor_kept_shown = false;
    picture.cursor_column = 0;
    picture.cursor_row = 0;
    picture.foreground = -1;
    picture.background = -1;
    picture.cursor_visible = -1;
    picture.cursor_shape_set = false;
}

void render_terminal_frame(terminal_picture& picture, const screen_frame& frame, const render_options& options,
                           std::string& out, console_view view) {
    const bool everything = !picture.cells_known || !(picture.view == view);
    const bool shown_before = picture.cursor_visible == 1;
    if (everything) {
        render_invalidate(picture);  // after the SGR reset the colours are the terminal's own
        picture.view = view;
        // The modes go out with every full drawing: after a stop and continue
        // the shell may have changed them.
        out += autowrap_off;
        out += sgr_reset;
        out += erase_display;
        out += cursor_hide;
        picture.cursor_visible = 0;
    }
    const std::size_t cells_start = out.size();
    for (int row = view.first_row; row < view.first_row + view.row_count; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell cell = frame.cells[row - 1][column - 1];
            if (everything || !cells_look_alike(cell, picture.cells[row - 1][column - 1])) {
                draw_cell(picture, column, row, cell, options.colours, out);
            }
        }
    }
    const std::size_t cell_bytes = out.size() - cells_start;
    if (!everything && cell_bytes > 0 && picture.cursor_visible == 1 &&
        (!cursor_seen(picture, frame) || cell_bytes > one_read_bytes)) {
        // Hidden before the cells, or the cursor would be seen on its way.
        out.insert(cells_start, cursor_hide);
        picture.cursor_visible = 0;
    }
    picture.cells_known = true;
    picture.cursor_kept_shown = shown_before && picture.cursor_visible == 1 && cursor_seen(picture, frame);
    set_cursor(picture, frame, options, out);
}

std::string size_notice_text(int width, int height) {
    std::string text = "This program needs a terminal of at least ";
    append_number(text, smallest_columns);
    text += " x ";
    append_number(text, smallest_rows);
    text += "; this one is ";
    append_number(text, width);
    text += " x ";
    append_number(text, height);
    text += ". Ctrl+C quits.";
    return text;
}

int render_size_notice(terminal_picture& picture, int width, int height, std::string& out) {
    out += autowrap_off;
    out += sgr_reset;
    out += erase_display;
    out += cursor_hide;
    std::vector<std::string> lines = wrap_words(size_notice_text(width, height), static_cast<std::size_t>(std::max(1, width)));
    const int rows = std::max(1, height);
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    const int count = static_cast<int>(lines.size());
    const int first = (rows - count) / 2 + 1;
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const int column = std::max(1, (width - static_cast<int>(line.size())) / 2 + 1);
        out += "\x1b[";
        append_number(out, first + i);
        out += ';';
        append_number(out, column);
        out += 'H';
        out += line;
    }
    render_invalidate(picture);
    return first + count - 1;
}

std::string render_restore(int cursor_row, bool cursor_shown, const render_options& options) {
    std::string out;
    if (cursor_row == 0) return out;
    out += sgr_reset;
    out += autowrap_on;
    if (options.cursor_shape) out += cursor_users_shape;
    if (!cursor_shown) out += cursor_show;
    // Column 1 of the cursor's line, then down a line (scrolling at the bottom).
    out += "\x1b[";
    append_number(out, cursor_row);
    out += "H\r\n";
    return out;
}
