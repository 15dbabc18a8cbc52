// Quitting the role menu: every quit key shows the closing screen and ends
// the program with status 0, leaving the screen and a usable terminal.
#include <chrono>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "terminal_keys.h"
#include "support/named_case.h"

namespace {
struct quit_key {
    const char* name;
    std::string_view title_key;  // the key that leaves the title screen
    std::string_view key;        // the quit key in the menu; empty if the title key quits
};

void PrintTo(const quit_key& quit, std::ostream* out) { *out << quit.name; }

using namespace terminal_keys;

const quit_key quit_keys[] = {
    {"small_q", "A", "q"},
    {"capital_q", "A", "Q"},
    {"small_x", "A", "x"},
    {"capital_x", "A", "X"},
    {"escape", "A", escape},
    {"page_down", "A", page_down},
    {"shift_f5", "A", shift_f5},
    // PgDn at the title leaves its second code, that of "Q", for the menu.
    {"page_down_at_the_title", page_down, ""},
};

class quitting : public testing::TestWithParam<quit_key> {};

TEST_P(quitting, shows_the_closing_screen_and_ends_with_status_0) {
    const quit_key& quit = GetParam();
    appgen_terminal program;
    terminal_session& session = program.session;
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(quit.title_key);
    if (!quit.key.empty()) {
        ASSERT_TRUE(session.wait_for_input_wait());
        session.send(quit.key);
    }
    ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{30}));
    EXPECT_EQ(session.exit_status(), 0);

    // The screen stays as drawn: on the normal screen, not an alternate one
    // that the terminal would take away at the end.
    EXPECT_TRUE(closing_screen_shown(session));
    EXPECT_FALSE(session.alternate_screen_ever_used());

    // The terminal is handed back usable: cursor shown at the start of the
    // row below the last text, lines wrapping again.
    EXPECT_TRUE(session.cursor_visible());
    EXPECT_EQ(session.cursor_row(), 11);
    EXPECT_EQ(session.cursor_column(), 1);
    EXPECT_EQ(session.last_private_mode(7), true) << "autowrap is not turned back on";
}

// The real program's closing screen takes its 606 steps of 10 ms in real
// time, also when the environment asks the test program's clock for speed:
// the fast clock is not in the real program.
TEST(closing_screen, takes_its_6_06_s_in_the_real_program) {
    scratch_directory directory;
    session_options options = appgen_options(directory, {.clock = program_clock::real});
    options.environment["QUARN_TEST_SPEED"] = std::to_string(fast_speed);
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());
    const auto quit_at = std::chrono::steady_clock::now();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{30}));
    EXPECT_GE(std::chrono::steady_clock::now() - quit_at, std::chrono::milliseconds{6060});
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(closing_screen_shown(session));
}

INSTANTIATE_TEST_SUITE_P(keys, quitting, testing::ValuesIn(quit_keys), case_test_name);
}  // namespace
