// The line's renderer with the door's policy, read back by a strict ANSI-BBS
// screen: one that takes CUP, CUF, CUB, SGR 0, 1, 30-37, 40-47, ED 2, EL and
// cursor hide and show (and, as a CTerm, ECH and REP) and nothing else, and
// behaves as the DOS-era terminals do (writing the last column wraps,
// writing the bottom-right cell scrolls). Any other byte or sequence fails
// the test.
#include "platform/door/bbs_render.h"
#include "platform/line/line_render.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "support/memory_console.h"

namespace {

// ANSI numbers red 1 and blue 4, the PC the other way round, so the table swaps the lowest and
// highest of the three bits: SGR 31 gives PC colour 4, SGR 44 gives 1, and 33 gives 6.
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour number -> PC colour

// A count or a 0-based position of the screen as a vector's size or index.
std::size_t as_size(int n) { return static_cast<std::size_t>(n); }

// Cursor, colours and cells carry over from one feed to the next, so a test can send a whole frame
// first and then only the changes. Cursor positions are 1-based as in CUP, while the vectors under
// them are 0-based.
class ansi_bbs_screen {
public:
    explicit ansi_bbs_screen(int width = 80, int height = 25, bool takes_cterm = false)
        : columns(width), rows(height), cells(as_size(height), std::vector<cell>(as_size(width))), cterm(takes_cterm) {}

    struct cell {
        std::uint8_t glyph = ' ';
        int foreground = 7;
        int background = 0;
    };

    // No part of a sequence is held over between calls, so each call must be given whole
    // sequences. Bytes from 0x80 up are glyphs of the code page, not controls, and reach put like
    // letters do.
    void feed(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const auto byte = static_cast<std::uint8_t>(bytes[at]);
            // ESC is itself below 0x20, so it has to be taken out before the control byte check.
            if (byte == 0x1B) {
                at = sequence(bytes, at);
                continue;
            }
            // Carriage return and line feed fail here too: the renderer may move the cursor only
            // by sequences. The byte is skipped and reading goes on, so one run reports every such
            // byte.
            if (byte < 0x20 || byte == 0x7F) {
                ADD_FAILURE() << "control byte " << int(byte) << " at " << at;
                ++at;
                continue;
            }
            put(byte);
            ++at;
        }
    }

    // Takes 1-based positions, as the terminal counts them, and does not check the range.
    const cell& at(int column, int row) const { return cells[as_size(row - 1)][as_size(column - 1)]; }

    int columns, rows;
    std::vector<std::vector<cell>> cells;
    int cursor_column = 1, cursor_row = 1;
    bool cursor_visible = true;
    bool bold = false;
    int colour = 7, background = 0;
    int scrolls = 0;
    bool cterm;                   // takes ECH and REP
    std::uint8_t last_glyph = 0;  // what REP repeats, right after it was written

private:
    // The wrap comes at once, not with the next glyph: after a write in column 80 of row 3 the
    // cursor stands at column 1 of row 4. Past the last row the scroll is only counted and the
    // cells stay where they are, so tests have to look at scrolls to notice it.
    void put(std::uint8_t glyph) {
        last_glyph = glyph;
        // Bold is the bright bit of the PC colour: 1;33 gives 6 + 8 = 14, the low half of
        // attribute 0x0E.
        cells[as_size(cursor_row - 1)][as_size(cursor_column - 1)] = {glyph, colour + (bold ? 8 : 0), background};
        if (++cursor_column > columns) {
            cursor_column = 1;
            if (++cursor_row > rows) {
                cursor_row = rows;
                ++scrolls;
            }
        }
    }

