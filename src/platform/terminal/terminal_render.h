// Turns screen frames into the bytes that make a terminal show them: only
// the cells that changed since the last frame, with as few cursor moves and
// colour changes as the changes need. Pure: the bytes go into a string.
#pragma once

#include <string>

#include "platform/console_io.h"
#include "platform/terminal/terminal_view.h"

enum class colour_mode {
    ansi16,     // the terminal's 16 colours: SGR 30-37, 90-97, 40-47
    truecolor,  // the exact PC palette: SGR 38;2 and 48;2
};

struct render_options {
    colour_mode colours = colour_mode::ansi16;
    bool cursor_shape = true;  // the terminal takes DECSCUSR (ESC [ n SP q)
};

// What the terminal is known to show. A fresh (or invalidated) picture makes
// the next frame draw everything.
struct terminal_picture {
    screen_cell cells[screen_rows][screen_columns];
    bool cells_known = false;
    int cursor_column = 0;  // where the terminal's cursor is; 0 when not known
    int cursor_row = 0;
    int foreground = -1;    // PC colour of the current SGR; -1 when not known
    int background = -1;
    int cursor_visible = -1;  // 1 shown, 0 hidden, -1 not known
    bool cursor_shape_set = false;  // the underline shape has been asked for
    // The last frame's bytes left the cursor shown from their first byte to
    // their last (it was shown before and never hidden on the way).
    bool cursor_kept_shown = false;
    console_view view = whole_console;  // the console rows the terminal shows
};

// Forget what the terminal shows, so that the next frame draws everything.
void render_invalidate(terminal_picture& picture);

// Appends the bytes that bring the terminal from `picture` to `frame`, and
// records the frame in `picture`. Nothing is appended when nothing changed.
// The terminal shows the rows of `view`; another view than the last draws
// everything.
void render_terminal_frame(terminal_picture& picture, const screen_frame& frame, const render_options& options,
                           std::string& out, console_view view = whole_console);

// The text shown instead of the screen on a terminal smaller than 80 x 24.
std::string size_notice_text(int width, int height);

// Appends the bytes that clear the terminal and show the size notice in its
// middle, its words wrapped to the width and each line centred;
// invalidates the picture. Returns the notice's last row.
int render_size_notice(terminal_picture& picture, int width, int height, std::string& out);

// The bytes that hand the terminal back to the shell: colours reset, autowrap
// on, the user's own cursor shape, cursor shown (unless `cursor_shown` says
// the terminal shows it already), and the cursor at column 1 of the line
// below `cursor_row` (a new line when that is the bottom line). Nothing at
// all when nothing was ever drawn (cursor_row 0).
std::string render_restore(int cursor_row, bool cursor_shown, const render_options& options);
