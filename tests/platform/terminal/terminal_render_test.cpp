// The renderer's bytes are checked by feeding them to a terminal emulator
// library and looking at what its screen then shows, and by looking at the
// bytes themselves for what must never be sent.
#include "platform/line/line_policies.h"
#include "platform/terminal/terminal_render.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <regex>
#include <string>

#include "platform/pc_codes/cp437_glyphs.h"
#include "support/memory_console.h"
#include "support/vga_colours.h"

namespace {

// An 80 x 25 (or other size) terminal in memory.
class emulated_terminal {
public:
    // Builds a UTF-8 terminal, since the renderer sends its glyphs as UTF-8. The order of the
    // setup matters: the callbacks are in place before the reset, so the state that the reset
    // announces (cursor shown, default shape) reaches the fields below. libvterm takes rows before
    // columns.
    explicit emulated_terminal(int rows = screen_rows, int columns = screen_columns)
        : terminal_(vterm_new(rows, columns)), columns_(columns) {
        vterm_set_utf8(terminal_, 1);
        screen_ = vterm_obtain_screen(terminal_);
        callbacks_.settermprop = &emulated_terminal::set_property;
        callbacks_.sb_pushline = &emulated_terminal::push_line;
        // libvterm keeps both pointers, to the callback table and to this object, rather than
        // copies. This is why the table is a member and why the class can't be copied: a copy
        // would share the terminal and free it twice.
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        // Without an alternate buffer libvterm refuses the switch and doesn't report it, so
        // alternate_screen_used would stay false whatever the renderer sent.
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    ~emulated_terminal() { vterm_free(terminal_); }
    emulated_terminal(const emulated_terminal&) = delete;
    emulated_terminal& operator=(const emulated_terminal&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

    // The position is turned into libvterm's zero-based row and column, row first. Column 80, row
    // 25 becomes {24, 79}.
    VTermScreenCell cell(int column, int row) const {  // 1-based
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    // A cell that was erased and never written holds no character and reads as 0. It is returned
    // as a space, so that callers can compare erased and written blanks alike.
    char32_t character(int column, int row) const {
        const char32_t shown = cell(column, row).chars[0];
        return shown == 0 ? U' ' : shown;
    }
    std::u32string line(int row) const {
        std::u32string text;
        for (int column = 1; column <= columns_; ++column) text += character(column, row);
        return text;
    }
    // Zero-based, unlike cell() and character(): a cursor at console row 12, column 33 is reported
    // as row 11, column 32.
    VTermPos cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
        return position;
    }

    // The callbacks keep these four up to date while feed() runs, so a test can read them between
    // two feeds.
    bool cursor_visible = true;
    int cursor_shape = 0;
    // Set once and not cleared again, so even a switch that is undone within the same feed is
    // noticed.
    bool alternate_screen_used = false;
    // Counts lines pushed off the top. A frame drawn in place must leave it at 0; a stray wrap or
    // line feed on the bottom row raises it.
    int lines_scrolled_off = 0;

private:
    // Static because libvterm calls it through a plain C function pointer; the object comes back
    // as the user pointer given in the constructor. Returning 1 tells libvterm that the property
    // was accepted.
    static int set_property(VTermProp property, VTermValue* value, void* user) {
        auto* self = static_cast<emulated_terminal*>(user);
        if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
        if (property == VTERM_PROP_CURSORSHAPE) self->cursor_shape = value->number;
        if (property == VTERM_PROP_ALTSCREEN && value->boolean) self->alternate_screen_used = true;
        return 1;
    }
    static int push_line(int, const VTermScreenCell*, void* user) {
        ++static_cast<emulated_terminal*>(user)->lines_scrolled_off;
        return 1;
    }

    // Owned, and freed in the destructor. The screen below belongs to it and goes with it, so it
    // needs no release of its own.
    VTerm* terminal_;
    VTermScreen* screen_;
    // Value-initialized so that the callbacks not set in the constructor are null, which libvterm
    // takes as absent.
    VTermScreenCallbacks callbacks_{};
    int columns_;
};

// The ANSI palette index each PC colour must be sent as in 16-colour mode.
constexpr int expected_ansi_index[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The way the colour was sent is checked as well as its value: 16-colour mode must yield a palette
// index, truecolor an RGB value. PC colour 4 (red), for example, must arrive as index 1. A failed
// ASSERT leaves just this function, so the caller has to look for a fatal failure itself.
void expect_colour(const VTermColor& shown, int pc_colour, colour_mode mode, const std::string& where) {
    if (mode == colour_mode::ansi16) {
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shown)) << where;
        EXPECT_EQ(shown.indexed.idx, expected_ansi_index[pc_colour]) << where;
    } else {
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&shown)) << where;
        EXPECT_EQ(rgb_value(shown.rgb.red, shown.rgb.green, shown.rgb.blue), vga_rgb[pc_colour]) << where;
    }
}

