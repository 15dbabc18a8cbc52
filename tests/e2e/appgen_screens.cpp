/*
 * Compares a terminal's screen with tables of the expected text and colours, and builds the
 * options that start the program under test. The checks are layered: cells_coloured and
 * cells_blank judge a stretch of one row, glow_shown puts a text together from such stretches, and
 * the screen checks combine these with the tables. A check stops at its first mismatch and returns
 * a message about it; the screen checks add a dump of the screen through with_screen. Columns and
 * rows count from 1, and both ends of a stretch belong to it.
 */
#include "appgen_screens.h"

#include <array>
#include <cstdint>
#include <vector>

#include "cp437_glyphs.h"

namespace {
constexpr int black = 0;
constexpr int dark_grey = 8;
constexpr int light_cyan = 11;

// The caption row of the title picture, in code page 437.
const std::string caption =
    "  \xC4  \xC4 \xC4\xC4 A P P L I C A T I O N "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    " G E N E R A T O R \xC4\xC4 \xC4  \xC4      ";

// A stretch of the caption row, both ends included: {8, 9, 15} is the two cells 8 and 9. The
// columns must match the caption string above, so a change to one needs a change to the other.
struct colour_span {
    int first_column;
    int last_column;
    int colour;
};

// The colour bands of the caption's glyphs (the blanks between them carry
// no colour of their own).
constexpr colour_span caption_bands[] = {
    {3, 3, 4},     // line, red
    {6, 6, 12},    // line, light red
    {8, 9, 15},    // two lines, white
    {11, 17, 15},  // A P P L, white
    {19, 25, 12},  // I C A T, light red
    {27, 31, 4},   // I O N, red
    {33, 37, 15},  // five lines, white
    {38, 43, 12},  // six lines, light red
    {44, 48, 4},   // five lines, red
    {50, 54, 4},   // G E N, red
    {56, 60, 12},  // E R A, light red
    {62, 66, 15},  // T O R, white
    {68, 69, 15},  // two lines, white
    {71, 71, 12},  // line, light red
    {74, 74, 4},   // line, red
};

// The text is in code page 437 and padded with blanks to menu_line_length, since the whole stretch
// is compared, blanks included.
struct menu_line {
    int row;
    const char* text;  // the whole line, 19 characters
};

// The heading and the six role lines, all at column 29.
const menu_line menu_lines[] = {
    {12, "\xC4\xC4 Select Choice \xC4\xC4"},  // heading
    {13, "   Ansi  Artist    "},              // role 1
    {14, "    VGA Artist     "},              // role 2
    {15, "Coder / Demo Maker "},              // role 3
    {16, "     Courier       "},              // role 4
    {17, "     Musician      "},              // role 5
    {18, "Distribution  Site "},              // role 6
};
constexpr int menu_text_column = 29;
constexpr int menu_line_length = 19;

// The column is menu_text_column plus the leading blanks of the role's line: "VGA Artist" has
// four, so 29 + 4 = 33.
struct menu_label {
    int column;
    int row;
    int length;
};

// Where each role's label stands, role 1 first.
constexpr menu_label menu_labels[] = {
    {32, 13, 12},  // "Ansi  Artist"
    {33, 14, 10},  // "VGA Artist"
    {29, 15, 18},  // "Coder / Demo Maker"
    {34, 16, 7},   // "Courier"
    {34, 17, 8},   // "Musician"
    {29, 18, 18},  // "Distribution  Site"
};

// One cell short of the row's 80, so closing_screen_shown expects column 80 of a rule's row to be
// blank.
const std::string horizontal_rule(79, '\xC4');

// The ten glow texts of the closing screen; the upload board's own text is
// the program's choice, so only its place and colours are given.
const std::vector<glow_layout>& closing_glows() {
    // Built once, on the first call. It reads horizontal_rule, which is initialised at run time,
    // so it must not be reached from another file's static initialiser.
    static const std::vector<glow_layout> glows = {
        {1, 1, utf8_from_cp437(horizontal_rule), 79, 4, 8, 3, 11},
        {2, 26, "Quarn Application Generator", 27, 2, 8, 3, 11},
        {3, 31, "Coded By: Zed Orr", 17, 1, 8, 3, 11},
        {4, 31, "Ansis By: Quillip", 17, 1, 8, 3, 11},
        {5, 27, "Special thanks go to Brix", 25, 2, 8, 3, 11},
        {6, 1, utf8_from_cp437(horizontal_rule), 79, 4, 8, 3, 11},
        {8, 1, "Upload Your Application To:", 27, 1, 8, 7, 15},
        {8, 29, "", 29, 1, 8, 3, 11},
        {9, 1, "If you applied to be an Artist or Coder also include some of your work.", 71, 4, 8, 7, 15},
        {10, 1, "You will be notified as soon as your application has been reviewed.", 67, 2, 8, 7, 15},
    };
    return glows;
}

// A success passes through untouched; the dump is made only for a failure.
testing::AssertionResult with_screen(testing::AssertionResult result, const screen_view& session) {
    if (result) return result;
    return result << "\nthe screen:\n" << session.screen_dump();
}
}  // namespace

