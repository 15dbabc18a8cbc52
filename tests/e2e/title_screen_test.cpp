// The program's start in a terminal: the title screen in both colour modes,
// the refusal to run without a terminal, and the wait for a terminal that is
// big enough.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "appgen_screens.h"

namespace {
class title_screen : public testing::TestWithParam<colour_mode> {};

TEST_P(title_screen, shows_the_caption_and_press_a_key_and_waits_for_a_key) {
    appgen_terminal program({.colours = GetParam()});
    terminal_session& session = program.session;
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(title_screen_shown(session));
    EXPECT_FALSE(session.alternate_screen_ever_used());
    EXPECT_FALSE(session.ended());

    // The colours are sent in the form the terminal was said to take.
    const VTermColor caption_colour = session.cell(11, 20).fg;
    if (GetParam() == colour_mode::truecolor) {
        EXPECT_TRUE(VTERM_COLOR_IS_RGB(&caption_colour)) << session.describe_cell(11, 20);
    } else {
        EXPECT_TRUE(VTERM_COLOR_IS_INDEXED(&caption_colour)) << session.describe_cell(11, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(colour_modes, title_screen, testing::Values(colour_mode::ansi16, colour_mode::truecolor),
                         [](const testing::TestParamInfo<colour_mode>& test) { return colour_mode_name(test.param); });

TEST(program_start, without_a_terminal_ends_with_status_1_and_one_line_on_standard_error) {
    scratch_directory directory;
    const plain_run_result result = run_without_terminal(appgen_options(directory, {}));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_output, "");
    ASSERT_FALSE(result.standard_error.empty());
    EXPECT_EQ(result.standard_error.find('\n'), result.standard_error.size() - 1)
        << "standard error: " << result.standard_error;
}

bool screen_mentions(const terminal_session& session, const std::string& text) {
    for (int row = 1; row <= session.rows(); ++row) {
        if (session.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(program_start, on_a_small_terminal_asks_for_80_x_24_and_starts_once_resized) {
    appgen_terminal program({.columns = 60, .rows = 20});
    terminal_session& session = program.session;
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(screen_mentions(session, "80 x 24")) << session.screen_dump();
    EXPECT_TRUE(screen_mentions(session, "Ctrl+C quits.")) << session.screen_dump();

    session.resize(80, 25);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(title_screen_shown(session));
    EXPECT_FALSE(screen_mentions(session, "80 x 24")) << session.screen_dump();
}

// A terminal that cannot place its cursor could show nothing of the screen.
TEST(program_start, on_a_terminal_without_cursor_addressing_ends_with_status_1_and_one_line) {
    for (const char* type : {"dumb", "no-cursor-here"}) {
        scratch_directory directory;
        // A terminfo entry of our own for a type without cup: magic, no
        // names but a NUL, no booleans or numbers, 11 strings all absent.
        const std::string entry = std::string("\x1a\x01\x01\x00\x00\x00\x00\x00\x0b\x00\x00\x00", 12) +
                                  std::string(1, '\0') + std::string(1, '\0') + std::string(22, '\xff');
        std::filesystem::create_directories(directory.path() + "/terminfo/n");
        std::ofstream(directory.path() + "/terminfo/n/no-cursor-here", std::ios::binary) << entry;
        session_options options = appgen_options(directory, {});
        options.environment["TERM"] = type;
        options.environment["TERMINFO"] = directory.path() + "/terminfo";
        terminal_session session(options);
        ASSERT_TRUE(session.wait_for_exit());
        EXPECT_EQ(session.exit_status(), 1) << type;
        EXPECT_EQ(session.transcript(),
                  std::string("quarn-appgen: this terminal (TERM=") + type + ") cannot place its cursor\r\n")
            << type;
    }
}
}  // namespace