// The terminal shows the frame's cells: glyphs, and the colours that the
// glyph makes visible.
void expect_shows(const emulated_terminal& terminal, const screen_frame& frame, colour_mode mode) {
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell wanted = frame.cells[row - 1][column - 1];
            const std::string where = "column " + std::to_string(column) + ", row " + std::to_string(row);
            // Code 0 is drawn as a space, so it is not looked up in the glyph table.
            const char32_t glyph = wanted.code == 0 ? U' ' : cp437_to_unicode(wanted.code);
            ASSERT_EQ(terminal.character(column, row), glyph) << where;
            const VTermScreenCell shown = terminal.cell(column, row);
            // These three codes show no ink, so their foreground may differ from the frame's: the
            // renderer is free not to send it.
            const bool blank = wanted.code == 0 || wanted.code == 0x20 || wanted.code == 0xFF;
            if (!blank) expect_colour(shown.fg, wanted.attribute & 0x0F, mode, where + " foreground");
            // A full block (0xDB) covers its background, which is therefore not compared. The mask
            // drops the blink bit: attribute 0xCF gives 0xC & 7 = 4, a red background.
            if (wanted.code != 0xDB) expect_colour(shown.bg, (wanted.attribute >> 4) & 7, mode, where + " background");
            // Stops at the first wrong cell. One misplaced cursor move could otherwise report up
            // to 2000 cells.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Covers all 256 codes, control codes such as 0x0A and 0x1B among them, which must reach the
// terminal as glyphs. The callers pass generators with fixed seeds, so a failing frame comes back
// on the next run.
screen_frame random_frame(std::mt19937& random) {
    screen_frame frame = blank_frame();
    for (auto& row : frame.cells) {
        for (auto& cell : row) {
            cell.code = static_cast<std::uint8_t>(random() % 256);
            cell.attribute = static_cast<std::uint8_t>(random() % 256);  // blink bit included: not shown
        }
    }
    return frame;
}

bool contains(const std::string& bytes, const std::string& part) { return bytes.find(part) != std::string::npos; }

// A full drawing: autowrap off, the colours reset (the background perhaps
// set with them), the screen erased.
bool starts_full_drawing(const std::string& bytes) {
    // The raw string leaves \x1b to the regex engine, which reads it as ESC. Both ESC[0m and a
    // reset with colours, such as ESC[0;37;44m, are accepted between the autowrap and the erase
    // sequences.
    static const std::regex start(R"(^\x1b\[\?7l\x1b\[0(;[0-9;]+)?m\x1b\[2J)");
    return std::regex_search(bytes, start);
}

// For bytes that draw a frame or a notice. The output of render_restore doesn't belong here,
// because it turns autowrap on again. The alternate screen patterns stop before the final letter,
// so that switching on and switching off are both caught.
void expect_nothing_forbidden(const std::string& bytes) {
    EXPECT_FALSE(contains(bytes, "\x1b[?1049")) << "alternate screen";
    EXPECT_FALSE(contains(bytes, "\x1b[?47")) << "alternate screen";
    EXPECT_FALSE(contains(bytes, "\x1b[?1047")) << "alternate screen";
    EXPECT_FALSE(contains(bytes, "\x1b(0")) << "line-drawing character set";
    EXPECT_FALSE(contains(bytes, "\x1b[?7h")) << "autowrap on while drawing";
    for (const char c : bytes) {
        // Where char is signed, the bytes of a UTF-8 glyph are negative and would pass for control
        // bytes: 0xE2 would be -30, which is below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        // ESC starts every sequence and CR is a cursor move; no other control byte is sent.
        if (byte < 0x20 && byte != 0x1B && byte != '\r') ADD_FAILURE() << "control byte " << int(byte);
        if (byte == 0x7F) ADD_FAILURE() << "DEL byte";
    }
}

// Each TEST_P on this fixture runs once in 16-colour mode and once in truecolor, through the
// instantiation further down.
class frame_rendering : public ::testing::TestWithParam<colour_mode> {
protected:
    line_policy options() const { return xterm_policy(GetParam()); }
};

TEST_P(frame_rendering, first_frame_draws_every_cell) {
    std::mt19937 random(1);
    const screen_frame frame = random_frame(random);
    // The picture is the renderer's memory of what the terminal shows and is handed to each call
    // for the same terminal. A new one knows nothing, so the first call has to draw the whole
    // screen.
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, options(), bytes);
    // rfind with position 0 can match at the very start alone, which makes this a "starts with"
    // test.
    ASSERT_EQ(bytes.rfind("\x1b[?7l", 0), 0u) << "autowrap goes off before anything is drawn";
    expect_nothing_forbidden(bytes);
    emulated_terminal terminal;
    terminal.feed(bytes);
    expect_shows(terminal, frame, GetParam());
    EXPECT_FALSE(terminal.alternate_screen_used);
    EXPECT_EQ(terminal.lines_scrolled_off, 0);
}

