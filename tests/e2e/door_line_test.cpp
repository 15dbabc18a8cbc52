// A door's line and its endings: the caller hangs up or the board ends the
// door mid-form, the caller's time and the inactivity limit run out, 0xFF
// and telnet commands among the keys, the Escape wait over a slow line, the
// caller's screen size, and the stand-alone telnet line.
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "door_setup.h"
#include "support/named_case.h"
#include "support/process_watch.h"

namespace {
using namespace std::chrono_literals;

// The earlier application of the caller whose form is left unfinished.
const std::string earlier_application = "Board Name: Earlier\r\n\r";

// From the title into the distribution site's form (Up from the first
// role), with the first field's keys typed.
testing::AssertionResult into_the_form(door_call& call, std::string_view typed = "ab") {
    if (auto waited = call.wait_for_input_wait(); !waited) return waited;
    for (std::string_view keys : {std::string_view("A"), door_keys::doorway_up, door_keys::enter, typed}) {
        if (auto waited = door_keys_sent(call, keys); !waited) return waited << " (after " << keys.size() << " bytes)";
    }
    return testing::AssertionSuccess();
}

// The caller's directory with an earlier application in it.
std::string with_earlier_application(const board_node& board, const door_call_options& options) {
    const std::string directory =
        board.caller_directory(options.launch.fields.user_number, options.launch.fields.alias);
    std::filesystem::create_directories(directory);
    board.node.write_file("applications/" + std::filesystem::path(directory).filename().string() + "/QUARNDIS.APP",
                          earlier_application);
    return directory;
}

enum class ending { line_closed, line_closed_while_drawing, hang_up_signal, board_terminates };

struct hang_up_case : named_case {
    ending how;
};

class door_hang_up : public testing::TestWithParam<hang_up_case> {};

// A fifth of the program's own pace.
constexpr int drawing_speed = 5;
// Longer than any pause of the form's drawing at that pace: a door blocked
// longer waits for a key.
constexpr long longest_drawing_pause_ms = 1000;

// However the caller goes, the door goes at once, leaving the caller's
// earlier application as it was and nothing beside it, and no process.
TEST_P(door_hang_up, mid_form_ends_at_once_and_keeps_the_earlier_application) {
    board_node board;
    door_call_options options = door_options(board);
    // The form's animation (3 s at its own pace) slow enough to be caught
    // in the middle.
    if (GetParam().how == ending::line_closed_while_drawing)
        options.launch.environment["QUARN_TEST_SPEED"] = std::to_string(drawing_speed);
    const std::string directory = with_earlier_application(board, options);
    door_call call(options);
    if (GetParam().how == ending::line_closed_while_drawing) {
        // Enter on the role, and the line closes while the form's title
        // and labels are being sent.
        ASSERT_TRUE(call.wait_for_input_wait());
        ASSERT_TRUE(door_keys_sent(call, "A"));
        call.send(door_keys::enter);
        ASSERT_TRUE(call.wait_until([&] { return call.was_shown("Quarn ANSi"); }, 10s, "the form's title"));
        ASSERT_FALSE(waits_for_input(call.pid(), longest_drawing_pause_ms)) << "the form was drawn already";
    } else {
        ASSERT_TRUE(into_the_form(call));
    }

    switch (GetParam().how) {
    case ending::line_closed:
    case ending::line_closed_while_drawing:
        call.hang_up();
        break;
    case ending::hang_up_signal:
        call.signal(SIGHUP);
        break;
    case ending::board_terminates:
        call.signal(SIGTERM);
        break;
    }
    ASSERT_TRUE(call.wait_for_exit(5s));
    ASSERT_TRUE(call.end_after_hang_up());
    // Not at the inactivity limit, nor when the board's SIGKILL would come
    // 5 s after its SIGTERM; tests/README.md has the time it takes.
    EXPECT_LT(*call.end_after_hang_up(), 1s);
    switch (GetParam().how) {
    case ending::line_closed:
    case ending::line_closed_while_drawing:
        EXPECT_EQ(call.exit_status(), 3) << "carrier lost";
        break;
    case ending::hang_up_signal:
        EXPECT_EQ(call.end_signal(), SIGHUP);
        break;
    case ending::board_terminates:
        EXPECT_EQ(call.end_signal(), SIGTERM);
        break;
    }
    EXPECT_EQ(file_bytes(directory + "/QUARNDIS.APP"), earlier_application);
    EXPECT_EQ(directory_entries(directory), std::set<std::string>{"QUARNDIS.APP"});
    EXPECT_FALSE(call.session_left());
    EXPECT_EQ(call.standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(endings, door_hang_up,
                         testing::Values(hang_up_case{"line_closed", ending::line_closed},
                                         hang_up_case{"line_closed_while_drawing", ending::line_closed_while_drawing},
                                         hang_up_case{"sighup", ending::hang_up_signal},
                                         hang_up_case{"sigterm", ending::board_terminates}),
                         case_test_name);

// A caller who goes while the door still waits for the terminal's answers
// at the start (a terminal that answers nothing) ends it then, not when
// that wait is over.
TEST(door_hang_up_at_the_start, ends_the_door_before_the_title) {
    board_node board;
    door_setup setup;
    setup.terminal = caller_terminal::silent;
    setup.naws = std::nullopt;
    door_call call(door_options(board, setup));
    ASSERT_TRUE(call.wait_until([&] { return call.screen().cursor_position_queries() > 0; }, 10s, "the probe"));
    call.hang_up();
    ASSERT_TRUE(call.wait_for_exit(5s));
    EXPECT_EQ(call.exit_status(), 3);
    ASSERT_TRUE(call.end_after_hang_up());
    EXPECT_LT(*call.end_after_hang_up(), 1s);
    EXPECT_FALSE(call.session_left());
}

class door_hang_up_stalled : public testing::TestWithParam<hang_up_case> {};

// A caller whose line stalls (nothing read, the door's writes waiting for
// room), and who then hangs up or whom the board hangs up: the door ends at
// once, though its write can never finish.
TEST_P(door_hang_up_stalled, ends_the_door_blocked_in_a_write) {
    board_node board;
    door_call_options options = door_options(board);
    options.launch.line_buffer = 2048;
    door_call call(options);
    ASSERT_TRUE(call.wait_for_input_wait());
    ASSERT_TRUE(door_keys_sent(call, "A"));
    // Keys without a meaning in the menu, each making the marked role
    // flicker: redraws enough to fill the line while the caller reads
    // nothing.
    const std::string keys(3000, 'Z');
    ASSERT_EQ(::send(call.board_side().caller(), keys.data(), keys.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(keys.size()));
    // Stalled: waiting for room on the line at every look for 300 ms (until
    // the keys are all read, a key between two writes wakes it for a moment).
    const auto start = std::chrono::steady_clock::now();
    auto stalled_since = start;
    bool stalled = false;
    while (std::chrono::steady_clock::now() - start < 20s) {
        const auto now = std::chrono::steady_clock::now();
        if (!waits_to_write(call.pid())) {
            stalled_since = now;
        } else if (now - stalled_since >= 300ms) {
            stalled = true;
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(stalled) << "the door never stood waiting for room on the line";
    if (GetParam().how == ending::hang_up_signal) {
        call.signal(SIGHUP, door_call::first::read_nothing);
    } else {
        call.hang_up(door_call::first::read_nothing);
    }
    ASSERT_TRUE(call.wait_for_exit(5s));
    if (GetParam().how == ending::hang_up_signal) {
        EXPECT_EQ(call.end_signal(), SIGHUP);
    } else {
        EXPECT_EQ(call.exit_status(), 3);
    }
    ASSERT_TRUE(call.end_after_hang_up());
    EXPECT_LT(*call.end_after_hang_up(), 1s);
    EXPECT_FALSE(call.session_left());
}

INSTANTIATE_TEST_SUITE_P(endings, door_hang_up_stalled,
                         testing::Values(hang_up_case{"line_closed", ending::line_closed},
                                         hang_up_case{"sighup", ending::hang_up_signal}),
                         case_test_name);

// The limits end the session with a notice on the caller's screen and a
// status of their own, the terminal handed back and the form abandoned.
//
// Keys more often than the limit keep the caller on, for longer than the
// limit. A key is typed every half second; when a busy machine held the
// test back for over a second between two keys, so that the door could
// rightly have ended the call, the try proves nothing and the call is made
// again.
TEST(door_limits, inactivity_warns_then_ends_the_session_with_status_5) {
    constexpr auto key_gap = 500ms;
    constexpr auto longest_gap = 1s;  // half the limit
    constexpr int tries = 4;
    for (int attempt = 1;; ++attempt) {
        board_node board;
        door_call_options options = door_options(board);
        options.launch.idle_seconds = 2;
        const std::string directory = with_earlier_application(board, options);
        door_call call(options);
        ASSERT_TRUE(call.wait_until([&] { return title_screen_shown(call); }, 10s, "the title"));
        call.send("A");
        ASSERT_TRUE(call.wait_until([&] { return menu_marks(call, 1); }, 10s, "the menu"));
        const auto start = std::chrono::steady_clock::now();
        auto last_sent = start;
        bool held_back = false;
        while (!held_back && std::chrono::steady_clock::now() - start < 2500ms) {
            const auto now = std::chrono::steady_clock::now();
            held_back = now - last_sent > longest_gap;
            last_sent = now;
            call.send("Z");  // no meaning in the menu
            const bool ended = call.wait_until([&] { return call.ended(); }, key_gap, "an end");
            held_back = held_back || std::chrono::steady_clock::now() - last_sent > longest_gap;
            if (!held_back) {
                ASSERT_FALSE(ended) << call.screen_dump();
            }
        }
        if (held_back) {
            ASSERT_LT(attempt, tries) << "the machine held the test back between two keys every time";
            continue;
        }
        call.send(door_keys::doorway_up);
        call.send(door_keys::enter);
        const auto last_key = std::chrono::steady_clock::now();
        call.send("ab");
        ASSERT_TRUE(call.wait_until([&] { return call.was_shown("Ab"); }, 10s, "the typed field"));
        ASSERT_TRUE(call.wait_for_exit(10s));
        const auto ended_after = std::chrono::steady_clock::now() - last_key;
        EXPECT_EQ(call.exit_status(), 5);
        EXPECT_GE(ended_after, 1900ms);
        EXPECT_TRUE(call.was_shown("Still there? Press a key within 1 second, or the session ends."))
            << call.screen_dump();
        EXPECT_TRUE(call.was_shown("No key for 2 seconds: the session has ended.")) << call.screen_dump();
        EXPECT_TRUE(terminal_handed_back(call)) << call.screen_dump();
        EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
        EXPECT_EQ(file_bytes(directory + "/QUARNDIS.APP"), earlier_application);
        EXPECT_EQ(directory_entries(directory), std::set<std::string>{"QUARNDIS.APP"});
        return;
    }
}

// The smallest time a drop file gives is a minute: the test program lets
// it run out board_speed times faster, and the test waits for that.
TEST(door_limits, the_callers_time_warns_then_ends_the_session_with_status_4) {
    constexpr int board_speed = 10;
    constexpr auto callers_time = 60s;
    board_node board;
    door_call_options options = door_options(board);
    options.launch.fields.minutes_left = 1;
    options.launch.environment["QUARN_TEST_BOARD_SPEED"] = std::to_string(board_speed);
    const std::string directory = with_earlier_application(board, options);
    const auto start = std::chrono::steady_clock::now();
    door_call call(options);
    ASSERT_TRUE(into_the_form(call));
    // The warning comes 30 s of the caller's time before the end and says
    // what is left when it is drawn.
    const auto warning = [](int left) {
        return "Your time on the board ends in " + std::to_string(left) + " seconds.";
    };
    int warned_left = 0;
    const auto warned = [&] {
        for (int left = 30; left >= 1 && warned_left == 0; --left) {
            if (call.was_shown(warning(left))) warned_left = left;
        }
        return warned_left != 0 || call.ended();
    };
    ASSERT_TRUE(call.wait_until(warned, 75s, "the warning"));
    const auto seen_after = std::chrono::steady_clock::now() - start;
    ASSERT_NE(warned_left, 0) << "no warning; " << call.screen_dump();
    ASSERT_TRUE(call.wait_for_exit(75s));
    const auto ended_after = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(call.exit_status(), 4);
    EXPECT_GE(ended_after * board_speed, 59s);
    // Never early (at most 30 seconds left), and no less than what was left
    // when the test saw it: the caller's time began after the test started
    // the door, and a loaded machine may draw the warning late, or let the
    // test see it late.
    const auto left_when_seen = std::chrono::floor<std::chrono::seconds>(callers_time - seen_after * board_speed);
    EXPECT_GE(warned_left, left_when_seen.count()) << call.screen_dump();
    EXPECT_TRUE(call.was_shown("Your time on the board is up. Goodbye.")) << call.screen_dump();
    EXPECT_TRUE(terminal_handed_back(call)) << call.screen_dump();
    EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
    EXPECT_EQ(file_bytes(directory + "/QUARNDIS.APP"), earlier_application);
    EXPECT_EQ(directory_entries(directory), std::set<std::string>{"QUARNDIS.APP"});
}

struct line_kind : named_case {
    door_connection connection;
};

class door_0xff : public testing::TestWithParam<line_kind> {};

// The code-page-437 byte 0xFF (a blank that is not a space) typed, echoed
// and written: doubled on a telnet line both ways, one byte on a plain
// line; telnet commands among the keys are no keys.
TEST_P(door_0xff, is_a_letter_of_the_answer_and_doubled_only_on_telnet) {
    const bool telnet = GetParam().connection == door_connection::door32_socket;
    board_node board;
    door_setup setup;
    setup.connection = GetParam().connection;
    door_call call(door_options(board, setup));
    ASSERT_TRUE(into_the_form(call, "a"));
    const std::size_t echo_start = call.line_bytes().size();
    call.send("\xFF");
    if (telnet) {
        // A no-operation and a window size told again, between two keys.
        call.send_raw(std::string("\xFF\xF1", 2));
        call.send_raw(std::string("\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", 9));
    }
    ASSERT_TRUE(door_keys_sent(call, "b"));
    EXPECT_EQ(call.text(13, 5, 3), "A\u00A0b") << call.screen_dump();
    const std::string echo = call.line_bytes().substr(echo_start);
    EXPECT_NE(echo.find(telnet ? "\xFF\xFF" : "\xFF"), std::string::npos) << testing::PrintToString(echo);
    if (!telnet) {
        EXPECT_EQ(echo.find("\xFF\xFF"), std::string::npos) << testing::PrintToString(echo);
    }
    for (int field = 1; field <= 12; ++field) ASSERT_TRUE(door_keys_sent(call, door_keys::enter)) << field;
    const std::string file = file_bytes(board.caller_directory(1, "tester") + "/QUARNDIS.APP");
    EXPECT_EQ(file.substr(0, 18),
              "Board Name: A\xFF"
              "b\r\n\r")
        << testing::PrintToString(file);
    EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(lines, door_0xff,
                         testing::Values(line_kind{"telnet", door_connection::door32_socket},
                                         line_kind{"plain", door_connection::stdio_socket}),
                         case_test_name);

struct slow_line : named_case {
    std::chrono::milliseconds round_trip;
    bool arrow;  // the split arrow is taken as one (else its ESC quits the menu)
};

class door_escape_wait : public testing::TestWithParam<slow_line> {};

// An arrow whose bytes come 200 ms apart is an arrow on a line whose round
// trip (measured when the door starts) is long, and an Esc where the line
// is quick. On the slow line (150 ms, an Escape wait of 400 ms) a busy
// machine may hold the test back between two of the bytes until the door
// could rightly take the ESC alone: that try proves nothing and the call
// is made again.
TEST_P(door_escape_wait, grows_with_the_lines_round_trip) {
    constexpr auto gap = 200ms;
    constexpr auto slow_escape_wait = 400ms;
    constexpr auto wake_up_allowance = 20ms;  // the door's own wake-ups
    constexpr int tries = 4;
    for (int attempt = 1;; ++attempt) {
        board_node board;
        door_setup setup;
        setup.terminal = caller_terminal::ansi;
        door_call_options options = door_options(board, setup);
        options.answer_delay = GetParam().round_trip;
        door_call call(options);
        ASSERT_TRUE(call.wait_for_input_wait());
        ASSERT_TRUE(door_keys_sent(call, "A"));
        const auto sending = std::chrono::steady_clock::now();
        call.send_slowly("\x1b[B", gap);
        // Each gap is at least `gap`, so neither is longer than the rest.
        const auto longest_gap = std::chrono::steady_clock::now() - sending - gap;
        if (GetParam().arrow) {
            if (longest_gap > slow_escape_wait - wake_up_allowance) {
                ASSERT_LT(attempt, tries) << "the machine held the arrow's bytes back every time";
                continue;
            }
            ASSERT_TRUE(call.wait_for_input_wait());
            EXPECT_TRUE(menu_marks(call, 2));
            EXPECT_FALSE(call.ended());
        } else {
            ASSERT_TRUE(call.wait_for_exit());
            EXPECT_EQ(call.exit_status(), 0);
            EXPECT_TRUE(closing_screen_shown(call));
        }
        return;
    }
}

INSTANTIATE_TEST_SUITE_P(lines, door_escape_wait,
                         testing::Values(slow_line{"quick", 0ms, false}, slow_line{"slow", 150ms, true}),
                         case_test_name);

struct caller_size : named_case {
    std::optional<window_size> naws;
    caller_terminal terminal;
    int columns;  // the caller's screen
    int rows;
    int rows_shown;  // of the program's 25: 25, 24, or 0 for the notice
};

class door_screen_size : public testing::TestWithParam<caller_size> {};

// The size from NAWS, or from the cursor's position after a move to
// 255,255; the 80 x 24 view where the caller has 24 rows or says nothing;
// the notice below that.
TEST_P(door_screen_size, is_told_by_naws_or_the_cursor_position) {
    const caller_size& entry = GetParam();
    board_node board;
    door_setup setup;
    setup.naws = entry.naws;
    setup.terminal = entry.terminal;
    door_call_options options = door_options(board, setup);
    options.columns = entry.columns;
    options.rows = entry.rows;
    door_call call(options);
    ASSERT_TRUE(call.wait_for_input_wait());
    if (entry.rows_shown == 25) {
        EXPECT_TRUE(title_screen_shown(call));
    } else if (entry.rows_shown == 24) {
        EXPECT_EQ(call.text(34, 23, 11), "Press A Key") << call.screen_dump();
        EXPECT_EQ(call.text(11, 20, 13), "A P P L I C A") << call.screen_dump();
    } else {
        std::string notice;
        for (int row = 1; row <= entry.rows; ++row) notice += call.row_text(row) + " ";
        EXPECT_NE(notice.find("at least 80 x 24"), std::string::npos) << call.screen_dump();
    }
    EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
    call.hang_up();
    ASSERT_TRUE(call.wait_for_exit());
}

INSTANTIATE_TEST_SUITE_P(
    sizes, door_screen_size,
    testing::Values(caller_size{"naws_80x25", window_size{80, 25}, caller_terminal::cterm, 80, 25, 25},
                    caller_size{"cursor_position_80x25", std::nullopt, caller_terminal::cterm, 80, 25, 25},
                    caller_size{"naws_80x24", window_size{80, 24}, caller_terminal::cterm, 80, 24, 24},
                    caller_size{"told_nothing", std::nullopt, caller_terminal::silent, 80, 24, 24},
                    caller_size{"naws_70x20", window_size{70, 20}, caller_terminal::cterm, 70, 20, 0}),
    case_test_name);

// inetd or a systemd socket with Accept=yes: telnet on standard input and
// output, no drop file, the applications in a directory of the connection's
// own under --app-dir, named by its start and the caller's address.
TEST(door_stand_alone_line, speaks_telnet_on_standard_input_and_output) {
    board_node board;
    door_setup setup;
    setup.connection = door_connection::telnet_stdio;
    setup.drop = drop_file_kind::none;
    door_call call(door_options(board, setup));
    ASSERT_TRUE(call.wait_for_input_wait());
    EXPECT_TRUE(title_screen_shown(call));
    EXPECT_TRUE(call.telnet().door_will(telnet::echo));
    EXPECT_TRUE(call.telnet().door_will(telnet::suppress_go_ahead));
    EXPECT_TRUE(call.telnet().caller_will(telnet::window_size));
    EXPECT_TRUE(call.screen().doorway_mode());
    ASSERT_TRUE(door_keys_sent(call, "A"));
    ASSERT_TRUE(door_keys_sent(call, door_keys::doorway_up));
    ASSERT_TRUE(door_keys_sent(call, std::string("\r\n", 2)));
    for (const std::string& answer : distribution_site_answers()) {
        ASSERT_TRUE(door_keys_sent(call, answer + "\r\n"));
    }
    const std::set<std::string> made = directory_entries(board.app_dir);
    ASSERT_EQ(made.size(), 1u);
    const std::string connection = *made.begin();
    EXPECT_TRUE(connection_directory_named(connection, "127.0.0.1")) << connection;
    EXPECT_EQ(file_bytes(board.app_dir + "/" + connection + "/QUARNDIS.APP"), distribution_site_application());
    EXPECT_EQ(permission_bits(board.app_dir + "/" + connection), 0750u);
    EXPECT_EQ(permission_bits(board.app_dir + "/" + connection + "/QUARNDIS.APP"), 0640u);
    call.send("q");
    ASSERT_TRUE(call.wait_for_exit());
    EXPECT_EQ(call.exit_status(), 0);
    EXPECT_TRUE(closing_screen_shown(call));
    EXPECT_TRUE(terminal_handed_back(call));
    EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
}

// The command line of the service the package ships as an example, with
// the built program, its state directory under the node and an instance
// name as systemd gives one to each connection of an Accept=yes socket.
std::vector<std::string> shipped_service_arguments(const std::string& state_directory, const std::string& instance) {
    std::ifstream unit(std::string(QUARN_SOURCE_DIR) + "/data/quarn-appgen-telnet@.service");
    std::string line;
    while (std::getline(unit, line) && line.rfind("ExecStart=", 0) != 0) {
    }
    std::istringstream words(line.substr(std::string("ExecStart=").size()));
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) {
        const std::string state = "/var/lib/quarn-appgen";
        if (word.rfind(state, 0) == 0) word = state_directory + word.substr(state.size());
        if (const std::size_t at = word.find("%i"); at != std::string::npos) word.replace(at, 2, instance);
        arguments.push_back(word);
    }
    if (!arguments.empty()) arguments.erase(arguments.begin());  // the program
    return arguments;
}

TEST(door_stand_alone_line, serves_a_caller_as_the_shipped_socket_unit_runs_it) {
    board_node board;
    const std::string state = board.node.path() + "/state";  // systemd makes the state directory
    std::filesystem::create_directory(state);
    const std::string instance = "3-127.0.0.1:2323-127.0.0.1:40404";  // %i, should the unit name it
    door_setup setup;
    setup.connection = door_connection::telnet_stdio;
    setup.drop = drop_file_kind::none;
    door_call_options options = door_options(board, setup);
    options.launch.board_options = false;
    options.launch.arguments = shipped_service_arguments(state, instance);
    ASSERT_FALSE(options.launch.arguments.empty());
    door_call call(options);
    ASSERT_TRUE(call.wait_for_input_wait());
    for (std::string_view keys : {std::string_view("A"), door_keys::doorway_up, door_keys::enter}) {
        ASSERT_TRUE(door_keys_sent(call, keys));
    }
    for (const std::string& answer : distribution_site_answers()) ASSERT_TRUE(door_keys_sent(call, answer + "\r"));
    call.send("q");
    ASSERT_TRUE(call.wait_for_exit());
    EXPECT_EQ(call.exit_status(), 0);
    const std::set<std::string> made = directory_entries(state);
    ASSERT_EQ(made.size(), 1u);
    const std::string connection = state + "/" + *made.begin();
    EXPECT_TRUE(connection_directory_named(*made.begin(), "127.0.0.1")) << connection;
    EXPECT_EQ(file_bytes(connection + "/QUARNDIS.APP"), distribution_site_application());
    EXPECT_EQ(permission_bits(connection), 0750u);
    EXPECT_EQ(permission_bits(connection + "/QUARNDIS.APP"), 0640u);
    EXPECT_TRUE(ansi_bbs_stream(call)) << call.screen_dump();
}

// Comm type 0: the sysop runs the door at the console, the terminal
// edition in its terminal, the files in the caller's directory.
TEST(door_local_mode, runs_the_terminal_edition_with_the_callers_directory) {
    board_node board;
    drop_file_fields fields;
    fields.comm_type = 0;
    fields.user_number = 4;
    fields.alias = "Sysop";
    board.node.write_file("door32.sys", door32_sys_text(fields));
    session_options options = appgen_options(board.node, {});
    options.arguments = {"--door", board.node.file_path("door32.sys"), "--app-dir", board.app_dir};
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    EXPECT_TRUE(title_screen_shown(session));
    for (std::string_view keys : {std::string_view("A"), std::string_view("\x1b[A"), std::string_view("\r")}) {
        session.send(keys);
        ASSERT_TRUE(session.wait_for_input_wait());
    }
    const std::string directory = board.caller_directory(4, "Sysop");
    EXPECT_EQ(directory_entries(directory), std::set<std::string>{}) << "no file before the form is complete";
    for (int field = 1; field <= 12; ++field) {
        session.send("\r");
        ASSERT_TRUE(session.wait_for_input_wait()) << field;
    }
    EXPECT_TRUE(menu_lines_shown(session));
    EXPECT_EQ(directory_entries(directory), std::set<std::string>{"QUARNDIS.APP"});
    EXPECT_EQ(permission_bits(directory + "/QUARNDIS.APP"), 0640u);
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_TRUE(closing_screen_shown(session));
}

}  // namespace
