// Checks of the terminal harness against small stand-ins, so that a failure
// of an end-to-end test can be trusted to be the program's.
#include <string>

#include <gtest/gtest.h>

#include "cp437_glyphs.h"
#include "support/scratch_directory.h"
#include "support/vga_colours.h"
#include "terminal_session.h"
#include "vterm_screen.h"

namespace {
session_options shell_options(const scratch_directory& directory, const std::string& script) {
    session_options options;
    options.program = "/bin/sh";
    // The script is one argument after -c, so its backslash escapes arrive untouched and the
    // shell's printf turns \033 into ESC.
    options.arguments = {"-c", script};
    options.environment = terminal_environment(directory.path());
    options.working_directory = directory.path();
    return options;
}

session_options stand_in_options(const scratch_directory& directory) {
    session_options options;
    options.program = QUARN_E2E_STAND_IN;
    options.environment = terminal_environment(directory.path());
    options.working_directory = directory.path();
    return options;
}

TEST(terminal_harness, parses_glyphs_colours_and_cursor_of_the_output) {
    scratch_directory directory;
    // Indexed red on blue, then light cyan as VGA RGB, a line glyph, the
    // cursor hidden; then a blocking read of standard input.
    terminal_session session(
        shell_options(directory,
                      "printf '\\033[2J\\033[3;5H\\033[31;44mA\\033[38;2;85;255;255m\\342\\224\\200"
                      "\\033[0m\\033[?25l'; read x; printf 'got:%s' \"$x\""));
    ASSERT_TRUE(session.wait_for_input_wait());
    // Coordinates are column first, counted from 1, while the escape sequence names the row first:
    // ESC[3;5H is (5, 3).
    EXPECT_EQ(session.glyph(5, 3), U'A');
    // ANSI and PC numbering swap red and blue: SGR 31 is ANSI 1 but PC 4, and SGR 44 is ANSI 4 but
    // PC 1.
    EXPECT_EQ(session.foreground(5, 3), 4) << session.describe_cell(5, 3);
    EXPECT_EQ(session.background(5, 3), 1) << session.describe_cell(5, 3);
    // The bytes 342 224 200 (octal) are UTF-8 for U+2500, which is 0xC4 in code page 437. The blue
    // background carries over because the second colour sequence changes the foreground alone.
    EXPECT_EQ(session.cp437_code(6, 3), 0xC4);
    EXPECT_EQ(session.foreground(6, 3), 11) << session.describe_cell(6, 3);
    EXPECT_EQ(session.background(6, 3), 1) << session.describe_cell(6, 3);
    EXPECT_EQ(session.foreground(7, 3), -1) << "the default colour is no PC colour";
    EXPECT_EQ(session.cursor_column(), 7);
    EXPECT_EQ(session.cursor_row(), 3);
    EXPECT_FALSE(session.cursor_visible());
    EXPECT_EQ(session.text(5, 3, 2), "A" + utf8_from_cp437("\xC4"));

    // The shell's read ends at a newline, so this also relies on the terminal turning the carriage
    // return into one.
    session.send("hi\r");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_NE(session.transcript().find("got:hi"), std::string::npos);
}

TEST(terminal_harness, remembers_text_that_was_drawn_over) {
    scratch_directory directory;
    terminal_session session(shell_options(directory, "printf 'hello\\rX\\033[2;3Hworld\\033[2;1H\\033[2K'; read x"));
    ASSERT_TRUE(session.wait_for_input_wait());
    // The carriage return puts X over the h and leaves "ello" standing.
    EXPECT_EQ(session.text(1, 1, 6), "Xello ");
    EXPECT_EQ(session.text(1, 2, 8), "        ");
    EXPECT_TRUE(session.was_shown("hello"));
    // The text started in column 3, so the remembered row has two leading blanks, although the row
    // itself has since been erased.
    EXPECT_TRUE(session.was_shown("  world"));
    EXPECT_FALSE(session.was_shown("Xworld"));
}

// A read may end inside a character; the screen is the same wherever the
// output was cut, the cursor moves after each character included.
TEST(terminal_harness, shows_characters_cut_between_two_reads_whole) {
    const std::string output = "\033[5;8H[\u00B7\u00B7\u00B7\u2580]\033[5D\u00DC\033[D\u00DCmit";
    vterm_screen whole(80, 25, {}, [](std::string_view) {});
    whole.feed(output);
    // Pins the uncut result first; otherwise two equally wrong screens would compare as equal
    // below.
    ASSERT_EQ(whole.text(8, 5, 6), "[\u00DCmit]") << whole.screen_dump();
    // Both parts are non-empty at every cut, and the cuts fall inside escape sequences as well as
    // inside UTF-8 characters.
    for (std::size_t cut = 1; cut < output.size(); ++cut) {
        vterm_screen split(80, 25, {}, [](std::string_view) {});
        split.feed(std::string_view(output).substr(0, cut));
        split.feed(std::string_view(output).substr(cut));
        EXPECT_EQ(split.screen_dump(), whole.screen_dump()) << "cut after byte " << cut;
    }
}

TEST(terminal_harness, maps_every_ansi_and_vga_colour_to_its_pc_number) {
    // ANSI index order: black red green yellow blue magenta cyan white, then
    // the bright eight.
    constexpr int expected_pc_colour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int index = 0; index < 16; ++index) {
        VTermColor indexed;
        vterm_color_indexed(&indexed, static_cast<std::uint8_t>(index));
        EXPECT_EQ(pc_colour(indexed), expected_pc_colour[index]) << "ANSI " << index;
        VTermColor rgb;
        // Entries are packed as 0xRRGGBB; the casts keep the low byte after each shift.
        vterm_color_rgb(&rgb, static_cast<std::uint8_t>(vga_rgb[index] >> 16),
                        static_cast<std::uint8_t>(vga_rgb[index] >> 8), static_cast<std::uint8_t>(vga_rgb[index]));
        // The table is already in PC order, so here the index itself is expected, unlike for the
        // ANSI index above.
        EXPECT_EQ(pc_colour(rgb), index) << "VGA colour " << index;
    }
    VTermColor other;
    vterm_color_rgb(&other, 0x12, 0x34, 0x56);
    EXPECT_EQ(pc_colour(other), -1);
    // Index 196 lies beyond the sixteen base colours, so it must not be matched to a nearby one.
    vterm_color_indexed(&other, 196);
    EXPECT_EQ(pc_colour(other), -1);
}