// One picture and one terminal live through all 200 steps, so an error in what the renderer
// believes is on the screen, or in the colour or cursor position it assumes, stays and shows up in
// a later comparison.
TEST_P(frame_rendering, changes_keep_the_terminal_in_step) {
    std::mt19937 random(2);
    screen_frame frame = random_frame(random);
    line_picture picture;
    emulated_terminal terminal;
    for (int step = 0; step < 200; ++step) {
        // The renderer appends to the string it is given, so each step needs an empty one;
        // otherwise the earlier updates would be fed again.
        std::string bytes;
        render_terminal_frame(picture, frame, options(), bytes);
        expect_nothing_forbidden(bytes);
        terminal.feed(bytes);
        expect_shows(terminal, frame, GetParam());
        if (HasFailure()) return;
        // From 0 to 39 changes, so a step may change nothing, and the same cell may be hit twice.
        const int changes = static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            screen_cell& cell = frame.cells[random() % screen_rows][random() % screen_columns];
            cell = {static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 128)};
        }
    }
    EXPECT_EQ(terminal.lines_scrolled_off, 0);
}

TEST_P(frame_rendering, unchanged_frame_sends_nothing) {
    std::mt19937 random(3);
    screen_frame frame = random_frame(random);
    // With the cursor shown, the test also covers that an unchanged cursor is neither moved nor
    // shown again.
    frame.cursor_visible = true;
    frame.cursor_column = 10;
    frame.cursor_row = 5;
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, options(), bytes);
    std::string again;
    render_terminal_frame(picture, frame, options(), again);
    EXPECT_EQ(again, "");
}

// With autowrap on, a glyph in column 80 of row 25 leaves a wrap pending, and the next glyph would
// scroll the screen. The corner is written twice, by the full drawing and by an update that
// reaches it straight from its neighbour. The T in the top row would be lost by a scroll.
TEST_P(frame_rendering, last_cell_of_the_screen_does_not_scroll) {
    screen_frame frame = blank_frame();
    frame.cells[0][0] = {'T', 0x0F};
    frame.cells[24][79] = {0xDB, 0x0E};
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, options(), bytes);
    frame.cells[24][78] = {0xDB, 0x0C};
    frame.cells[24][79] = {'!', 0x0C};
    // Appended to the first drawing, so the terminal below receives both in order.
    render_terminal_frame(picture, frame, options(), bytes);
    emulated_terminal terminal;
    terminal.feed(bytes);
    EXPECT_EQ(terminal.lines_scrolled_off, 0);
    expect_shows(terminal, frame, GetParam());
}

TEST_P(frame_rendering, two_cell_step_is_small_and_sends_only_those_cells) {
    // A reveal step: two cells on one row, in a colour not used before.
    screen_frame frame = blank_frame(0x00);
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, options(), bytes);
    // The pair in the middle is on the screen before the step. The step then adds one cell on
    // either side, so the renderer has to get across two unchanged cells.
    frame.cells[11][39] = {0xB0, 0x0F};
    frame.cells[11][40] = {0xB0, 0x0F};
    render_terminal_frame(picture, frame, options(), bytes);
    frame.cells[11][38] = {0xB1, 0x0B};
    frame.cells[11][41] = {0xB1, 0x0B};
    std::string step;
    render_terminal_frame(picture, frame, options(), step);
    // The limit leaves room for one colour change. In truecolor ESC[38;2;85;255;255m takes 18
    // bytes and the glyph 3, so sending the colour for both cells would need 42 bytes before any
    // cursor move.
    EXPECT_LT(step.size(), 40u) << testing::PrintToString(step);
    EXPECT_EQ(step.find(cp437_utf8(0x20)), std::string::npos) << "an unchanged blank was redrawn";
    std::size_t glyphs = 0;
    for (std::size_t at = step.find(cp437_utf8(0xB1)); at != std::string::npos;
         at = step.find(cp437_utf8(0xB1), at + 1)) {
        ++glyphs;
    }
    EXPECT_EQ(glyphs, 2u);
    emulated_terminal terminal;
    terminal.feed(bytes + step);
    expect_shows(terminal, frame, GetParam());
}