    // Returns the index of the first byte after the sequence. For a form it does not know it steps
    // over the ESC alone, so the rest of that sequence is then read as plain glyphs.
    std::size_t sequence(const std::string& bytes, std::size_t at) {
        // EL is taken only without a number and ED only as 2J. The match is anchored at the ESC
        // and sees at most 24 bytes.
        static const std::regex form(R"(^\x1b\[(\?25[hl]|2J|K|[0-9;]*[HCDm]|[0-9]*[Xb]))");
        std::smatch found;
        const std::string rest = bytes.substr(at, 24);
        if (!std::regex_search(rest, found, form)) {
            ADD_FAILURE() << "sequence not in ANSI-BBS: " << testing::PrintToString(rest.substr(0, 12));
            return at + 1;
        }
        const std::string body = found[1];
        const char final_byte = body.back();
        std::vector<int> numbers;
        std::string digits;
        // An empty parameter counts as 0, so ";5H" gives 0 and 5, and a bare "m" gives a single 0.
        // The push after the loop means numbers always has a first element, which the branches
        // below rely on.
        for (const char c : body.substr(0, body.size() - 1)) {
            if (c == ';') {
                numbers.push_back(digits.empty() ? 0 : std::stoi(digits));
                digits.clear();
            } else if (c != '?') {
                digits += c;
            }
        }
        numbers.push_back(digits.empty() ? 0 : std::stoi(digits));
        // The glyph is taken out before it is cleared, so REP works only directly after a glyph; a
        // colour change or cursor move in between makes it fail. put sets it again, so one REP may
        // follow another.
        const std::uint8_t repeated = last_glyph;
        last_glyph = 0;
        if ((final_byte == 'X' || final_byte == 'b') && !cterm) ADD_FAILURE() << "ECH or REP is no ANSI-BBS";
        if (body == "?25h")
            cursor_visible = true;
        else if (body == "?25l")
            cursor_visible = false;
        else if (body == "2J")
            cells.assign(as_size(rows), std::vector<cell>(as_size(columns), cell{' ', 7, background}));
        else if (body == "K") {
            for (int column = cursor_column; column <= columns; ++column) {
                cells[as_size(cursor_row - 1)][as_size(column - 1)] = cell{' ', colour + (bold ? 8 : 0), background};
            }
        } else if (final_byte == 'X') {
            // Stops at the end of the row: from column 78 a count of 10 reaches min(80, 87) = 80.
            // A missing or zero count erases one cell, and the cursor does not move.
            const int last = std::min(columns, cursor_column + std::max(1, numbers[0]) - 1);
            for (int column = cursor_column; column <= last; ++column) {
                cells[as_size(cursor_row - 1)][as_size(column - 1)] = cell{' ', colour + (bold ? 8 : 0), background};
            }
        } else if (final_byte == 'b') {
            if (repeated == 0) ADD_FAILURE() << "REP after no glyph";
            // Goes through put, so repeated glyphs wrap and scroll just as written ones do.
            for (int count = std::max(1, numbers[0]); count > 0 && repeated != 0; --count) put(repeated);
        } else if (final_byte == 'H') {
            // Row comes first, then column. A missing or zero value means 1, and values beyond the
            // screen stop at its edge.
            cursor_row = std::clamp(numbers[0] == 0 ? 1 : numbers[0], 1, rows);
            cursor_column = std::clamp(numbers.size() > 1 && numbers[1] != 0 ? numbers[1] : 1, 1, columns);
        } else if (final_byte == 'C') {
            cursor_column = std::min(columns, cursor_column + std::max(1, numbers[0]));
        } else if (final_byte == 'D') {
            cursor_column = std::max(1, cursor_column - std::max(1, numbers[0]));
        } else if (final_byte == 'm') {
            // Parameters work from left to right, so 0;31;44 resets first and then colours. 0 is
            // the only way to end bold here, and it takes both colours with it.
            for (const int n : numbers) {
                if (n == 0) {
                    bold = false;
                    colour = 7;
                    background = 0;
                } else if (n == 1) {
                    bold = true;
                } else if (n >= 30 && n <= 37) {
                    colour = pc_of_ansi[n - 30];
                } else if (n >= 40 && n <= 47) {
                    background = pc_of_ansi[n - 40];
                } else {
                    ADD_FAILURE() << "SGR " << n << " is not ANSI-BBS";
                }
            }
        }
        return at + static_cast<std::size_t>(found.length(0));
    }
};

// The screen shows the frame's console rows `view` from its top row: each
// glyph (its stand-in), and each colour the glyph shows. The bottom-right
// cell of the terminal is left out: it is never written.
void expect_shows(const ansi_bbs_screen& screen, const screen_frame& frame, console_view view = whole_console) {
    for (int row = view.first_row; row < view.first_row + view.row_count; ++row) {
        // With a view that starts at console row 2, row 2 is compared with terminal row 1.
        const int terminal_row = row - view.first_row + 1;
        for (int column = 1; column <= screen_columns; ++column) {
            if (terminal_row == screen.rows && column == screen.columns) continue;
            const screen_cell cell = frame.cells[row - 1][column - 1];
            const auto& shown = screen.at(column, terminal_row);
            const std::uint8_t glyph = bbs_glyph(cell.code);
            // 0xFF is a blank too: where it stands on black, a cleared cell shows it.
            const auto looks = [](std::uint8_t code) { return code == 0xFF ? std::uint8_t{' '} : code; };
            ASSERT_EQ(looks(shown.glyph), looks(glyph)) << "column " << column << ", row " << row;
            // A blank shows no foreground, so the renderer is free to leave the colour as it was
            // and save the bytes.
            if (glyph != ' ' && glyph != 0xFF) {
                ASSERT_EQ(shown.foreground, cell.attribute & 0x0F) << "column " << column << ", row " << row;
            }
            // A full block covers its whole cell, so its background cannot be seen and may differ.
            if (glyph != 0xDB) {
                ASSERT_EQ(shown.background, (cell.attribute >> 4) & 0x07) << "column " << column << ", row " << row;
            }
        }
    }
}