TEST(terminal_harness, sees_the_alternate_screen_and_private_modes) {
    scratch_directory directory;
    terminal_session session(shell_options(directory, "printf '\\033[?7l\\033[?1049hX\\033[?25;7h'; read x"));
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(session.alternate_screen_active());
    EXPECT_TRUE(session.alternate_screen_ever_used());
    // Mode 7 was switched off first and then on by the combined ?25;7h, so this checks both that
    // the latest change wins and that each number in a list is taken.
    EXPECT_EQ(session.last_private_mode(7), true);
    EXPECT_EQ(session.last_private_mode(25), true);
    // A mode the output never mentioned is told apart from one that was switched off.
    EXPECT_EQ(session.last_private_mode(2004), std::nullopt);
}

TEST(terminal_harness, waits_on_poll_and_delivers_keys_and_window_changes) {
    scratch_directory directory;
    terminal_session session(stand_in_options(directory));
    ASSERT_TRUE(session.wait_for_input_wait());
    // The two trailing blanks make sure the user id is exactly 0, not a longer number that begins
    // with 0; the test therefore has to run as root.
    EXPECT_EQ(session.text(1, 1, 18), "size 80x25 uid 0  ");

    // Three bytes, 1B 5B 41, take a row each, from row 2 to row 4, which is why the resize report
    // is expected on row 5 and the final q (71) on row 6.
    session.send("\x1b[A");
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_EQ(session.text(1, 2, 6), "key 1B");
    EXPECT_EQ(session.text(1, 4, 6), "key 41");

    session.resize(60, 20);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_EQ(session.text(1, 5, 10), "size 60x20");

    session.send("q");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 3);
    EXPECT_EQ(session.text(1, 6, 6), "key 71");
}

TEST(terminal_harness, runs_the_child_as_the_unprivileged_user) {
    scratch_directory directory;
    // Done before the session starts, because the child works in this directory under the other
    // user id.
    directory.give_to_unprivileged_user();
    session_options options = stand_in_options(directory);
    options.as_unprivileged_user = true;
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_EQ(session.text(1, 1, 20), "size 80x25 uid 65534");
}

TEST(terminal_harness, reports_a_program_that_ends_instead_of_waiting) {
    scratch_directory directory;
    terminal_session session(shell_options(directory, "printf done; exit 5"));
    // Kept in a variable because the failure's message is checked too: the wait has to say how the
    // program ended.
    const testing::AssertionResult waited = session.wait_for_input_wait();
    EXPECT_FALSE(waited);
    EXPECT_NE(std::string(waited.message()).find("exit status 5"), std::string::npos) << waited.message();
    EXPECT_EQ(session.exit_status(), 5);
    // Output written just before the exit must still reach the screen; the wait reads once more
    // after it finds the program ended.
    EXPECT_EQ(session.text(1, 1, 4), "done");
}

TEST(terminal_harness, reports_a_program_that_never_waits) {
    scratch_directory directory;
    // A busy loop neither blocks for input nor exits, so both waits have to end by their own,
    // deliberately short, limits.
    terminal_session session(shell_options(directory, "while :; do :; done"));
    EXPECT_FALSE(session.wait_for_input_wait(std::chrono::milliseconds{300}));
    EXPECT_FALSE(session.wait_for_exit(std::chrono::milliseconds{100}));
}

TEST(terminal_harness, runs_a_program_without_a_terminal) {
    scratch_directory directory;
    const plain_run_result result =
        run_without_terminal(shell_options(directory, "test -t 0 || echo no-terminal; echo problem >&2; pwd; exit 4"));
    EXPECT_EQ(result.exit_status, 4);
    EXPECT_EQ(result.standard_output, "no-terminal\n" + directory.path() + "\n");
    EXPECT_EQ(result.standard_error, "problem\n");
}
}  // namespace