// Three stages on one picture: the cursor is placed, stays in place after a cell elsewhere is
// drawn, and is hidden.
TEST_P(frame_rendering, cursor_shown_as_underline_where_the_frame_puts_it) {
    screen_frame frame = blank_frame();
    frame.cursor_visible = true;
    frame.cursor_column = 33;
    frame.cursor_row = 12;
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, options(), bytes);
    emulated_terminal terminal;
    terminal.feed(bytes);
    EXPECT_TRUE(terminal.cursor_visible);
    EXPECT_EQ(terminal.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_EQ(terminal.cursor().row, 11);
    EXPECT_EQ(terminal.cursor().col, 32);

    frame.cells[0][0] = {'x', 0x07};  // drawing elsewhere must bring the cursor back
    // The string still holds the first drawing, so the terminal gets that again and then the
    // update. What counts is where the cursor ends up.
    render_terminal_frame(picture, frame, options(), bytes);
    terminal.feed(bytes);
    EXPECT_TRUE(terminal.cursor_visible);
    EXPECT_EQ(terminal.cursor().row, 11);
    EXPECT_EQ(terminal.cursor().col, 32);

    frame.cursor_visible = false;
    std::string hide;
    render_terminal_frame(picture, frame, options(), hide);
    // Hiding the cursor costs this one sequence: no move, no colour and no cell goes with it.
    EXPECT_EQ(hide, "\x1b[?25l");
    terminal.feed(hide);
    EXPECT_FALSE(terminal.cursor_visible);
}

// A field being typed into: the cursor stays shown when the update is one
// that reaches the terminal in one read, and is hidden first when it is not
// (or when the frame hides it).
struct cursor_case {
    const char* what;
    int changed_cells;       // cells changed in row 3 onwards, each a glyph in a colour of its own
    bool cursor_visible;     // in the new frame
    bool hidden_on_the_way;  // a hide is sent before the first cell
};

// The counts lie far to either side of the point where the renderer starts to hide the cursor, so
// the cases don't pin down an exact limit.
const cursor_case cursor_cases[] = {
    {"one_letter", 1, true, false},        {"a_word_and_its_colours", 12, true, false},
    {"a_whole_screen", 1500, true, true},  {"cursor_hidden_by_the_frame", 1, false, true},
    {"cursor_only_moves", 0, true, false},
};

TEST_P(frame_rendering, cursor_stays_shown_across_an_update_sent_in_one_read) {
    for (const cursor_case& entry : cursor_cases) {
        SCOPED_TRACE(entry.what);
        screen_frame frame = blank_frame();
        frame.cursor_visible = true;
        frame.cursor_column = 20;
        frame.cursor_row = 10;
        line_picture picture;
        emulated_terminal terminal;
        std::string bytes;
        render_terminal_frame(picture, frame, options(), bytes);
        terminal.feed(bytes);
        ASSERT_TRUE(terminal.cursor_visible);

        for (int i = 0; i < entry.changed_cells; ++i) {
            // Fills from row 3 on, left to right. The last of 1500 cells, i = 1499, lands in
            // cells[20][59], which is row 21 and so still on the screen. The attribute runs from 1
            // to 15 and differs between neighbours, so each cell needs its own colour sequence and
            // the update grows long.
            frame.cells[2 + i / screen_columns][i % screen_columns] = {static_cast<std::uint8_t>('a' + i % 26),
                                                                       static_cast<std::uint8_t>(1 + i % 15)};
        }
        frame.cursor_visible = entry.cursor_visible;
        // The cursor moves one column in all cases, so there is something to send even when no
        // cell changes.
        frame.cursor_column = 21;
        std::string update;
        render_terminal_frame(picture, frame, options(), update);
        // Fed a byte at a time: was the cursor ever hidden on the way?
        bool ever_hidden = false;
        for (char byte : update) {
            // After the whole update a hide followed by a show would look the same as no hide at
            // all. Feeding single bytes lets the test see the state in between.
            terminal.feed(std::string(1, byte));
            ever_hidden = ever_hidden || !terminal.cursor_visible;
        }
        const std::size_t hide = update.find("\x1b[?25l");
        EXPECT_EQ(ever_hidden, entry.hidden_on_the_way) << testing::PrintToString(update);
        if (entry.hidden_on_the_way) {
            EXPECT_EQ(hide, 0u) << "hidden before the first cell";
        }
        EXPECT_EQ(terminal.cursor_visible, entry.cursor_visible);
        // A show without a hide before it would be wasted bytes, and a frame that hides the cursor
        // must not show it. Of the five cases, just the whole screen expects this sequence.
        EXPECT_EQ(update.find("\x1b[?25h") != std::string::npos, entry.cursor_visible && entry.hidden_on_the_way)
            << "shown again only after a hide";
        // The picture records whether the cursor was left on throughout. It must be false both
        // after a hide and show and when the frame hides the cursor.
        EXPECT_EQ(picture.cursor_kept_shown, entry.cursor_visible && !entry.hidden_on_the_way);
        if (entry.cursor_visible) {
            EXPECT_EQ(terminal.cursor().row, 9);
            EXPECT_EQ(terminal.cursor().col, 20);
        }
        expect_shows(terminal, frame, GetParam());
    }
}

