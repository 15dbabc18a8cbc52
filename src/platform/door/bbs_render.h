// Turns screen frames into what a board's caller's terminal takes: code page
// 437 bytes (never UTF-8), the colours of ANSI-BBS (SGR 0, 1, 30-37, 40-47,
// the bright foregrounds as bold), cursor moves by CUP, CUF and CUB only,
// the cursor hidden and shown, and nothing written in the terminal's
// bottom-right cell, which would scroll the screen. Only the cells that
// changed since the last frame are sent. Pure: the bytes go into a string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console_io.h"
#include "platform/terminal/terminal_view.h"

// What the caller's terminal is known to show. A fresh (or invalidated)
// picture makes the next frame draw everything.
struct bbs_picture {
    screen_cell cells[screen_rows][screen_columns];
    bool cells_known = false;
    bool row_known[screen_rows] = {};  // a row overwritten by a notice is drawn again whole
    int cursor_column = 0;  // 0 when not known
    int cursor_row = 0;     // console row
    int colour = -1;        // foreground 0-7 of the current SGR; -1 when not known
    int bold = -1;          // the bright foregrounds: 1 on, 0 off, -1 not known
    int background = -1;
    int cursor_visible = -1;
    console_view view = whole_console;
    int terminal_columns = screen_columns;  // the caller's screen, for its bottom-right cell
    int terminal_rows = screen_rows;
};

// The byte sent for a code: the code itself, or for the codes that a line
// takes as controls (0x00-0x1F, 0x7F) a printable code that looks like it.
std::uint8_t bbs_glyph(std::uint8_t code);

void bbs_invalidate(bbs_picture& picture);

// Appends the bytes that bring the caller's terminal from `picture` to
// `frame` (shown as `view` on a terminal of that many columns and rows), and
// records the frame. Nothing when nothing changed.
void bbs_render_frame(bbs_picture& picture, const screen_frame& frame, console_view view, int terminal_columns,
                      int terminal_rows, std::string& out);

// A line of text over what the screen shows on the terminal's row (ASCII,
// centred, kept off the bottom-right cell), in the colour given; the row is
// drawn again with the next frame.
void bbs_render_notice(bbs_picture& picture, int terminal_row, std::string_view text, pc_colour colour,
                       std::string& out);

// The terminal edition's notice for a screen smaller than 80 x 24, in the
// middle of the cleared screen, its lines kept off the bottom-right cell;
// the picture is invalidated.
void bbs_render_size_notice(bbs_picture& picture, int terminal_columns, int terminal_rows, std::string& out);

// The screen cleared and the text in its middle; the picture is invalidated.
void bbs_render_parting(bbs_picture& picture, int terminal_rows, std::string_view text, std::string& out);

// The bytes that hand the terminal back to the board: colours reset, the
// cursor shown, DOORWAY off (when it was set) and the cursor at column 1 of
// the bottom row.
std::string bbs_render_restore(int terminal_rows, bool doorway);

// DOORWAY mode on and off (SyncTERM's CSI = 255 h and l).
constexpr std::string_view doorway_on = "\x1b[=255h";
constexpr std::string_view doorway_off = "\x1b[=255l";