// Attributes stop at 0x7F, so bit 7 is never set; expect_shows masks that bit out of the
// background as well.
screen_frame random_frame(std::mt19937& random) {
    screen_frame frame = blank_frame();
    std::uniform_int_distribution<int> code(0, 255), attribute(0, 0x7F);
    for (auto& row : frame.cells) {
        for (screen_cell& cell : row)
            cell = {static_cast<std::uint8_t>(code(random)), static_cast<std::uint8_t>(attribute(random))};
    }
    return frame;
}

// The fixed seed makes a failure repeatable. The screen is not a CTerm, so ECH or REP in the
// output fails the test.
TEST(bbs_render, a_whole_frame_of_every_glyph_and_colour_shows_as_it_is) {
    std::mt19937 random(20);
    const screen_frame frame = random_frame(random);
    line_picture picture;
    std::string out;
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    ansi_bbs_screen screen;
    screen.feed(out);
    expect_shows(screen, frame);
    EXPECT_EQ(screen.scrolls, 0) << "the bottom-right cell was written";
}

// The picture is what the renderer believes the terminal shows and the screen is what it does
// show. Both live through all the steps, so a wrong belief in one step turns up as a wrong cell in
// that step or a later one.
TEST(bbs_render, changes_frame_by_frame_show_as_they_are_and_send_only_what_changed) {
    std::mt19937 random(7);
    screen_frame frame = random_frame(random);
    line_picture picture;
    ansi_bbs_screen screen;
    std::string out;
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    screen.feed(out);
    std::uniform_int_distribution<int> column(1, 80), row(1, 25), code(0, 255), attribute(0, 0x7F), count(1, 40);
    for (int step = 0; step < 200; ++step) {
        const int changes = count(random);
        for (int i = 0; i < changes; ++i) {
            // The same cell may be drawn twice, or get the value it had, so changes is an upper
            // limit on the cells that differ.
            frame.cells[row(random) - 1][column(random) - 1] = {static_cast<std::uint8_t>(code(random)),
                                                                static_cast<std::uint8_t>(attribute(random))};
        }
        frame.cursor_visible = step % 3 != 0;
        frame.cursor_column = column(random);
        frame.cursor_row = row(random);
        out.clear();
        line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
        screen.feed(out);
        expect_shows(screen, frame);
        // Allows 24 bytes for each changed cell and 24 for the cursor: one change must stay under
        // 48 bytes, forty under 984, far less than the 2000 cells of a full redraw.
        ASSERT_LT(out.size(), static_cast<std::size_t>(changes) * 24 + 24) << "step " << step;
        ASSERT_EQ(screen.cursor_visible, frame.cursor_visible) << "step " << step;
        // A hidden cursor may stand anywhere, and the bottom-right corner is left out of the
        // position check.
        if (frame.cursor_visible && !(frame.cursor_column == 80 && frame.cursor_row == 25)) {
            ASSERT_EQ(screen.cursor_column, frame.cursor_column) << "step " << step;
            ASSERT_EQ(screen.cursor_row, frame.cursor_row) << "step " << step;
        }
    }
    EXPECT_EQ(screen.scrolls, 0);
    out.clear();
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    EXPECT_EQ(out, "") << "nothing changed";
}

TEST(bbs_render, sends_code_page_437_bytes_never_utf8) {
    screen_frame frame = blank_frame();
    const std::uint8_t codes[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4, 0xFA, 0x82};
    // One attribute for all nine cells means no colour sequence comes between them, so the bytes
    // can be looked for as one run.
    for (std::size_t i = 0; i < sizeof codes; ++i) frame.cells[0][i] = {codes[i], 0x0C};
    line_picture picture;
    std::string out;
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    EXPECT_NE(out.find("\xB0\xB1\xB2\xDB\xDC\xDF\xC4\xFA\x82"), std::string::npos);
    EXPECT_EQ(out.find("\xE2\x96"), std::string::npos) << "no UTF-8 block elements";
}

TEST(bbs_render, bright_then_dark_foreground_resets_bold) {
    screen_frame frame = blank_frame();
    frame.cells[0][0] = {'A', 0x0E};  // yellow
    frame.cells[0][1] = {'B', 0x14};  // red on blue
    line_picture picture;
    std::string out;
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    // 0x0E is bright 6, sent as 1;33. 0x14 is dark red 4 on blue 1, sent as 31 and 44. Without the
    // 0 in front, bold would stay on and B would show as bright red, colour 12.
    EXPECT_NE(out.find("\x1b[1;33mA\x1b[0;31;44mB"), std::string::npos) << testing::PrintToString(out);
}