// Cells that look the same are not sent again: a blank's foreground and a
// full block's background are never seen.
struct look_case {
    const char* what;
    screen_cell before;
    screen_cell after;
    bool sent;
};

// What counts as a change is the character and the colours that can be seen. Codes 0x00 and 0x20
// both become a space, so swapping them sends nothing. 0xFF looks blank too but is another
// character, the no-break space, and has to be sent.
const look_case look_cases[] = {
    {"blank_in_another_foreground", {0x20, 0x07}, {0x20, 0x0E}, false},
    {"empty_code_and_space", {0x00, 0x07}, {0x20, 0x03}, false},
    {"blank_in_another_background", {0x20, 0x07}, {0x20, 0x17}, true},
    {"full_block_in_another_background", {0xDB, 0x0E}, {0xDB, 0x4E}, false},
    {"full_block_in_another_foreground", {0xDB, 0x0E}, {0xDB, 0x0C}, true},
    {"letter_in_another_foreground", {'a', 0x07}, {'a', 0x0F}, true},
    {"blink_bit_alone", {'a', 0x07}, {'a', 0x87}, false},
    {"no_break_space_for_a_space", {0x20, 0x07}, {0xFF, 0x07}, true},
};

TEST_P(frame_rendering, cells_that_look_alike_are_not_sent_again) {
    for (const look_case& entry : look_cases) {
        SCOPED_TRACE(entry.what);
        screen_frame frame = blank_frame();
        frame.cells[4][10] = entry.before;
        line_picture picture;
        std::string bytes;
        render_terminal_frame(picture, frame, options(), bytes);
        frame.cells[4][10] = entry.after;
        std::string update;
        render_terminal_frame(picture, frame, options(), update);
        EXPECT_EQ(!update.empty(), entry.sent) << testing::PrintToString(update);
        emulated_terminal terminal;
        // The screen is checked even when the update is empty: leaving the cell alone must still
        // match the new frame in what is visible.
        terminal.feed(bytes + update);
        expect_shows(terminal, frame, GetParam());
    }
}

// A screen cleared in another colour changes no cell that is seen.
TEST_P(frame_rendering, clearing_in_another_foreground_sends_nothing) {
    // The two attributes, 0x07 and 0x0B, share background 0 and differ in the foreground alone,
    // which blanks don't show.
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, blank_frame(0x07), options(), bytes);
    std::string again;
    render_terminal_frame(picture, blank_frame(0x0B), options(), again);
    EXPECT_EQ(again, "");
}

// The lambda gives the readable suffix in the test names, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(colours, frame_rendering, ::testing::Values(colour_mode::ansi16, colour_mode::truecolor),
                         [](const auto& test) { return test.param == colour_mode::ansi16 ? "ansi16" : "truecolor"; });

// The low four bits of the attribute are the foreground, the next three the background. In
// 16-colour mode 0x1E splits into 14 and 1: yellow is palette index 14, sent as 93 (90 + 6), and
// blue is index 4, sent as 44 (40 + 4).
struct colour_case {
    std::uint8_t attribute;
    const char* ansi16;
    const char* truecolor;
};

