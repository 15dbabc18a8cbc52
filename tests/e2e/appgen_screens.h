// Starting the application generator in a terminal, and the checks of its
// screens that several end-to-end tests share, on any screen: the terminal
// edition's through libvterm, or a door caller's ANSI-BBS screen.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/scratch_directory.h"
#include "terminal_session.h"

// The colours the program is started to use, named as the program's own
// colour_mode (platform/terminal/terminal_render.h) names them.
enum class colour_mode {
    ansi16,     // COLORTERM unset: the terminal's 16 ANSI colours
    truecolor,  // COLORTERM=truecolor: the VGA palette as RGB
};

inline std::string colour_mode_name(colour_mode mode) {
    return mode == colour_mode::truecolor ? "truecolor" : "ansi16";
}
inline void PrintTo(colour_mode mode, std::ostream* out) { *out << colour_mode_name(mode); }

// Whose pauses the program keeps. Tests whose subject is time (pacing, keys
// typed during a pause, the Escape wait) run the real program; all others run
// the test program with its fast clock, whose pauses are `fast_speed` times
// shorter. Keys keep their real arrival times and the music its real pace in
// both.
enum class program_clock {
    fast,
    real,
};
constexpr int fast_speed = 100;
// For tests that catch the program inside a pause (a signal, a hang-up or a
// key in the middle of an animation) or a screen that stands only for a
// while: at 100 times a frame's pause is a few tenths of a millisecond, too
// short to be seen from outside on a loaded machine; at 20 times it is not.
constexpr int catchable_speed = 20;

struct appgen_setup {
    int columns = 80;
    int rows = 25;
    colour_mode colours = colour_mode::ansi16;
    program_clock clock = program_clock::fast;
    int speed = fast_speed;  // of the fast clock
};

session_options appgen_options(const scratch_directory& directory, const appgen_setup& setup);

// The program started in a fresh directory of its own.
struct appgen_terminal {
    explicit appgen_terminal(const appgen_setup& setup = {}) : session(appgen_options(directory, setup)) {}

    scratch_directory directory;
    terminal_session session;
};

// Every cell of the columns first..last of a row: black background, and the
// colour given as foreground wherever a glyph stands.
testing::AssertionResult cells_coloured(const screen_view& session, int row, int first_column, int last_column,
                                        int foreground);

// How a cell looks: its glyph, the foreground unless it is a blank, and the
// background unless it is a full block. Cells that look alike may hold
// other colours where those do not show.
std::string cell_look(const screen_view& session, int column, int row);

// Cells of the columns first..last of a row are blank on black.
testing::AssertionResult cells_blank(const screen_view& session, int row, int first_column, int last_column);

// A glow text as its three layers leave it: the text from its column, the
// outer trim cells at each end in the dark colour, the next trim cells in
// the middle colour, the rest in the bright colour, all on black.
struct glow_layout {
    int row;
    int column;
    std::string text;  // UTF-8; its length in characters is given separately
    int length;
    int trim;
    int dark;
    int middle;
    int bright;
};
testing::AssertionResult glow_shown(const screen_view& session, const glow_layout& glow);

// The title screen waiting for its key: the caption row, "Press A Key",
// blank rows around them, the cursor hidden.
testing::AssertionResult title_screen_shown(const screen_view& session);

// The role menu's panel text: the heading and the six lines.
testing::AssertionResult menu_lines_shown(const screen_view& session);

// The label of this item (1..6) light cyan, all others dark grey.
testing::AssertionResult menu_marks(const screen_view& session, int item);

// The closing screen, complete: rules, credits, the upload notice.
testing::AssertionResult closing_screen_shown(const screen_view& session);
