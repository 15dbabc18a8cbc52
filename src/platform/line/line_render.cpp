#include "platform/line/line_render.h"

#include <algorithm>
#include <array>
#include <charconv>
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

// Stand-ins for the glyphs whose codes are controls on a code-page-437
// line: the nearest printable glyph.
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

constexpr std::string_view erase_display = "\x1b[2J";
constexpr std::string_view erase_line_tail = "\x1b[K";
constexpr std::string_view cursor_underline = "\x1b[4 q";

// After SGR 0 on an ANSI-BBS terminal: light grey on black, not bold.
constexpr int reset_foreground = 7;
constexpr int reset_background = 0;

// Moving over a few unchanged cells can cost more than drawing them again.
constexpr int longest_gap = 4;

// An update this long reaches the terminal in one read: well under the
// 2048-byte pieces the kernel hands a terminal at a time and the 4096-byte
// reads of xterm and tmux. Each of those draws a read whole before it shows
// its cursor again, and the Linux console hides its cursor while it takes a
// piece, so the cursor can stay shown across the update: it never stops at
// a cell on the way. A longer update is framed by hiding and showing it,
// which costs 12 bytes against the 16 of a synchronized update.
constexpr std::size_t one_read_bytes = 1024;

int digit_count(int value) {
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// The VGA colour as "r;g;b" for SGR 38;2 and 48;2, written out once.
const std::string& rgb_parameters(int colour) {
    static const std::array<std::string, pc_colour_count> texts = [] {
        std::array<std::string, pc_colour_count> written;
        for (std::size_t number = 0; number < written.size(); ++number) {
            const rgb_colour& rgb = vga_palette[number];
            for (const int component : {rgb.red, rgb.green, rgb.blue}) {
                if (!written[number].empty()) written[number] += ';';
                line_append_number(written[number], component);
            }
        }
        return written;
    }();
    return texts[static_cast<std::size_t>(colour)];
}

// The code whose looks decide what a cell shows on this line.
std::uint8_t sent_code(const line_policy& policy, std::uint8_t code) {
    return policy.encoding == glyph_encoding::cp437 ? bbs_glyph(code) : code;
}

std::string_view glyph_bytes(const line_policy& policy, std::uint8_t code) {
    if (policy.encoding == glyph_encoding::utf8) return cp437_utf8(code);
    static const std::array<char, 256> sent = [] {
        std::array<char, 256> table{};
        for (std::size_t index = 0; index < table.size(); ++index) {
            table[index] = static_cast<char>(bbs_glyph(static_cast<std::uint8_t>(index)));
        }
        return table;
    }();
    return {&sent[code], 1};
}

// Blank glyphs show only their background, the full block only its foreground.
bool shows_foreground(std::uint8_t sent) { return sent != 0x00 && sent != 0x20 && sent != 0xFF; }
bool shows_background(std::uint8_t sent) { return sent != 0xDB; }
// What an erase leaves: a space in the background.
bool erase_leaves(std::uint8_t sent) { return sent == 0x00 || sent == 0x20; }

int foreground_of(screen_cell cell) { return cell.attribute & 0x0F; }
int background_of(screen_cell cell) { return (cell.attribute >> 4) & 0x07; }  // bit 7 (blink) is not shown

// Whether two cells look the same on the terminal: the same glyph, and the
// same colour wherever that glyph shows one.
bool cells_look_alike(const line_policy& policy, screen_cell a, screen_cell b) {
    if (a == b) return true;
    if (a.code != b.code && glyph_bytes(policy, a.code) != glyph_bytes(policy, b.code)) return false;
    const std::uint8_t sent = sent_code(policy, a.code);
    return (foreground_of(a) == foreground_of(b) || !shows_foreground(sent)) &&
           (background_of(a) == background_of(b) || !shows_background(sent));
}

// The terminal's cursor and current colours.
struct pen_state {
    int column = 0;  // 0 when not known
    int row = 0;
    int foreground = -1;  // 0-15; 0-7 with `bold` for bold_bright
    int bold = -1;
    int background = -1;
};

void set_reset_state(const line_policy& policy, pen_state& pen) {
    if (policy.reset_is_grey_on_black) {
        pen.foreground = reset_foreground;
        pen.bold = 0;
        pen.background = reset_background;
    } else {
        pen.foreground = -1;
        pen.bold = -1;
        pen.background = -1;
    }
}

// One SGR parameter for a PC colour.
void append_colour(std::string& out, const line_policy& policy, int colour, bool background) {
    if (policy.colours == colour_mode::truecolor) {
        out += background ? "48;2;" : "38;2;";
        out += rgb_parameters(colour);
        return;
    }
    const int base = background ? 40 : (colour >= 8 && policy.colours == colour_mode::ansi16 ? 90 : 30);
    line_append_number(out, base + ansi_colour[colour & 7]);
}

bool pen_has(const line_policy& policy, const pen_state& pen, int foreground, int background) {
    bool foreground_ok = foreground < 0 || foreground == pen.foreground;
    if (policy.colours == colour_mode::bold_bright) {
        foreground_ok = foreground < 0 || ((foreground & 7) == pen.foreground && (foreground >= 8 ? 1 : 0) == pen.bold);
    }
    return foreground_ok && (background < 0 || background == pen.background);
}

// Sets the colours asked for (-1: any), where they differ from the current
// ones. On ANSI-BBS bold can only be turned off by the reset, which also
// sets the reset's colours; whatever of those is needed otherwise follows it.
void set_colours(const line_policy& policy, pen_state& pen, int foreground, int background, std::string& out) {
    if (pen_has(policy, pen, foreground, background)) return;
    out += "\x1b[";
    const std::size_t start = out.size();
    auto separate = [&out, start] {
        if (out.size() > start) out += ';';
    };
    if (policy.colours == colour_mode::bold_bright) {
        if (foreground >= 0 && foreground < 8 && pen.bold != 0) {
            out += '0';
            set_reset_state(policy, pen);
        }
        if (foreground >= 8 && pen.bold != 1) {
            separate();
            out += '1';
            pen.bold = 1;
        }
        if (foreground >= 0 && (foreground & 7) != pen.foreground) {
            separate();
            append_colour(out, policy, foreground, false);
            pen.foreground = foreground & 7;
        }
    } else if (foreground >= 0 && foreground != pen.foreground) {
        append_colour(out, policy, foreground, false);
        pen.foreground = foreground;
    }
    if (background >= 0 && background != pen.background) {
        separate();
        append_colour(out, policy, background, true);
        pen.background = background;
    }
    out += 'm';
}

// The colours a cell needs (-1 where its glyph shows none).
int needed_foreground(const line_policy& policy, screen_cell cell) {
    return shows_foreground(sent_code(policy, cell.code)) ? foreground_of(cell) : -1;
}
int needed_background(const line_policy& policy, screen_cell cell) {
    return shows_background(sent_code(policy, cell.code)) ? background_of(cell) : -1;
}

// What a row of the terminal shows.
struct row_shown {
    screen_cell cells[screen_columns];
    bool known[screen_columns];
};

// What one frame is drawn for.
struct frame_target {
    const line_policy& policy;
    const screen_frame& frame;
    console_view view;
    int terminal_columns;
    int terminal_rows;

    int terminal_row(int row) const { return row - view.first_row + 1; }
    screen_cell cell(int column, int row) const { return frame.cells[row - 1][column - 1]; }
    // The terminal's bottom-right cell, where writing would scroll.
    bool untouchable(int column, int row) const {
        return !policy.last_cell && column == terminal_columns && terminal_row(row) == terminal_rows;
    }
    // An erase to the end of a row reaches no cell beyond the screen's.
    bool erases_rows() const { return policy.erase_in_colour && terminal_columns == screen_columns; }
};

// Moves the terminal's cursor with the shortest sequence that gets there.
void move_to(const frame_target& target, pen_state& pen, int column, int row, std::string& out) {
    if (pen.row == row && pen.column == column) return;
    char best[16];
    std::size_t best_size = 0;
    {
        std::string cup = "\x1b[";
        line_append_number(cup, target.terminal_row(row));
        if (column != 1) {
            cup += ';';
            line_append_number(cup, column);
        }
        cup += 'H';
        best_size = cup.copy(best, sizeof best);
    }
    if (pen.row == row && pen.column != 0) {
        std::string along;
        const int distance = column - pen.column;
        if (target.policy.column_moves && column == 1) {
            along = "\r";
        } else if (distance > 0 || !target.policy.column_moves) {
            along = "\x1b[";
            if (distance != 1 && distance != -1) line_append_number(along, distance > 0 ? distance : -distance);
            along += distance > 0 ? 'C' : 'D';
        } else {
            along = "\x1b[";
            line_append_number(along, column);
            along += 'G';
        }
        if (along.size() < best_size) best_size = along.copy(best, sizeof best);
    }
    out.append(best, best_size);
    pen.column = column;
    pen.row = row;
}

// Appends the unchanged cells up to `column` where drawing them again is
// cheaper than a move over them ("a b" changing to "x y" is cheaper as "x y"
// than as "x", a move, "y").
void draw_over_gap(const frame_target& target, pen_state& pen, const row_shown& shown, int column, int row,
                   std::string& out) {
    const int from = pen.column;
    if (pen.row != row || from == 0 || column <= from || column - from > longest_gap) return;
    std::size_t cost = 0;
    for (int gap = from; gap < column; ++gap) {
        const screen_cell cell = shown.cells[gap - 1];
        if (!shown.known[gap - 1] || !pen_has(target.policy, pen, needed_foreground(target.policy, cell),
                                              needed_background(target.policy, cell)))
            return;
        cost += glyph_bytes(target.policy, cell.code).size();
    }
    const std::size_t move_cost = column - from == 1 ? 3 : 4;  // ESC [ C or ESC [ n C
    if (cost >= move_cost) return;
    for (int gap = from; gap < column; ++gap) out += glyph_bytes(target.policy, shown.cells[gap - 1].code);
    pen.column = column;
}

// Past the last column the terminals differ (wrapped, or held at the edge
// of a wider terminal): the next cell is reached by CUP.
void step_past(pen_state& pen, int last_column) {
    if (last_column < screen_columns) {
        pen.column = last_column + 1;
    } else {
        pen.column = 0;
        pen.row = 0;
    }
}

void draw_cell(const frame_target& target, pen_state& pen, row_shown& shown, int column, int row, std::string& out) {
    const screen_cell cell = target.cell(column, row);
    draw_over_gap(target, pen, shown, column, row, out);
    move_to(target, pen, column, row, out);
    set_colours(target.policy, pen, needed_foreground(target.policy, cell), needed_background(target.policy, cell),
                out);
    out += glyph_bytes(target.policy, cell.code);
    shown.cells[column - 1] = cell;
    shown.known[column - 1] = true;
    step_past(pen, column);
}

// What an erase leaves in the current colours.
screen_cell erased_cell(const pen_state& pen) {
    const int foreground = std::max(0, pen.foreground) + (pen.bold == 1 ? 8 : 0);
    return {0x20, static_cast<std::uint8_t>(std::max(0, pen.background) << 4 | (foreground & 0x0F))};
}

void mark_erased(const pen_state& pen, row_shown& shown, int first, int last) {
    for (int column = first; column <= last; ++column) {
        shown.cells[column - 1] = erased_cell(pen);
        shown.known[column - 1] = true;
    }
}

bool needs_drawing(const frame_target& target, const row_shown& shown, int column, int row) {
    if (target.untouchable(column, row)) return false;
    return !shown.known[column - 1] ||
           !cells_look_alike(target.policy, shown.cells[column - 1], target.cell(column, row));
}

// Whether an erase in `background` leaves the cell looking as the frame has it.
bool erase_fits(const frame_target& target, int column, int row, int background) {
    const screen_cell cell = target.cell(column, row);
    return erase_leaves(sent_code(target.policy, cell.code)) && background_of(cell) == background;
}

// The run of cells from `column` that look like it in the frame, ending at
// its last cell that needs drawing, and before the bottom-right cell where
// that may not be written.
int run_length(const frame_target& target, const row_shown& shown, int column, int row) {
    const screen_cell first = target.cell(column, row);
    int length = 1;
    for (int next = column + 1; next <= screen_columns; ++next) {
        if (target.untouchable(next, row) || !cells_look_alike(target.policy, first, target.cell(next, row))) break;
        if (needs_drawing(target, shown, next, row)) length = next - column + 1;
    }
    return length;
}

bool changes_after(const frame_target& target, const row_shown& shown, int column, int row) {
    for (int next = column; next <= screen_columns; ++next) {
        if (needs_drawing(target, shown, next, row)) return true;
    }
    return false;
}

// Draws a run of like cells as one glyph repeated (REP) or as an erase of
// characters (ECH) where that is cheaper than the glyphs; false when neither is.
bool draw_run(const frame_target& target, pen_state& pen, row_shown& shown, int column, int row, int length,
              std::string& out) {
    const line_policy& policy = target.policy;
    const screen_cell cell = target.cell(column, row);
    const std::size_t glyph_size = glyph_bytes(policy, cell.code).size();
    const std::size_t plain = glyph_size * static_cast<std::size_t>(length);
    constexpr std::size_t unusable = SIZE_MAX;
    const std::size_t repeat_cost =
        policy.repeat ? glyph_size + 3 + (length - 1 > 1 ? static_cast<std::size_t>(digit_count(length - 1)) : 0)
                      : unusable;
    std::size_t erase_cost = unusable;
    if (policy.erase_characters && policy.erase_in_colour && erase_leaves(sent_code(policy, cell.code))) {
        // The cursor stays where the erase starts: a later change costs a move.
        erase_cost = 3 + static_cast<std::size_t>(digit_count(length)) +
                     (changes_after(target, shown, column + length, row) ? 4 : 0);
    }
    if (std::min(repeat_cost, erase_cost) >= plain) return false;
    if (repeat_cost <= erase_cost) {
        draw_cell(target, pen, shown, column, row, out);
        out += "\x1b[";
        if (length - 1 > 1) line_append_number(out, length - 1);
        out += 'b';
        for (int next = column + 1; next < column + length; ++next) {
            shown.cells[next - 1] = target.cell(next, row);
            shown.known[next - 1] = true;
        }
        pen.row = row;
        step_past(pen, column + length - 1);
        return true;
    }
    move_to(target, pen, column, row, out);
    set_colours(policy, pen, -1, background_of(cell), out);
    out += "\x1b[";
    line_append_number(out, length);
    out += 'X';
    mark_erased(pen, shown, column, column + length - 1);
    return true;
}

// Draws the cells of columns first..last that need it.
void draw_cells(const frame_target& target, pen_state& pen, row_shown& shown, int row, int first, int last,
                std::string& out) {
    for (int column = first; column <= last; ++column) {
        if (!needs_drawing(target, shown, column, row)) continue;
        const int length = std::min(run_length(target, shown, column, row), last - column + 1);
        if (length >= 2 && (target.policy.repeat || target.policy.erase_characters) &&
            draw_run(target, pen, shown, column, row, length, out)) {
            column += length - 1;
            continue;
        }
        draw_cell(target, pen, shown, column, row, out);
    }
}

// The erases of a row's tail worth trying: from its first change in the
// trailing blanks of one background, and from its first change in the
// background most of its blanks from there have.
struct tail_erase {
    int column = 0;
    int background = 0;
};

int most_common_blank_background(const frame_target& target, int first, int row) {
    int counts[8] = {};
    for (int column = first; column <= screen_columns; ++column) {
        const screen_cell cell = target.cell(column, row);
        if (erase_leaves(sent_code(target.policy, cell.code))) ++counts[background_of(cell)];
    }
    return static_cast<int>(std::max_element(counts, counts + 8) - counts);
}

int tail_erase_candidates(const frame_target& target, const row_shown& shown, int row, tail_erase (&found)[2]) {
    int count = 0;
    int first_change = 0;
    for (int column = 1; column <= screen_columns && first_change == 0; ++column) {
        if (needs_drawing(target, shown, column, row)) first_change = column;
    }
    if (first_change == 0) return 0;
    const screen_cell last = target.cell(screen_columns, row);
    if (erase_leaves(sent_code(target.policy, last.code))) {
        int start = screen_columns;
        while (start > 1 && erase_fits(target, start - 1, row, background_of(last))) --start;
        for (int column = std::max(start, first_change); column <= screen_columns; ++column) {
            if (needs_drawing(target, shown, column, row)) {
                found[count++] = {column, background_of(last)};
                break;
            }
        }
    }
    const tail_erase whole{first_change, most_common_blank_background(target, first_change, row)};
    if (count == 0 || found[0].column != whole.column || found[0].background != whole.background)
        found[count++] = whole;
    return count;
}

// An erase to the end of the row may cover the bottom-right cell only where
// it leaves it as the frame has it.
bool tail_erase_fits(const frame_target& target, int row, int background) {
    if (target.policy.last_cell || target.terminal_row(row) != target.terminal_rows) return true;
    return erase_fits(target, screen_columns, row, background);
}

// Brings one row up to date by the cheapest of: its changed cells drawn, or
// its tail erased first and then what the erase did not leave right drawn.
void draw_row(const frame_target& target, pen_state& pen, row_shown& shown, int row, std::string& out) {
    std::string best;
    pen_state best_pen = pen;
    row_shown best_shown = shown;
    draw_cells(target, best_pen, best_shown, row, 1, screen_columns, best);
    if (best.empty() || !target.erases_rows()) {
        out += best;
        pen = best_pen;
        shown = best_shown;
        return;
    }
    tail_erase candidates[2];
    const int count = tail_erase_candidates(target, shown, row, candidates);
    for (int index = 0; index < count; ++index) {
        const tail_erase& erase = candidates[index];
        if (!tail_erase_fits(target, row, erase.background)) continue;
        std::string bytes;
        pen_state tried_pen = pen;
        row_shown tried = shown;
        draw_cells(target, tried_pen, tried, row, 1, erase.column - 1, bytes);
        move_to(target, tried_pen, erase.column, row, bytes);
        set_colours(target.policy, tried_pen, -1, erase.background, bytes);
        bytes += erase_line_tail;
        mark_erased(tried_pen, tried, erase.column, screen_columns);
        draw_cells(target, tried_pen, tried, row, erase.column, screen_columns, bytes);
        if (bytes.size() < best.size()) {
            best = std::move(bytes);
            best_pen = tried_pen;
            best_shown = tried;
        }
    }
    out += best;
    pen = best_pen;
    shown = best_shown;
}

// One way of drawing the frame: what it sends, and where it leaves the
// terminal.
struct drawing {
    std::string bytes;
    pen_state pen;
    row_shown rows[screen_rows];
};

void draw_rows(const frame_target& target, drawing& way) {
    for (int row = target.view.first_row; row < target.view.first_row + target.view.row_count; ++row) {
        draw_row(target, way.pen, way.rows[row - 1], row, way.bytes);
    }
}

// The cells that an erase of the whole screen in `background` leaves wrong.
int cells_left_wrong(const frame_target& target, int background) {
    int count = 0;
    for (int row = target.view.first_row; row < target.view.first_row + target.view.row_count; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            if (!erase_fits(target, column, row, background)) ++count;
        }
    }
    return count;
}