// Foreground and background of a cell as sent, per PC colour.
const colour_case colour_cases[] = {
    {0x01, "\x1b[34;40m", "\x1b[38;2;0;0;170;48;2;0;0;0m"},        // blue
    {0x03, "\x1b[36;40m", "\x1b[38;2;0;170;170;48;2;0;0;0m"},      // cyan
    {0x04, "\x1b[31;40m", "\x1b[38;2;170;0;0;48;2;0;0;0m"},        // red
    {0x06, "\x1b[33;40m", "\x1b[38;2;170;85;0;48;2;0;0;0m"},       // brown
    {0x07, "\x1b[37;40m", "\x1b[38;2;170;170;170;48;2;0;0;0m"},    // light grey
    {0x08, "\x1b[90;40m", "\x1b[38;2;85;85;85;48;2;0;0;0m"},       // dark grey
    {0x09, "\x1b[94;40m", "\x1b[38;2;85;85;255;48;2;0;0;0m"},      // light blue
    {0x0C, "\x1b[91;40m", "\x1b[38;2;255;85;85;48;2;0;0;0m"},      // light red
    {0x0E, "\x1b[93;40m", "\x1b[38;2;255;255;85;48;2;0;0;0m"},     // yellow
    {0x0F, "\x1b[97;40m", "\x1b[38;2;255;255;255;48;2;0;0;0m"},    // white
    {0x1E, "\x1b[93;44m", "\x1b[38;2;255;255;85;48;2;0;0;170m"},   // yellow on blue
    {0x4C, "\x1b[91;41m", "\x1b[38;2;255;85;85;48;2;170;0;0m"},    // light red on red
    {0x6A, "\x1b[92;43m", "\x1b[38;2;85;255;85;48;2;170;85;0m"},   // light green on brown
    {0xCF, "\x1b[97;41m", "\x1b[38;2;255;255;255;48;2;170;0;0m"},  // blink bit ignored
};

TEST(colour_sequences, per_attribute) {
    for (const colour_case& entry : colour_cases) {
        screen_frame frame = blank_frame();
        frame.cells[0][0] = {'X', entry.attribute};
        for (colour_mode mode : {colour_mode::ansi16, colour_mode::truecolor}) {
            line_picture picture;
            std::string bytes;
            // Cell by cell: no erase has set the background before the X.
            line_policy plain = xterm_policy(mode);
            plain.erase_in_colour = false;
            render_terminal_frame(picture, frame, plain, bytes);
            // The X directly after the sequence proves that these colours are the ones in force
            // for that cell, not merely sent somewhere in the drawing.
            const std::string wanted = std::string(mode == colour_mode::ansi16 ? entry.ansi16 : entry.truecolor) + "X";
            EXPECT_TRUE(contains(bytes, wanted))
                << "attribute " << int(entry.attribute) << ": " << testing::PrintToString(bytes);
        }
    }
}

TEST(colour_sequences, colours_are_sent_only_when_they_change) {
    screen_frame frame = blank_frame(0x00);
    // Ten neighbours in one colour on an otherwise black screen: the foreground must be set for
    // the first and carried on by the terminal for the other nine.
    for (int column = 0; column < 10; ++column) frame.cells[3][column] = {0xB2, 0x0A};
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, xterm_policy(colour_mode::truecolor), bytes);
    std::size_t count = 0;
    for (std::size_t at = bytes.find("38;2;85;255;85"); at != std::string::npos;
         at = bytes.find("38;2;85;255;85", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u);
}

// On a terminal of 24 rows the renderer draws the rows of the view at the
// top; a change of view draws everything again, on the terminal's rows.
TEST(view_of_24_rows, draws_its_rows_from_the_top_and_redraws_on_a_change) {
    std::mt19937 random(24);
    screen_frame frame = random_frame(random);
    frame.cursor_column = 7;
    // The last console row, which falls inside the view of rows 2 to 25 and outside the view of
    // rows 1 to 24 used later.
    frame.cursor_row = 25;
    frame.cursor_visible = true;
    line_picture picture;
    emulated_terminal terminal(24, 80);
    // First console row, then number of rows. A console row lands on terminal row (row - 2 + 1),
    // so row 2 is drawn at the top and row 25 on row 24.
    const console_view lower{2, 24};
    std::string bytes;
    render_terminal_frame(picture, frame, xterm_policy(), bytes, lower);
    terminal.feed(bytes);
    EXPECT_EQ(terminal.lines_scrolled_off, 0);
    expect_nothing_forbidden(bytes);
    // expect_shows can't be used here, because it compares 25 rows without a shift. Glyphs are
    // compared, colours are not.
    for (int row = 2; row <= 25; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell wanted = frame.cells[row - 1][column - 1];
            const char32_t glyph = wanted.code == 0 ? U' ' : cp437_to_unicode(wanted.code);
            ASSERT_EQ(terminal.character(column, row - 1), glyph) << "console column " << column << ", row " << row;
        }
    }
    EXPECT_EQ(terminal.cursor().row, 23);  // console row 25 on the terminal's last row
    EXPECT_EQ(terminal.cursor().col, 6);
    EXPECT_TRUE(terminal.cursor_visible);

    // Unchanged in the same view: nothing to send.
    bytes.clear();
    render_terminal_frame(picture, frame, xterm_policy(), bytes, lower);
    EXPECT_EQ(bytes, "");

    // Back to rows 1-24: everything again; a cursor left on row 25 is not shown.
    bytes.clear();
    render_terminal_frame(picture, frame, xterm_policy(), bytes, console_view{1, 24});
    // The rows have all moved by one, so cells remembered from the other view say nothing about
    // this one. The full drawing must come even though the frame itself is unchanged.
    EXPECT_TRUE(starts_full_drawing(bytes)) << testing::PrintToString(bytes.substr(0, 24));
    terminal.feed(bytes);
    EXPECT_EQ(terminal.lines_scrolled_off, 0);
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const screen_cell wanted = frame.cells[row - 1][column - 1];
            const char32_t glyph = wanted.code == 0 ? U' ' : cp437_to_unicode(wanted.code);
            ASSERT_EQ(terminal.character(column, row), glyph) << "console column " << column << ", row " << row;
        }
    }
    EXPECT_FALSE(terminal.cursor_visible);
}

