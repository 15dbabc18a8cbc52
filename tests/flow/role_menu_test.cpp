/*
 * Runs the program on scripted keys and reads the role menu off the console frame: the highlighted
 * item, the quit keys, the timing of the highlight and the layout. A run that uses up its keys
 * returns an empty optional, which here means that the menu was still waiting, and the frame then
 * shows where it stood. Each run has its own silent_program, which resets the music state and
 * answers. The last test calls role_menu() directly, with a recording driver in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flow/role_menu.h"
#include "flow_test_support.h"
#include "music/midi_driver.h"
#include "screen/text_console.h"

namespace {

// Where a label's first character stands, columns and rows counted from 1.
struct item_place {
    int column;
    int row;
    const char* label;
};

// Entry 0 is a filler, so that an item's number is its index.
const item_place items[7] = {
    {0, 0, nullptr},     {32, 13, "Ansi  Artist"}, {33, 14, "VGA Artist"},         {29, 15, "Coder / Demo Maker"},
    {34, 16, "Courier"}, {34, 17, "Musician"},     {29, 18, "Distribution  Site"},
};

// The item shown light cyan; every other item must be dark grey.
int marked_item(const screen_frame& frame) {
    // Stays 0 when no item is light cyan, which matches none of the expected items.
    int marked = 0;
    for (int item = 1; item <= 6; ++item) {
        const int colour = foreground_at(frame, items[item].column, items[item].row);
        EXPECT_EQ(row_text(frame, items[item].row, items[item].column,
                           static_cast<int>(std::string(items[item].label).size())),
                  items[item].label);
        if (colour == 11) {
            EXPECT_EQ(marked, 0) << "two items marked";
            marked = item;
        } else {
            EXPECT_EQ(colour, 8) << "item " << item;
        }
    }
    return marked;
}

// The codes start at the menu with item 1 marked, as the title key is already added. The frame
// must be read before program goes out of scope.
int item_after(const std::string& codes) {
    silent_program program;
    program.mc.keys.add(" ");  // the title key
    program.mc.keys.add(codes);
    EXPECT_FALSE(run_until_keys_run_out()) << "the menu ended the program";
    return marked_item(console.frame);
}

struct move_case {
    const char* name;
    std::string codes;
    int item;
};

// An extended key is two codes, 0 and then the scan code. The zero is built by count because a
// string literal would end at it.
const std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Each case starts anew from item 1, so "hH" goes 1, 6, 5. The arrows' scan codes equal letter
// codes that move the same way: 80 is 'P', 77 is 'M', 72 is 'H' and 75 is 'K'; likewise 50 is '2'.
const move_case move_cases[] = {
    {"first display marks item 1", "", 1},
    {"2 moves down", "2", 2},
    {"8 moves up and wraps", "8", 6},
    {"m and M move down", "mM", 3},
    {"p and P move down", "pP", 3},
    {"k moves up", "2k", 1},
    {"h and H move up", "hH", 5},
    {"Down arrow", ext(80), 2},
    {"Right arrow", ext(77) + ext(77), 3},
    {"Up arrow wraps", ext(72), 6},
    {"Left arrow", ext(75) + ext(75), 5},
    {"Alt+M moves down like 2", ext(50), 2},
    {"down from 6 wraps to 1",
     "22222"
     "2",
     1},
    {"a key without meaning keeps the item", "2A", 2},
    {"F1 keeps the item", "2" + ext(59), 2},
    {"Ctrl+C is an ordinary key", "2\x03", 2},
};

TEST(role_menu, keys_move_the_highlight_and_wrap) {
    for (const move_case& c : move_cases) EXPECT_EQ(item_after(c.codes), c.item) << c.name;
}

TEST(role_menu, quit_keys_end_with_status_zero) {
    // Scan codes 81 and 88 equal 'Q' and 'X'; "22q" quits from item 3 instead of the first.
    const std::string quits[] = {"q", "Q", "x", "X", "\x1b", ext(81), ext(88), "22q"};
    for (const std::string& quit : quits) {
        silent_program program;
        program.mc.keys.add(" " + quit);
        // An empty optional is not equal to 0, so a menu that ignores the key and waits for more
        // fails here.
        EXPECT_EQ(run_until_keys_run_out(), 0) << quit;
        EXPECT_EQ(row_text(console.frame, 2, 26, 27), "Quarn Application Generator");
    }
}

TEST(role_menu, an_arrow_at_the_title_passes_its_scan_code_to_the_menu) {
    {
        // The block ends this program before the next one is built, so their environments and
        // working directories do not overlap. No title key is added: the one extended key has to
        // both end the title and act in the menu.
        silent_program program;
        program.mc.keys.add_extended(80);  // Down at "Press A Key" marks item 2 at once
        EXPECT_FALSE(run_until_keys_run_out());
        EXPECT_EQ(marked_item(console.frame), 2);
    }
    silent_program program;
    program.mc.keys.add_extended(81);  // PgDn at "Press A Key" quits at once
    EXPECT_EQ(run_until_keys_run_out(), 0);
}

TEST(role_menu, unmarking_and_pulsing_timing) {
    silent_program program;
    program.mc.keys.add(" 2");
    EXPECT_FALSE(run_until_keys_run_out());
    // Title glow, first pulse, then the unmark (one pause) and the pulse (two).
    const auto& pauses = program.mc.clock.pauses;
    // Indexes 0 to 14 are the title glow, 15 and 16 the first pulse, 17 the unmark, 18 and 19 the
    // pulse of item 2.
    ASSERT_EQ(pauses.size(), 15u + 2u + 3u);
    // The old item fades through cyan (3) to dark grey (8) before the new one brightens from 8
    // through 3, so the two are not lit together.
    const screen_frame& unmarking = pauses[17].frame;
    EXPECT_EQ(foreground_at(unmarking, 32, 13), 3);
    EXPECT_EQ(foreground_at(unmarking, 33, 14), 8);
    EXPECT_EQ(foreground_at(pauses[18].frame, 32, 13), 8);
    EXPECT_EQ(foreground_at(pauses[18].frame, 33, 14), 8);
    EXPECT_EQ(foreground_at(pauses[19].frame, 33, 14), 3);
    // Three pauses of 200 ms: one move of the highlight takes 600 ms.
    for (std::size_t i = 17; i < 20; ++i) EXPECT_EQ(pauses[i].duration, std::chrono::milliseconds{200});
}

TEST(role_menu, backdrop_and_lines) {
    silent_program program;
    program.mc.keys.add(" ");
    EXPECT_FALSE(run_until_keys_run_out());
    const screen_frame& shown = console.frame;
    EXPECT_FALSE(shown.cursor_visible);
    const char* lines[7] = {"\xC4\xC4 Select Choice \xC4\xC4",
                            "   Ansi  Artist    ",
                            "    VGA Artist     ",
                            "Coder / Demo Maker ",
                            "     Courier       ",
                            "     Musician      ",
                            "Distribution  Site "};
    // The heading is on row 12 and items 1 to 6 on rows 13 to 18, each padded to 19 columns from
    // column 29; three blanks put "Ansi" at column 32, as in items.
    for (int line = 0; line < 7; ++line) {
        EXPECT_EQ(row_text(shown, 12 + line, 29, 19), lines[line]);
        // The high four bits hold the background, so 0 means black; only the first cell of each
        // line is looked at.
        EXPECT_EQ(attribute_at(shown, 29, 12 + line) & 0xF0, 0);
    }
    EXPECT_EQ(code_at(shown, 28, 13), ' ');
}

// Stands in for a loaded driver and records the functions called.
std::vector<int> driver_calls;

// Result 0 with carry clear reports success for every function, so no failure path cuts the
// sequence short.
std::uint16_t record_call(const std::uint8_t*, std::size_t, int function, const void*, bool& carry) {
    driver_calls.push_back(function);
    carry = false;
    return 0;
}

// Esc in a form's field: with music on, the output is stopped and the driver
// terminated, in that order, before the restart; without music the driver is
// not touched.
TEST(role_menu, escape_in_a_field_stops_the_music_then_restarts) {
    // Only stands for a driver in memory: record_call() does not read it. It is static because
    // music still points to it after a pass of the loop.
    static const std::uint8_t image[16] = {};
    for (const std::int16_t active : {std::int16_t{1}, std::int16_t{0}}) {
        silent_program program;
        // Set after silent_program is built, as its constructor resets the music state.
        music.driver = record_call;
        music.driver_entry = image;
        music.driver_length = sizeof image;
        music.music_active = active;
        driver_calls.clear();
        // Enter opens the form of item 1, 'a' is typed into its field, then Esc. There is no title
        // key, because role_menu() is called without the title before it.
        program.mc.keys.add("\ra\x1b");
        EXPECT_THROW(role_menu({}), restart_request);
        const std::vector<int> stop_then_terminate = {midi_function::stop_output, midi_function::terminate};
        EXPECT_EQ(driver_calls, active == 1 ? stop_then_terminate : std::vector<int>{});
        EXPECT_EQ(music.music_active, active) << "the restart keeps music_active";
    }
    // Takes the recording driver out of the shared music state, so that it does not reach later
    // tests.
    reset_music_state();
}

}  // namespace