// Whether the screen may be erased in `background`: the erase reaches no
// cell beyond the view, and leaves the bottom-right cell as the frame has it
// where that may not be written.
bool screen_erase_fits(const frame_target& target, int background) {
    if (!target.policy.erase_in_colour || target.terminal_columns != screen_columns ||
        target.terminal_rows != target.view.row_count)
        return false;
    if (target.policy.last_cell) return true;
    return erase_fits(target, screen_columns, target.view.first_row + target.view.row_count - 1, background);
}

// The backgrounds of most blank cells, most first.
int common_blank_backgrounds(const frame_target& target, int (&backgrounds)[2]) {
    int counts[8] = {};
    for (int row = target.view.first_row; row < target.view.first_row + target.view.row_count; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell cell = target.cell(column, row);
            if (erase_leaves(sent_code(target.policy, cell.code))) ++counts[background_of(cell)];
        }
    }
    int found = 0;
    for (int pick = 0; pick < 2; ++pick) {
        const int best = static_cast<int>(std::max_element(counts, counts + 8) - counts);
        if (counts[best] == 0) break;
        backgrounds[found++] = best;
        counts[best] = 0;
    }
    return found;
}

// The start of a full drawing: the modes (after a stop and continue the
// shell may have changed them), the colours reset, the screen erased.
void start_full_drawing(const line_policy& policy, drawing& way, int background) {
    if (policy.autowrap_control) way.bytes += autowrap_off;
    set_reset_state(policy, way.pen);
    if (background >= 0) {
        way.bytes += "\x1b[0;";
        append_colour(way.bytes, policy, background, true);
        way.bytes += 'm';
        way.pen.background = background;
    } else {
        way.bytes += sgr_reset;
    }
    way.bytes += erase_display;  // homes the cursor on some terminals, not on others
    way.bytes += cursor_hide;
    way.pen.column = 0;
    way.pen.row = 0;
}