TEST(size_notice, says_what_is_needed_and_how_to_quit) {
    EXPECT_EQ(size_notice_text(60, 20),
              "This program needs a terminal of at least 80 x 24; this one is 60 x 20. Ctrl+C quits.");
}

struct notice_case {
    int columns;
    int rows;
    std::vector<std::u32string> lines;  // the notice's rows, from `first_row`
    // 1-based. The notice is centred with the spare row below: two lines on 23 rows leave 21, half
    // of that rounds down to 10, so the first line is on row 11. With no spare rows it is 1.
    int first_row;
};

TEST(size_notice, wrapped_at_spaces_and_centred) {
    // At 46 columns the first line has 41 characters. A bare "80" would still fit, making 44, but
    // the whole "80 x 24;" would need 50, so it moves down in one piece.
    const notice_case cases[] = {
        {79, 23, {U"This program needs a terminal of at least 80 x 24; this one is 79 x 23. Ctrl+C", U"quits."}, 11},
        {60, 20, {U"This program needs a terminal of at least 80 x 24; this one", U"is 60 x 20. Ctrl+C quits."}, 10},
        {30, 5, {U"This program needs a terminal", U"of at least 80 x 24; this one", U"is 30 x 5. Ctrl+C quits."}, 2},
        // A size is never parted from its numbers.
        {70, 20, {U"This program needs a terminal of at least 80 x 24; this one is", U"70 x 20. Ctrl+C quits."}, 10},
        {46, 10, {U"This program needs a terminal of at least", U"80 x 24; this one is 46 x 10. Ctrl+C quits."}, 5},
        {12,
         9,
         {U"This program", U"needs a", U"terminal of", U"at least", U"80 x 24;", U"this one is", U"12 x 9.", U"Ctrl+C",
          U"quits."},
         1},
        {12, 3, {U"This program", U"needs a", U"terminal of"}, 1},  // more lines than rows: the first ones
        {5, 3, {U"This", U"progr", U"am"}, 1},                      // a word wider than the terminal is cut
    };
    for (const notice_case& entry : cases) {
        line_picture picture;
        std::string bytes;
        // Returns the 1-based row of the last line drawn, counting the lines that fit: 79 x 23
        // gives 11 + 2 - 1 = 12.
        const int last = line_render_size_notice(picture, xterm_policy(), entry.columns, entry.rows, bytes);
        // Rows come first here, while the notice takes columns first.
        emulated_terminal terminal(entry.rows, entry.columns);
        terminal.feed(bytes);
        // The 12 x 9 case fills all nine rows, so a line feed after the last line would scroll.
        EXPECT_EQ(terminal.lines_scrolled_off, 0);
        EXPECT_FALSE(terminal.cursor_visible);
        expect_nothing_forbidden(bytes);
        EXPECT_EQ(last, entry.first_row + static_cast<int>(entry.lines.size()) - 1) << entry.columns << " wide";
        for (std::size_t i = 0; i < entry.lines.size(); ++i) {
            const std::u32string line = terminal.line(entry.first_row + static_cast<int>(i));
            // An odd space is left on the right. "is 60 x 20. Ctrl+C quits." has 25 characters, so
            // on 60 columns it starts at index (60 - 25) / 2 = 17, which is column 18.
            const std::size_t column = (static_cast<std::size_t>(entry.columns) - entry.lines[i].size()) / 2;
            EXPECT_EQ(line.substr(column, entry.lines[i].size()), entry.lines[i])
                << entry.columns << " wide, line " << i;
        }
    }

    // After the notice the next frame is drawn whole.
    line_picture picture;
    std::string bytes;
    // The notice has replaced what was on the screen, so the same picture must not lead the next
    // call to skip cells that it drew earlier.
    line_render_size_notice(picture, xterm_policy(), 60, 20, bytes);
    std::string frame_bytes;
    render_terminal_frame(picture, blank_frame(), xterm_policy(), frame_bytes);
    EXPECT_TRUE(starts_full_drawing(frame_bytes)) << testing::PrintToString(frame_bytes.substr(0, 24));
}