// A raw 0x1B would start a sequence and the other low codes would act as controls, so each must
// map to 0x20 or above. The remaining codes have to pass unchanged.
TEST(bbs_render, glyphs_that_are_line_controls_get_stand_ins) {
    for (int code = 0; code < 0x20; ++code) EXPECT_GE(bbs_glyph(static_cast<std::uint8_t>(code)), 0x20) << code;
    EXPECT_GE(bbs_glyph(0x7F), 0x20);
    EXPECT_NE(bbs_glyph(0x7F), 0x7F);
    EXPECT_EQ(bbs_glyph(0x00), ' ');
    EXPECT_EQ(bbs_glyph(0x07), 0xF9);  // the bullet
    for (int code = 0x20; code < 0x100; ++code) {
        if (code != 0x7F) {
            EXPECT_EQ(bbs_glyph(static_cast<std::uint8_t>(code)), code);
        }
    }
}

TEST(bbs_render, never_writes_the_bottom_right_cell_of_an_80_x_24_screen) {
    screen_frame frame = blank_frame(0x1E);  // yellow on blue everywhere
    for (auto& row : frame.cells) {
        // A shaded glyph in every cell leaves no blanks that a clear could have drawn, so each
        // cell but the corner must really be sent.
        for (screen_cell& cell : row) cell.code = 0xB1;
    }
    const console_view view = choose_view(frame, 24);
    line_picture picture;
    std::string out;
    line_render_frame(picture, frame, ansi_bbs_policy, view, 80, 24, out);
    ansi_bbs_screen screen(80, 24);
    screen.feed(out);
    expect_shows(screen, frame, view);
    EXPECT_EQ(screen.scrolls, 0);
    // On a wider screen the 80th column is no corner.
    line_picture wide;
    out.clear();
    // The corner is now column 100, so the cell at column 80 of row 25 has to be written. A fresh
    // picture is used because the first one describes the other terminal.
    line_render_frame(wide, frame, ansi_bbs_policy, whole_console, 100, 25, out);
    ansi_bbs_screen wide_screen(100, 25);
    wide_screen.feed(out);
    EXPECT_EQ(wide_screen.at(80, 25).glyph, 0xB1);
}

TEST(bbs_render, a_notice_goes_with_the_next_frame) {
    screen_frame frame = blank_frame();
    // Row 25, column 4. The same frame is drawn again after the notice, so the notice is removed
    // only if the picture remembers that those cells were overwritten.
    frame.cells[24][3] = {'x', 0x07};
    line_picture picture;
    ansi_bbs_screen screen;
    std::string out;
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    screen.feed(out);
    out.clear();
    line_render_notice(picture, ansi_bbs_policy, 25, "Still there?", pc_colour::yellow, out);
    screen.feed(out);
    std::string shown;
    for (int column = 1; column <= 80; ++column) shown += static_cast<char>(screen.at(column, 25).glyph);
    EXPECT_NE(shown.find("Still there?"), std::string::npos);
    out.clear();
    line_render_frame(picture, frame, ansi_bbs_policy, whole_console, 80, 25, out);
    screen.feed(out);
    expect_shows(screen, frame);
}

// Even one row of 20 columns must show the word without the cursor running past the last cell.
TEST(bbs_render, the_size_notice_is_ansi_bbs_and_never_scrolls) {
    for (const auto& [columns, rows] : {std::pair{70, 20}, std::pair{40, 3}, std::pair{20, 1}}) {
        line_picture picture;
        std::string out;
        line_render_size_notice(picture, ansi_bbs_policy, columns, rows, out);
        ansi_bbs_screen screen(columns, rows);
        screen.feed(out);
        EXPECT_EQ(screen.scrolls, 0) << columns << " x " << rows;
        std::string shown;
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= columns; ++column) shown += static_cast<char>(screen.at(column, row).glyph);
        }
        EXPECT_NE(shown.find("needs"), std::string::npos) << shown;
        EXPECT_FALSE(picture.cells_known) << "the next frame draws everything";
    }
}

TEST(bbs_render, the_restore_shows_the_cursor_and_ends_doorway_only_where_it_was_set) {
    const std::string with = bbs_render_restore(25, true);
    // Looked for as text, since the strict screen above does not accept a sequence with "=" in it.
    EXPECT_NE(with.find("\x1b[=255l"), std::string::npos);
    EXPECT_NE(with.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(with.find("\x1b[0m"), std::string::npos);
    EXPECT_EQ(bbs_render_restore(25, false).find("\x1b[="), std::string::npos);
}

}  // namespace