// After an erase of the whole screen: every cell a blank in the colours.
void all_erased(const frame_target& target, drawing& way, bool known) {
    for (int row = target.view.first_row; row < target.view.first_row + target.view.row_count; ++row) {
        row_shown& shown = way.rows[row - 1];
        if (known) {
            mark_erased(way.pen, shown, 1, screen_columns);
        } else {
            std::fill(std::begin(shown.known), std::end(shown.known), false);
        }
    }
}

// The frame's cursor is seen: shown, and on a row the terminal shows.
bool cursor_seen(const line_picture& picture, const screen_frame& frame) {
    return frame.cursor_visible && frame.cursor_row >= picture.view.first_row &&
           frame.cursor_row < picture.view.first_row + picture.view.row_count;
}

void set_cursor(line_picture& picture, const frame_target& target, std::string& out) {
    const screen_frame& frame = target.frame;
    if (!cursor_seen(picture, frame)) {
        if (picture.cursor_visible != 0) out += cursor_hide;
        picture.cursor_visible = 0;
        return;
    }
    pen_state pen{picture.cursor_column, picture.cursor_row, picture.foreground, picture.bold, picture.background};
    move_to(target, pen, frame.cursor_column, frame.cursor_row, out);
    picture.cursor_column = pen.column;
    picture.cursor_row = pen.row;
    if (target.policy.cursor_shape && !picture.cursor_shape_set) {
        out += cursor_underline;
        picture.cursor_shape_set = true;
    }
    if (picture.cursor_visible != 1) out += cursor_show;
    picture.cursor_visible = 1;
}