// Turns a setup into the options a session starts with. The speed counts only with the fast clock;
// with the real one it is ignored.
session_options appgen_options(const scratch_directory& directory, const appgen_setup& setup) {
    session_options options;
    options.environment = terminal_environment(directory.path());
    if (setup.clock == program_clock::fast) {
        options.program = QUARN_APPGEN_CRASH_PATH;  // the test program
        options.environment["QUARN_TEST_SPEED"] = std::to_string(setup.speed);
    } else {
        options.program = QUARN_APPGEN_PATH;
    }
    // Nothing is set for ansi16, so that mode relies on terminal_environment leaving COLORTERM
    // out.
    if (setup.colours == colour_mode::truecolor) options.environment["COLORTERM"] = "truecolor";
    options.working_directory = directory.path();
    options.columns = setup.columns;
    options.rows = setup.rows;
    return options;
}

testing::AssertionResult cells_coloured(const screen_view& session, int row, int first_column, int last_column,
                                        int foreground) {
    // A blank shows no foreground, so only its background is compared. A range whose first column
    // lies after its last has no cells and passes, which glow_shown can rely on for an empty
    // layer.
    for (int column = first_column; column <= last_column; ++column) {
        const bool blank = session.glyph(column, row) == U' ';
        if (session.background(column, row) != black || (!blank && session.foreground(column, row) != foreground)) {
            return testing::AssertionFailure()
                   << "expected colour " << foreground << " on black, found " << session.describe_cell(column, row);
        }
    }
    return testing::AssertionSuccess();
}

// The parts are the glyph's code point in decimal, the foreground and the background, with "-" for
// a colour that cannot be seen. An A in colour 7 on black gives "65/7/0", a blank on colour 1
// gives "32/-/1", and a full block in colour 15 gives "9608/15/-".
std::string cell_look(const screen_view& session, int column, int row) {
    const char32_t glyph = session.glyph(column, row);
    const bool blank = glyph == U' ';
    const bool full_block = glyph == U'\u2588';
    return std::to_string(static_cast<std::uint32_t>(glyph)) + "/" +
           (blank ? std::string("-") : std::to_string(session.foreground(column, row))) + "/" +
           (full_block ? std::string("-") : std::to_string(session.background(column, row)));
}