struct restore_case {
    int rows;
    int cursor_row;
    int expected_row;    // 1-based row of the cursor afterwards
    int scrolled_lines;  // lines pushed off the top
};

// The restore bytes are fed after a real drawing, because they have to undo its modes: colours,
// autowrap off, cursor shape and cursor visibility. The cursor must end at the start of the line
// below its old row, where a shell prompt can go.
TEST(restore, hands_back_modes_and_leaves_the_screen_above_the_cursor) {
    const restore_case cases[] = {
        {25, 10, 11, 0},
        {25, 25, 25, 1},  // bottom line: a new line scrolls
        {40, 25, 26, 0},  // a taller terminal has room below the screen
    };
    for (const restore_case& entry : cases) {
        screen_frame frame = blank_frame();
        frame.cells[entry.cursor_row - 1][5] = {'Z', 0x1F};
        frame.cursor_row = entry.cursor_row;
        frame.cursor_column = 40;
        frame.cursor_visible = true;
        line_picture picture;
        std::string bytes;
        render_terminal_frame(picture, frame, xterm_policy(), bytes);
        // The second argument says whether the cursor is already shown. False makes the restore
        // send the show sequence.
        const std::string restore = render_restore(entry.cursor_row, false, xterm_policy());
        EXPECT_TRUE(contains(restore, "\x1b[0m"));
        EXPECT_TRUE(contains(restore, "\x1b[?7h"));
        EXPECT_TRUE(contains(restore, "\x1b[0 q"));
        EXPECT_TRUE(contains(restore, "\x1b[?25h"));
        emulated_terminal terminal(entry.rows, 80);
        terminal.feed(bytes + restore);
        EXPECT_EQ(terminal.cursor().row, entry.expected_row - 1) << entry.rows << " " << entry.cursor_row;
        EXPECT_EQ(terminal.cursor().col, 0);
        EXPECT_EQ(terminal.lines_scrolled_off, entry.scrolled_lines);
        // Index 5 is column 6. On the bottom row the new line scrolls by one, so the Z drawn on
        // row 25 is then found on row 24.
        EXPECT_EQ(terminal.character(6, entry.cursor_row - entry.scrolled_lines), U'Z') << "screen kept";
        EXPECT_TRUE(terminal.cursor_visible);
        EXPECT_FALSE(terminal.alternate_screen_used);
    }
    // Row 0 gives an empty string: no modes are reset and nothing is sent.
    EXPECT_EQ(render_restore(0, false, xterm_policy()), "");
}

TEST(restore, shows_the_cursor_only_where_it_is_hidden) {
    screen_frame frame = blank_frame();
    frame.cursor_visible = true;
    frame.cursor_row = 10;
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, xterm_policy(), bytes);
    const std::string restore = render_restore(10, true, xterm_policy());
    // With true as the second argument the show sequence is left out, and the feed below confirms
    // that the cursor is visible without it. The last check asks for the same row with false and
    // expects the sequence.
    EXPECT_FALSE(contains(restore, "\x1b[?25h")) << "the cursor is shown already";
    emulated_terminal terminal;
    terminal.feed(bytes + restore);
    EXPECT_TRUE(terminal.cursor_visible);
    EXPECT_TRUE(contains(render_restore(10, false, xterm_policy()), "\x1b[?25h"));
}

TEST(restore, no_cursor_shape_where_the_terminal_has_none) {
    // The second argument of xterm_policy turns the cursor shape off. The shape sequence ends in a
    // space and a q, and no cell of the blank frame holds a q, so this short search is enough for
    // both outputs.
    EXPECT_FALSE(contains(render_restore(3, false, xterm_policy(colour_mode::ansi16, false)), " q"));
    screen_frame frame = blank_frame();
    frame.cursor_visible = true;
    line_picture picture;
    std::string bytes;
    render_terminal_frame(picture, frame, xterm_policy(colour_mode::ansi16, false), bytes);
    EXPECT_FALSE(contains(bytes, " q"));
    // Without a shape the cursor must still be shown.
    EXPECT_TRUE(contains(bytes, "\x1b[?25h"));
}

}  // namespace