// The picture's cells as the rows a drawing starts from.
void take_rows(const line_picture& picture, drawing& way) {
    for (int row = 0; row < screen_rows; ++row) {
        std::copy(std::begin(picture.cells[row]), std::end(picture.cells[row]), way.rows[row].cells);
        std::copy(std::begin(picture.cell_known[row]), std::end(picture.cell_known[row]), way.rows[row].known);
    }
}

void keep_drawing(line_picture& picture, const drawing& way) {
    for (int row = 0; row < screen_rows; ++row) {
        std::copy(std::begin(way.rows[row].cells), std::end(way.rows[row].cells), picture.cells[row]);
        std::copy(std::begin(way.rows[row].known), std::end(way.rows[row].known), picture.cell_known[row]);
    }
    picture.cursor_column = way.pen.column;
    picture.cursor_row = way.pen.row;
    picture.foreground = way.pen.foreground;
    picture.bold = way.pen.bold;
    picture.background = way.pen.background;
}

void clear_all(line_picture& picture, const line_policy& policy, std::string& out) {
    if (policy.autowrap_control) out += autowrap_off;
    out += sgr_reset;
    out += erase_display;
    out += cursor_hide;
    line_invalidate(picture);
}

}  // namespace

void line_append_number(std::string& out, int value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

std::uint8_t bbs_glyph(std::uint8_t code) {
    if (code < 0x20) return control_stand_ins[code];
    if (code == 0x7F) return house_stand_in;
    return code;
}

void line_invalidate(line_picture& picture) {
    picture.cells_known = false;
    for (auto& row : picture.cell_known) std::fill(std::begin(row), std::end(row), false);
    picture.cursor_kept_shown = false;
    picture.cursor_column = 0;
    picture.cursor_row = 0;
    picture.foreground = -1;
    picture.bold = -1;
    picture.background = -1;
    picture.cursor_visible = -1;
    picture.cursor_shape_set = false;
}

void line_render_frame(line_picture& picture, const screen_frame& frame, const line_policy& policy, console_view view,
                       int terminal_columns, int terminal_rows, std::string& out) {
    const bool everything = !picture.cells_known || !(picture.view == view) ||
                            picture.terminal_columns != terminal_columns || picture.terminal_rows != terminal_rows;
    const bool shown_before = picture.cursor_visible == 1;
    if (everything) line_invalidate(picture);
    picture.view = view;
    picture.terminal_columns = terminal_columns;
    picture.terminal_rows = terminal_rows;
    const frame_target target{policy, frame, view, terminal_columns, terminal_rows};

    // The cells drawn over what the terminal shows (after the reset's erase
    // when everything is drawn), then each erase of the whole screen that
    // could be cheaper; the fewest bytes win.
    drawing best;
    drawing tried;
    best.pen = {picture.cursor_column, picture.cursor_row, picture.foreground, picture.bold, picture.background};
    take_rows(picture, best);
    if (everything) {
        start_full_drawing(policy, best, -1);
        all_erased(target, best, policy.reset_is_grey_on_black);
    }
    draw_rows(target, best);
    int backgrounds[2];
    const int background_count = common_blank_backgrounds(target, backgrounds);
    for (int index = 0; index < background_count; ++index) {
        const int background = backgrounds[index];
        if (everything && policy.reset_is_grey_on_black && background == reset_background) continue;
        if (!screen_erase_fits(target, background)) continue;
        const std::size_t erase_bytes = everything ? 16 : 4;  // what the erase itself costs, at least
        if (erase_bytes + static_cast<std::size_t>(cells_left_wrong(target, background)) >= best.bytes.size()) continue;
        tried.bytes.clear();
        tried.pen = {picture.cursor_column, picture.cursor_row, picture.foreground, picture.bold, picture.background};
        take_rows(picture, tried);
        if (everything) {
            start_full_drawing(policy, tried, background);
        } else {
            set_colours(policy, tried.pen, -1, background, tried.bytes);
            tried.bytes += erase_display;
            tried.pen.column = 0;
            tried.pen.row = 0;
        }
        all_erased(target, tried, true);
        draw_rows(target, tried);
        if (tried.bytes.size() < best.bytes.size()) std::swap(best, tried);
    }

    const std::size_t cells_start = out.size();
    out += best.bytes;
    keep_drawing(picture, best);
    if (everything) picture.cursor_visible = 0;
    const std::size_t cell_bytes = out.size() - cells_start;
    if (!everything && cell_bytes > 0 && shown_before &&
        (!cursor_seen(picture, frame) || cell_bytes > one_read_bytes)) {
        // Hidden before the cells, or the cursor would be seen on its way.
        out.insert(cells_start, cursor_hide);
        picture.cursor_visible = 0;
    }
    picture.cells_known = true;
    picture.cursor_kept_shown = shown_before && picture.cursor_visible == 1 && cursor_seen(picture, frame);
    set_cursor(picture, target, out);
}

std::string size_notice_text(int width, int height) {
    std::string text = "This program needs a terminal of at least ";
    line_append_number(text, smallest_columns);
    text += " x ";
    line_append_number(text, smallest_rows);
    text += "; this one is ";
    line_append_number(text, width);
    text += " x ";
    line_append_number(text, height);
    text += ". Ctrl+C quits.";
    return text;
}

int line_render_size_notice(line_picture& picture, const line_policy& policy, int width, int height, std::string& out) {
    clear_all(picture, policy, out);
    const int columns = std::max(1, width);
    const int rows = std::max(1, height);
    // Where the last cell may not be written, one column short: a line as
    // wide as the screen would end in the corner.
    const int room = policy.last_cell ? columns : std::max(1, columns - 1);
    std::vector<std::string> lines = wrap_words(size_notice_text(width, height), static_cast<std::size_t>(room));
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    const int count = static_cast<int>(lines.size());
    const int first = (rows - count) / 2 + 1;
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const int column = std::max(1, (room - static_cast<int>(line.size())) / 2 + 1);
        out += "\x1b[";
        line_append_number(out, first + i);
        out += ';';
        line_append_number(out, column);
        out += 'H';
        out += line;
    }
    return first + count - 1;
}