testing::AssertionResult cells_blank(const screen_view& session, int row, int first_column, int last_column) {
    for (int column = first_column; column <= last_column; ++column) {
        if (session.glyph(column, row) != U' ' || session.background(column, row) != black) {
            return testing::AssertionFailure()
                   << "expected a blank on black, found " << session.describe_cell(column, row);
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult glow_shown(const screen_view& session, const glow_layout& glow) {
    // The last column of the text, itself included: column 34 with length 11 ends at 44.
    const int last = glow.column + glow.length - 1;
    if (!glow.text.empty()) {
        // The length counts cells, not bytes: a rule is 79 cells but 237 bytes of UTF-8, so
        // glow.text.size() would not do here.
        const std::string shown = session.text(glow.column, glow.row, glow.length);
        if (shown != glow.text) {
            return testing::AssertionFailure() << "row " << glow.row << " from column " << glow.column << " shows \""
                                               << shown << "\" instead of \"" << glow.text << "\"";
        }
    } else if (session.glyph(glow.column, glow.row) == U' ' || session.glyph(last, glow.row) == U' ') {
        // With no text given, only the two end cells must hold a glyph. This ties the text to its
        // place and length, while the layers below still check its colours.
        return testing::AssertionFailure()
               << "row " << glow.row << " has no text from column " << glow.column << " to " << last;
    }
    // The layers run from left to right. "Press A Key" at column 34 with length 11 and trim 1
    // gives dark 34, middle 35, bright 36 to 42, middle 43 and dark 44. The length must be at
    // least four times the trim, or the layers would overlap and ask two colours of one cell.
    const int layers[][3] = {
        {glow.column, glow.column + glow.trim - 1, glow.dark},
        {glow.column + glow.trim, glow.column + 2 * glow.trim - 1, glow.middle},
        {glow.column + 2 * glow.trim, last - 2 * glow.trim, glow.bright},
        {last - 2 * glow.trim + 1, last - glow.trim, glow.middle},
        {last - glow.trim + 1, last, glow.dark},
    };
    for (const auto& [first, final_column, colour] : layers) {
        testing::AssertionResult coloured = cells_coloured(session, glow.row, first, final_column, colour);
        if (!coloured) return coloured << " (in the glow text at column " << glow.column << ")";
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult title_screen_shown(const screen_view& session) {
    // Rows 20 and 23 have their own checks below; rows 4 to 19 are not looked at here.
    for (int row : {1, 2, 3, 21, 22, 24, 25}) {
        if (auto blank = cells_blank(session, row, 1, 80); !blank) return with_screen(blank, session);
    }
    if (session.text(1, 20, 80) != utf8_from_cp437(caption)) {
        return with_screen(testing::AssertionFailure() << "the caption row is wrong", session);
    }
    // The bands below skip the blanks between them, so the black background is checked here over
    // the full row. That those cells are blank follows from the text comparison above.
    for (int column = 1; column <= 80; ++column) {
        if (session.background(column, 20) != black) {
            return with_screen(
                testing::AssertionFailure() << "caption not on black: " << session.describe_cell(column, 20), session);
        }
    }
    for (const colour_span& band : caption_bands) {
        auto coloured = cells_coloured(session, 20, band.first_column, band.last_column, band.colour);
        if (!coloured) return with_screen(coloured, session);
    }
    // The glow covers columns 34 to 44, hence the blank stretches 1 to 33 and 45 to 80 that
    // follow.
    if (auto glow = glow_shown(session, {23, 34, "Press A Key", 11, 1, 8, 7, 15}); !glow) {
        return with_screen(glow, session);
    }
    if (auto left = cells_blank(session, 23, 1, 33); !left) return with_screen(left, session);
    if (auto right = cells_blank(session, 23, 45, 80); !right) return with_screen(right, session);
    if (session.cursor_visible()) {
        return with_screen(testing::AssertionFailure() << "the cursor is visible", session);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult menu_lines_shown(const screen_view& session) {
    for (const menu_line& line : menu_lines) {
        const std::string shown = session.text(menu_text_column, line.row, menu_line_length);
        if (shown != utf8_from_cp437(line.text)) {
            return with_screen(testing::AssertionFailure() << "row " << line.row << " shows \"" << shown << "\"",
                               session);
        }
        // The text comparison starts at column 29 and would not notice a stray glyph just left of
        // it.
        if (auto margin = cells_blank(session, line.row, 28, 28); !margin) {
            return with_screen(margin, session);
        }
    }
    // Only the heading's colour is fixed. The colours of the role lines depend on the marked role
    // and are left to menu_marks.
    auto heading = cells_coloured(session, 12, menu_text_column, menu_text_column + menu_line_length - 1, dark_grey);
    return with_screen(heading, session);
}

testing::AssertionResult menu_marks(const screen_view& session, int item) {
    // Checks the unmarked labels too, so a mark left behind on the previous role fails. An item
    // outside 1 to 6 expects all six labels dark grey.
    for (int role = 1; role <= 6; ++role) {
        const menu_label& label = menu_labels[role - 1];
        const int colour = role == item ? light_cyan : dark_grey;
        auto coloured = cells_coloured(session, label.row, label.column, label.column + label.length - 1, colour);
        if (!coloured) {
            return with_screen(coloured << " (the label of role " << role << ", with role " << item << " marked)",
                               session);
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult closing_screen_shown(const screen_view& session) {
    // Marks the cells that belong to a glow, so that the rest can be required to be blank. The
    // indexes are not checked: a layout in closing_glows must stay within 25 rows and 80 columns.
    bool covered[25][80] = {};
    for (const glow_layout& glow : closing_glows()) {
        if (auto shown = glow_shown(session, glow); !shown) return with_screen(shown, session);
        for (int column = glow.column; column < glow.column + glow.length; ++column) {
            covered[glow.row - 1][column - 1] = true;
        }
    }
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Gaps within a row count as well: on row 8 the glows cover columns 1 to 27 and 29 to
            // 57, so column 28 must be blank.
            if (covered[row - 1][column - 1]) continue;
            if (auto blank = cells_blank(session, row, column, column); !blank) {
                return with_screen(blank, session);
            }
        }
    }
    return testing::AssertionSuccess();
}
