// Turns screen frames into the bytes that make the terminal at the other end
// of a line show them, as its policy says it takes them: only the cells
// that changed since the last frame, each frame the fewest bytes of the
// ways tried (the cells drawn, or an erase of the screen, of a row's tail or
// of a run of cells, or a glyph repeated, with the background set first so
// that the erase leaves the right colour). Pure: the bytes go into a string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console_io.h"
#include "platform/line/line_policy.h"
#include "platform/line/line_view.h"

// What the terminal is known to show. A fresh (or invalidated) picture makes
// the next frame draw everything.
struct line_picture {
    screen_cell cells[screen_rows][screen_columns];
    bool cell_known[screen_rows][screen_columns] = {};  // a cell not known is drawn again
    bool cells_known = false;
    int cursor_column = 0;          // where the terminal's cursor is; 0 when not known
    int cursor_row = 0;             // console row
    int foreground = -1;            // PC colour 0-15 of the current SGR; -1 when not known
    int bold = -1;                  // bold_bright: 1 on, 0 off, -1 not known
    int background = -1;            // PC colour 0-7; -1 when not known
    int cursor_visible = -1;        // 1 shown, 0 hidden, -1 not known
    bool cursor_shape_set = false;  // the underline shape has been asked for
    // The last frame's bytes left the cursor shown from their first byte to
    // their last (it was shown before and never hidden on the way).
    bool cursor_kept_shown = false;
    console_view view = whole_console;      // the console rows the terminal shows
    int terminal_columns = screen_columns;  // the terminal's size, 0 when not known
    int terminal_rows = screen_rows;
};

// Forget what the terminal shows, so that the next frame draws everything.
void line_invalidate(line_picture& picture);

// Appends the bytes that bring the terminal from `picture` to `frame`, shown
// as `view` on a terminal of that many columns and rows (0 when it does not
// tell), and records the frame. Nothing is appended when nothing changed;
// another view or size than the last draws everything.
void line_render_frame(line_picture& picture, const screen_frame& frame, const line_policy& policy, console_view view,
                       int terminal_columns, int terminal_rows, std::string& out);

// The byte sent for a code on a code-page-437 line: the code itself, or for
// the codes that a line takes as controls (0x00-0x1F, 0x7F) a printable code
// that looks like it.
std::uint8_t bbs_glyph(std::uint8_t code);

// The text shown instead of the screen on a terminal smaller than 80 x 24.
std::string size_notice_text(int width, int height);

// Appends the bytes that clear the terminal and show the size notice in its
// middle, its words wrapped to the width (one column less where the last
// cell may not be written) and each line centred; invalidates the picture.
// Returns the notice's last row.
int line_render_size_notice(line_picture& picture, const line_policy& policy, int width, int height, std::string& out);

// A line of text over what the screen shows on the terminal's row (ASCII,
// centred, kept off the last column), in the colour given on black; the row
// is drawn again with the next frame.
void line_render_notice(line_picture& picture, const line_policy& policy, int terminal_row, std::string_view text,
                        pc_colour colour, std::string& out);

// The screen cleared and the text in the middle of a terminal of that many
// rows; the picture is invalidated.
void line_render_parting(line_picture& picture, int terminal_rows, std::string_view text, std::string& out);

// Appends a number in decimal, as the sequences write their parameters.
void line_append_number(std::string& out, int value);

// The sequences that are the same on every line.
constexpr std::string_view sgr_reset = "\x1b[0m";
constexpr std::string_view cursor_hide = "\x1b[?25l";
constexpr std::string_view cursor_show = "\x1b[?25h";
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