void line_render_notice(line_picture& picture, const line_policy& policy, int terminal_row, std::string_view text,
                        pc_colour colour, std::string& out) {
    const int room = picture.terminal_columns - 1;  // never the last column: it may be the bottom-right cell
    const std::string_view shown = text.substr(0, static_cast<std::size_t>(std::max(0, room)));
    const int column = std::max(1, (room - static_cast<int>(shown.size())) / 2 + 1);
    out += "\x1b[";
    line_append_number(out, terminal_row);
    out += ";1H";
    // The whole row in the notice's colours: what was there goes.
    const int number = static_cast<int>(colour);
    out += "\x1b[0;";
    if (policy.colours == colour_mode::bold_bright && number >= 8) out += "1;";
    append_colour(out, policy, number, false);
    out += ';';
    append_colour(out, policy, 0, true);
    out += 'm';
    std::string line(static_cast<std::size_t>(std::max(0, room)), ' ');
    line.replace(static_cast<std::size_t>(column - 1), shown.size(), shown);
    out += line;
    const bool bold_bright = policy.colours == colour_mode::bold_bright;
    picture.foreground = bold_bright ? number & 7 : number;
    picture.bold = bold_bright ? (number >= 8 ? 1 : 0) : -1;
    picture.background = 0;
    picture.cursor_column = 0;
    picture.cursor_row = 0;
    const int row = picture.view.first_row + terminal_row - 1;
    if (row >= 1 && row <= screen_rows)
        std::fill(std::begin(picture.cell_known[row - 1]), std::end(picture.cell_known[row - 1]), false);
}

void line_render_parting(line_picture& picture, int terminal_rows, std::string_view text, std::string& out) {
    out += sgr_reset;
    out += erase_display;
    out += cursor_hide;
    const int row = std::max(1, (terminal_rows + 1) / 2);
    const int column = std::max(1, (screen_columns - static_cast<int>(text.size())) / 2 + 1);
    out += "\x1b[";
    line_append_number(out, row);
    out += ';';
    line_append_number(out, column);
    out += 'H';
    out += text;
    line_invalidate(picture);
}
