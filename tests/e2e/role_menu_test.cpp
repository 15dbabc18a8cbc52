// The role menu in a terminal: how it first looks, and how the keys move
// its mark.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "terminal_keys.h"
#include "support/named_case.h"

namespace {
// The parameter is the colour mode handed to the program, so the test below runs once for each
// mode listed at the instantiation.
class menu_screen : public testing::TestWithParam<colour_mode> {};

TEST_P(menu_screen, follows_the_title_key_with_the_first_role_marked) {
    appgen_terminal program({.colours = GetParam()});
    terminal_session& session = program.session;
    // A wait comes before each send and before the checks, so that a key reaches a program ready
    // to read it and the screen has settled. ASSERT ends the test at once, since the later steps
    // mean nothing without this state.
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());

    // Without a song in the directory the message is shown on the way.
    EXPECT_TRUE(session.was_shown("< QUARN.MUS > - no file found."));
    EXPECT_TRUE(menu_lines_shown(session));
    EXPECT_TRUE(menu_marks(session, 1));
    EXPECT_FALSE(session.cursor_visible());
    EXPECT_FALSE(session.alternate_screen_ever_used());
}

INSTANTIATE_TEST_SUITE_P(colour_modes, menu_screen, testing::Values(colour_mode::ansi16, colour_mode::truecolor),
                         [](const testing::TestParamInfo<colour_mode>& test) { return colour_mode_name(test.param); });

struct menu_move {
    const char* name;
    std::string_view title_key;            // the key that leaves the title screen
    std::vector<std::string_view> before;  // keys that place the mark first
    std::string_view key;                  // the key under test
    int marked_after;                      // the role marked afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// menu_move. Without it a failure would print the raw bytes of the struct.
void PrintTo(const menu_move& move, std::ostream* out) { *out << move.name; }

using namespace terminal_keys;

// The mark starts on role 1, so one step down gives 2. Keys that move up get two downs first: 1 to
// 3, then back to 2. Keys without a meaning start from 2, so that a mark falling back to 1 would
// be noticed.
const menu_move menu_moves[] = {
    {"down_arrow", "A", {}, down, 2},
    {"digit_2", "A", {}, "2", 2},
    {"small_m", "A", {}, "m", 2},
    {"capital_m", "A", {}, "M", 2},
    {"small_p", "A", {}, "p", 2},
    {"capital_p", "A", {}, "P", 2},
    {"right_arrow", "A", {}, right, 2},
    {"alt_m", "A", {}, alt_m, 2},
    {"up_arrow", "A", {down, down}, up, 2},
    {"digit_8", "A", {down, down}, "8", 2},
    {"small_k", "A", {down, down}, "k", 2},
    {"capital_k", "A", {down, down}, "K", 2},
    {"small_h", "A", {down, down}, "h", 2},
    {"capital_h", "A", {down, down}, "H", 2},
    {"left_arrow", "A", {down, down}, left, 2},
    {"up_from_the_first_wraps_to_the_last", "A", {}, up, 6},
    {"down_from_the_last_wraps_to_the_first", "A", {up}, down, 1},
    {"letter_without_a_meaning", "A", {down}, "A", 2},
    {"f1_without_a_meaning", "A", {down}, f1, 2},
    // An arrow at the title leaves its second code for the menu.
    {"down_arrow_at_the_title_moves_at_once", down, {}, "", 2},
};

class menu_keys : public testing::TestWithParam<menu_move> {};

TEST_P(menu_keys, move_the_mark) {
    const menu_move& move = GetParam();
    appgen_terminal program;
    terminal_session& session = program.session;
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send(move.title_key);
    ASSERT_TRUE(session.wait_for_input_wait());
    for (std::string_view key : move.before) {
        session.send(key);
        ASSERT_TRUE(session.wait_for_input_wait());
    }
    // An empty key sends nothing more: title_key alone must have moved the mark.
    if (!move.key.empty()) {
        session.send(move.key);
        ASSERT_TRUE(session.wait_for_input_wait());
    }
    EXPECT_TRUE(menu_marks(session, move.marked_after));
    EXPECT_TRUE(menu_lines_shown(session));
}

INSTANTIATE_TEST_SUITE_P(keys, menu_keys, testing::ValuesIn(menu_moves), case_test_name);
}  // namespace
