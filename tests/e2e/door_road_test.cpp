// The whole road of a door's caller, through the board stand-in and a BBS
// terminal: the title, the menu, a form typed in code page 437 with each of
// the three Enters a line carries, the application in the caller's
// directory, the closing screen and the terminal handed back. The screens
// must read as the terminal edition's do, and the stream must be one that
// every ANSI-BBS terminal shows the same.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "door_setup.h"
#include "support/named_case.h"

namespace {
using namespace std::chrono_literals;

enum class key_set { doorway, ansi };

struct road : named_case {
    door_connection connection;
    drop_file_kind drop;
    caller_terminal terminal;
    key_set keys;
    std::string_view enter;
};

class door_road : public testing::TestWithParam<road> {};

// The menu's Up and PgDn in the caller's keys.
std::string_view up_key(key_set keys) { return keys == key_set::doorway ? door_keys::doorway_up : door_keys::ansi_up; }
std::string_view page_down_key(key_set keys) {
    return keys == key_set::doorway ? door_keys::doorway_page_down : door_keys::ansi_page_down;
}
// An extended key a field gives no meaning to.
std::string_view end_key(key_set keys) {
    return keys == key_set::doorway ? std::string_view("\0\x4F", 2) : door_keys::ansi_end;
}

TEST_P(door_road, from_the_title_to_the_closing_screen_with_one_application) {
    const road& entry = GetParam();
    board_node board;
    {
        // A song and BLASTER, but no driver: the terminal edition would end
        // with the driver's message; a door plays no music at all.
        board.node.write_file("QUARN.MUS", "MThd");
    }
    door_setup setup;
    setup.connection = entry.connection;
    setup.drop = entry.drop;
    setup.terminal = entry.terminal;
    door_call_options options = door_options(board, setup);
    options.launch.environment["BLASTER"] = "A220 I5 D1 T4";
    options.launch.fields.user_number = 7;
    options.launch.fields.alias = "Zed";
    door_call call(options);

    ASSERT_TRUE(call.wait_for_input_wait());
    EXPECT_TRUE(title_screen_shown(call));
    EXPECT_EQ(call.screen().doorway_mode(), entry.keys == key_set::doorway);
    ASSERT_TRUE(door_keys_sent(call, "A"));
    EXPECT_TRUE(menu_lines_shown(call));
    EXPECT_TRUE(menu_marks(call, 1));
    ASSERT_TRUE(door_keys_sent(call, up_key(entry.keys)));
    EXPECT_TRUE(menu_marks(call, 6));
    ASSERT_TRUE(door_keys_sent(call, entry.enter));

    EXPECT_TRUE(glow_shown(call, {1, 22, "Quarn Dist. Site Application Generator.", 39, 3, 8, 7, 15}));
    EXPECT_EQ(call.text(1, 5, 11), "Board Name:");
    EXPECT_EQ(call.cp437_code(13, 5), 0xFA);
    EXPECT_TRUE(call.cursor_visible());
    EXPECT_EQ(call.cursor_column(), 13);
    EXPECT_EQ(call.cursor_row(), 5);
    EXPECT_EQ(directory_entries(board.caller_directory(7, "Zed")), std::set<std::string>{})
        << "no file before the form is complete";

    const std::vector<std::string> answers = distribution_site_answers();
    for (std::size_t field = 0; field < answers.size(); ++field) {
        std::string keys = answers[field];
        if (field == 1) keys += std::string(end_key(entry.keys));  // dropped, as an arrow is
        if (field == 0) {
            ASSERT_TRUE(door_keys_sent(call, keys));
            EXPECT_EQ(call.text(13, 5, 8), "Caf\u00E9 Hut") << "typed CP437 bytes are the letters they are";
            keys.clear();
        }
        ASSERT_TRUE(door_keys_sent(call, keys + std::string(entry.enter))) << "field " << field + 1;
    }

    EXPECT_TRUE(menu_lines_shown(call));
    EXPECT_TRUE(menu_marks(call, 1));
    const std::string directory = board.caller_directory(7, "Zed");
    EXPECT_EQ(file_bytes(directory + "/QUARNDIS.APP"), distribution_site_application());
    EXPECT_EQ(directory_entries(directory), std::set<std::string>{"QUARNDIS.APP"});
    EXPECT_EQ(permission_bits(directory), 0750u);
    EXPECT_EQ(permission_bits(directory + "/QUARNDIS.APP"), 0640u);

    call.send(page_down_key(entry.keys));  // PgDn quits, as Q does
    ASSERT_TRUE(call.wait_for_exit());
    EXPECT_EQ(call.exit_status(), 0) << call.screen_dump();
    EXPECT_TRUE(closing_screen_shown(call));
    EXPECT_TRUE(terminal_handed_back(call)) << call.screen_dump();
    EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
    EXPECT_EQ(call.screen().doorway_mode_ever_set(), entry.keys == key_set::doorway)
        << "a terminal that does not know DOORWAY mode would show its sequence as text";
    EXPECT_EQ(call.standard_error(), "");
    EXPECT_FALSE(call.session_left());
    EXPECT_FALSE(call.was_shown("QUARN.DAT")) << "no music message";
}

constexpr std::string_view cr_nul{"\r\0", 2};
constexpr std::string_view cr_lf = "\r\n";
constexpr std::string_view cr = "\r";

INSTANTIATE_TEST_SUITE_P(callers, door_road,
                         testing::Values(road{"socket_doorway_cr_nul", door_connection::door32_socket,
                                              drop_file_kind::door32, caller_terminal::cterm, key_set::doorway, cr_nul},
                                         road{"socket_doorway_cr_lf", door_connection::door32_socket,
                                              drop_file_kind::door32, caller_terminal::cterm, key_set::doorway, cr_lf},
                                         road{"socket_doorway_cr", door_connection::door32_socket,
                                              drop_file_kind::door32, caller_terminal::cterm, key_set::doorway, cr},
                                         road{"socket_ansi_cr_nul", door_connection::door32_socket,
                                              drop_file_kind::door32, caller_terminal::ansi, key_set::ansi, cr_nul},
                                         road{"socket_ansi_cr_lf", door_connection::door32_socket,
                                              drop_file_kind::door32, caller_terminal::ansi, key_set::ansi, cr_lf},
                                         road{"socket_ansi_cr", door_connection::door32_socket, drop_file_kind::door32,
                                              caller_terminal::ansi, key_set::ansi, cr},
                                         road{"stdio_terminal_door_sys", door_connection::stdio_terminal,
                                              drop_file_kind::door_sys, caller_terminal::ansi, key_set::ansi, cr},
                                         road{"stdio_socket_door32", door_connection::stdio_socket,
                                              drop_file_kind::door32, caller_terminal::cterm, key_set::doorway, cr_lf}),
                         case_test_name);

// How the caller leaves the closing screen.
enum class closing_leave { key, hang_up };

class door_closing_screen : public testing::TestWithParam<closing_leave> {};

// The caller reads the closing screen: it stays after the last key until the
// next one, which ends the door at once; a hang-up ends it at once too. The
// program's clock ten times faster: its 30 s are 3 s, the screen's glow a
// few tenths of a second.
TEST_P(door_closing_screen, stays_until_the_next_key_and_a_hang_up_ends_it_at_once) {
    board_node board;
    door_call_options options = door_options(board);
    options.launch.environment["QUARN_TEST_SPEED"] = "10";
    door_call call(options);
    ASSERT_TRUE(call.wait_until([&] { return call.was_shown("Press A Key"); }, 20s, "the title"));
    ASSERT_TRUE(door_keys_sent(call, "A"));
    call.send("q");
    ASSERT_TRUE(
        call.wait_until([&] { return static_cast<bool>(closing_screen_shown(call)); }, 20s, "the closing screen"));
    EXPECT_FALSE(call.wait_for_exit(1s)) << "the door ended with the closing screen";
    EXPECT_TRUE(closing_screen_shown(call));
    if (GetParam() == closing_leave::key) {
        call.send(" ");
        ASSERT_TRUE(call.wait_for_exit(2s));
        EXPECT_EQ(call.exit_status(), 0);
        EXPECT_TRUE(terminal_handed_back(call)) << call.screen_dump();
    } else {
        call.hang_up();
        ASSERT_TRUE(call.wait_for_exit(2s));
        EXPECT_EQ(call.exit_status(), 3);
        ASSERT_TRUE(call.end_after_hang_up());
        EXPECT_LT(*call.end_after_hang_up(), 500ms);
    }
    EXPECT_TRUE(closing_screen_shown(call));
}

INSTANTIATE_TEST_SUITE_P(leaving, door_closing_screen, testing::Values(closing_leave::key, closing_leave::hang_up),
                         [](const testing::TestParamInfo<closing_leave>& entry) {
                             return entry.param == closing_leave::key ? "key" : "hang_up";
                         });

}  // namespace
