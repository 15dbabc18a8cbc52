// The callers of a door and the files they leave: drop files the door
// refuses, aliases that try to climb out of the application directory, fifty
// callers at once, and two calls of one user.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "door_setup.h"
#include "support/named_case.h"

namespace {
using namespace std::chrono_literals;

struct refused_drop : named_case {
    std::string text;  // the drop file; empty with no_file: none at all
    bool no_file = false;
    handle_target handle = handle_target::socket;
    const char* reason;  // in the one line on standard error
};

class door_refusal : public testing::TestWithParam<refused_drop> {};

drop_file_fields plain_fields() { return drop_file_fields{}; }

std::string with_line(int number, const std::string& text) {
    std::string file = door32_sys_text(plain_fields());
    std::size_t start = 0;
    for (int line = 1; line < number; ++line) start = file.find("\r\n", start) + 2;
    const std::size_t end = file.find("\r\n", start);
    return file.replace(start, end - start, text);
}

std::string first_lines(const std::string& text, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) end = text.find("\r\n", end) + 2;
    return text.substr(0, end);
}

// A drop file the door cannot use ends it at once with one line on standard
// error and status 1, before anything goes to the caller or the disk.
TEST_P(door_refusal, says_why_on_standard_error_with_status_1) {
    const refused_drop& entry = GetParam();
    board_node board;
    door_call_options options = door_options(board);
    options.launch.drop_file_text = entry.text;
    options.launch.handle = entry.handle;
    if (entry.no_file) {
        options.launch.drop = drop_file_kind::none;
        options.launch.arguments = {"--door", board.node.file_path("door32.sys")};
    }
    door_call call(options);
    ASSERT_TRUE(call.wait_for_exit(10s));
    EXPECT_EQ(call.exit_status(), 1) << call.screen_dump();
    const std::string& error = call.standard_error();
    EXPECT_EQ(error.rfind("quarn-appgen: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.back(), '\n') << error;
    EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
    EXPECT_EQ(call.line_bytes(), "") << "the caller got something";
    EXPECT_EQ(directory_entries(board.app_dir), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    drop_files, door_refusal,
    testing::Values(refused_drop{"no_file", "", true, handle_target::socket, "door32.sys"},
                    refused_drop{"empty", "", false, handle_target::socket, "empty"},
                    refused_drop{"door32_lines_missing", first_lines(door32_sys_text(plain_fields()), 6), false,
                                 handle_target::socket, "line 7"},
                    refused_drop{"door_sys_lines_missing", first_lines(door_sys_text(plain_fields()), 30), false,
                                 handle_target::socket, "line 31"},
                    refused_drop{"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), false,
                                 handle_target::socket, "DOOR32.SYS"},
                    refused_drop{"overlong_line", with_line(7, std::string(100000, 'x')), false, handle_target::socket,
                                 "longer than"},
                    refused_drop{"handle_not_a_number", with_line(2, "seven"), false, handle_target::socket, "line 2"},
                    refused_drop{"user_number_garbage", with_line(5, "-3"), false, handle_target::socket, "line 5"},
                    refused_drop{"serial_line", with_line(1, "1"), false, handle_target::socket, "serial"},
                    refused_drop{"no_time_left", with_line(9, "0"), false, handle_target::socket, "time"},
                    refused_drop{"handle_a_regular_file", door32_sys_text(plain_fields()), false,
                                 handle_target::regular_file, "not an open socket"},
                    refused_drop{"handle_not_open", door32_sys_text(plain_fields()), false, handle_target::closed,
                                 "not an open socket"}),
    case_test_name);

// Title, menu, the distribution site's form with the given answers, and
// quit: every key typed at once once the title is there.
std::string whole_road_keys(const std::vector<std::string>& answers) {
    std::string keys = "A" + std::string(door_keys::doorway_up) + "\r";
    for (const std::string& answer : answers) keys += answer + "\r";
    return keys + "q";
}

// One caller from the connection to the end, on a thread of its own; what
// went wrong, or nothing.
std::string call_through(door_call& call, const std::string& keys) {
    if (auto shown = call.wait_until([&] { return call.was_shown("Press A Key"); }, 60s, "the title"); !shown)
        return shown.message();
    call.send(keys);
    if (auto ended = call.wait_for_exit(60s); !ended) return ended.message();
    if (call.exit_status() != 0)
        return "status " + std::to_string(call.exit_status().value_or(-1)) + "\n" + call.screen_dump();
    if (auto stream = ansi_bbs_stream(call); !stream) return stream.message();
    return {};
}

struct climbing_alias : named_case {
    std::string alias;
};

class door_alias : public testing::TestWithParam<climbing_alias> {};

// Whatever the alias, the caller's files stay in one directory of their own
// right inside the application directory, named by the user number and a
// safe form of the alias.
TEST_P(door_alias, never_leads_out_of_the_application_directory) {
    board_node board;
    door_call_options options = door_options(board);
    options.launch.fields.user_number = 12;
    options.launch.fields.alias = GetParam().alias;
    door_call call(options);
    const std::vector<std::string> answers(12, "");
    ASSERT_EQ(call_through(call, whole_road_keys(answers)), "");

    const std::set<std::string> made = directory_entries(board.app_dir);
    ASSERT_EQ(made.size(), 1u) << "one directory for the caller";
    const std::string name = *made.begin();
    ASSERT_EQ(name.rfind("12-", 0), 0u) << name;
    const std::string safe = name.substr(3);
    EXPECT_FALSE(safe.empty());
    EXPECT_LE(safe.size(), 64u) << name;
    EXPECT_NE(safe.front(), '.') << name;
    EXPECT_EQ(safe.find(".."), std::string::npos) << name;
    EXPECT_EQ(safe.find('/'), std::string::npos) << name;
    EXPECT_TRUE(std::none_of(safe.begin(), safe.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F;
    })) << testing::PrintToString(name);
    EXPECT_EQ(tree_entries(board.node.path()),
              (std::set<std::string>{"door32.sys", "applications", "applications/" + name,
                                     "applications/" + name + "/QUARNDIS.APP"}));
    EXPECT_EQ(permission_bits(board.app_dir + "/" + name), 0750u);
    EXPECT_FALSE(std::filesystem::exists(board.node.path() + "/../outside"));
}

INSTANTIATE_TEST_SUITE_P(aliases, door_alias,
                         testing::Values(climbing_alias{"parent_of_parent", "../../outside"},
                                         climbing_alias{"parent", ".."}, climbing_alias{"hidden", ".profile"},
                                         climbing_alias{"inner_climb", "a/../../outside"},
                                         climbing_alias{"absolute", "/etc/cron.d/x"},
                                         climbing_alias{"controls", "\x1b[2J\x07zed\x7f"}, climbing_alias{"empty", ""},
                                         climbing_alias{"dots", "...."}, climbing_alias{"long", std::string(200, 'z')}),
                         case_test_name);

constexpr int caller_count = 50;

// Each caller's own answers, so that a file of one in another's place shows.
std::vector<std::string> answers_of(int caller) {
    char phone[16];
    std::snprintf(phone, sizeof phone, "555000%04d", caller);
    return {"hut " + std::to_string(caller),
            "zed" + std::to_string(caller),
            "jo",
            "springfield",
            "ca",
            phone,
            "renegade",
            std::to_string(caller % 10),
            "1 gb",
            "quarn",
            "",
            ""};
}

std::string application_of(int caller) {
    char phone[24];
    std::snprintf(phone, sizeof phone, "(555)000-%04d", caller);
    return application_bytes({"Board Name: Hut " + std::to_string(caller), "Sysop Handle: Zed" + std::to_string(caller),
                              "Sysop Real Name: Jo", "Board City: Springfield", "     State: Ca",
                              std::string("Phone Number: ") + phone, "BBS Software: Renegade",
                              "Number of Nodes: " + std::to_string(caller % 10), "Hard Drive Size: 1 gb",
                              "Other Affils:", ": quarn", ": ", ": "});
}

// Every caller is a process of its own, as on a board's nodes.
TEST(door_callers, fifty_at_once_each_leave_their_whole_application_in_their_own_directory) {
    board_node board;
    callers_on_nodes callers(board, caller_count);
    const std::vector<std::string> outcomes = all_at_once(caller_count, [&](int caller) {
        return call_through(callers.call(caller), whole_road_keys(answers_of(caller)));
    });
    for (int caller = 0; caller < caller_count; ++caller) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(caller)], "") << "caller " << caller;
    }
    std::set<std::string> expected_directories;
    for (int caller = 0; caller < caller_count; ++caller) {
        const std::string name = std::to_string(caller + 1) + "-caller" + std::to_string(caller);
        expected_directories.insert(name);
        EXPECT_EQ(file_bytes(board.app_dir + "/" + name + "/QUARNDIS.APP"), application_of(caller)) << name;
        EXPECT_EQ(directory_entries(board.app_dir + "/" + name), std::set<std::string>{"QUARNDIS.APP"}) << name;
    }
    EXPECT_EQ(directory_entries(board.app_dir), expected_directories);
}

// Two nodes, one user: both finish the same form at about the same time;
// one whole application stays, exactly one of theirs.
TEST(door_callers, two_calls_of_one_user_leave_one_whole_application) {
    board_node board;
    board_node second_node;
    std::vector<std::unique_ptr<door_call>> calls;
    for (board_node* node : {&board, &second_node}) {
        door_call_options options = door_options(*node);
        options.launch.app_dir = board.app_dir;
        options.launch.fields.user_number = 5;
        options.launch.fields.alias = "Twin";
        calls.push_back(std::make_unique<door_call>(options));
    }
    const std::vector<std::string> outcomes = all_at_once(2, [&](int call) {
        return call_through(*calls[static_cast<std::size_t>(call)], whole_road_keys(answers_of(call)));
    });
    EXPECT_EQ(outcomes, std::vector<std::string>(2));
    const std::string kept = file_bytes(board.app_dir + "/5-Twin/QUARNDIS.APP");
    EXPECT_TRUE(kept == application_of(0) || kept == application_of(1)) << testing::PrintToString(kept);
    EXPECT_EQ(directory_entries(board.app_dir + "/5-Twin"), std::set<std::string>{"QUARNDIS.APP"});
}

// A stand-alone line (inetd, systemd-socket-activate --inetd): nothing
// names the callers, yet two at once and two one after another each keep
// their own application, in a directory of their connection's own.
TEST(door_callers, of_a_line_without_a_drop_file_each_keep_their_application) {
    board_node board;
    door_setup setup;
    setup.connection = door_connection::telnet_stdio;
    setup.drop = drop_file_kind::none;
    auto start_call = [&] { return std::make_unique<door_call>(door_options(board, setup)); };
    std::vector<std::unique_ptr<door_call>> at_once;
    at_once.push_back(start_call());
    at_once.push_back(start_call());
    const std::vector<std::string> outcomes = all_at_once(2, [&](int call) {
        return call_through(*at_once[static_cast<std::size_t>(call)], whole_road_keys(answers_of(call)));
    });
    EXPECT_EQ(outcomes, std::vector<std::string>(2));
    for (int call = 2; call < 4; ++call) {
        const std::unique_ptr<door_call> next = start_call();
        EXPECT_EQ(call_through(*next, whole_road_keys(answers_of(call))), "") << "caller " << call;
    }

    std::multiset<std::string> kept;
    const std::set<std::string> made = directory_entries(board.app_dir);
    EXPECT_EQ(made.size(), 4u);
    for (const std::string& name : made) {
        EXPECT_TRUE(connection_directory_named(name, "127.0.0.1")) << name;
        EXPECT_EQ(directory_entries(board.app_dir + "/" + name), std::set<std::string>{"QUARNDIS.APP"}) << name;
        EXPECT_EQ(permission_bits(board.app_dir + "/" + name), 0750u) << name;
        kept.insert(file_bytes(board.app_dir + "/" + name + "/QUARNDIS.APP"));
    }
    for (int call = 0; call < 4; ++call) EXPECT_EQ(kept.count(application_of(call)), 1u) << "caller " << call;
}

struct typed_enter : named_case {
    std::string enter;
    bool binary;  // the caller agrees to BINARY
};

class door_typed_ahead : public testing::TestWithParam<typed_enter> {};

// A caller who types the whole form without waiting (or a line that brings
// the keys in one piece): every Enter is one Enter and every letter after
// it a letter, with DOORWAY mode on.
TEST_P(door_typed_ahead, every_enter_is_one_and_no_letter_after_it_is_lost) {
    board_node board;
    door_call_options options = door_options(board);
    options.telnet.binary = GetParam().binary;
    door_call call(options);
    std::string keys = "A" + std::string(door_keys::doorway_up) + GetParam().enter;
    for (const std::string& answer : answers_of(3)) keys += answer + GetParam().enter;
    keys += "q";
    EXPECT_EQ(call_through(call, keys), "");
    EXPECT_EQ(file_bytes(board.caller_directory(1, "tester") + "/QUARNDIS.APP"), application_of(3));
}

INSTANTIATE_TEST_SUITE_P(enters, door_typed_ahead,
                         testing::Values(typed_enter{"cr_nul", std::string("\r\0", 2), false},
                                         typed_enter{"cr_lf", "\r\n", false}, typed_enter{"cr", "\r", false},
                                         typed_enter{"cr_nul_binary", std::string("\r\0", 2), true},
                                         typed_enter{"cr_lf_binary", "\r\n", true},
                                         typed_enter{"cr_binary", "\r", true}),
                         case_test_name);

// The caller's directory is swapped for a symbolic link to somewhere else
// while the call goes on, at the title or while the caller fills in the
// form: the application still lands in the directory the door opened at the
// start, and nothing goes through the link.
TEST(door_callers, a_directory_swapped_mid_call_keeps_the_application) {
    for (const char* swapped_at : {"Press A Key", "Board Name"}) {
        SCOPED_TRACE(swapped_at);
        board_node board;
        door_call call(door_options(board));
        ASSERT_TRUE(call.wait_until([&] { return call.was_shown("Press A Key"); }, 60s, "the title"));
        const std::string opened = board.caller_directory(1, "tester");
        const std::string moved = board.node.path() + "/moved";
        const std::string elsewhere = board.node.path() + "/elsewhere";
        const auto swap = [&] {
            std::filesystem::rename(opened, moved);
            std::filesystem::create_directory(elsewhere);
            std::filesystem::create_directory_symlink(elsewhere, opened);
        };
        if (std::string_view(swapped_at) == "Press A Key") swap();
        call.send("A" + std::string(door_keys::doorway_up) + "\r");
        ASSERT_TRUE(call.wait_until([&] { return call.was_shown("Board Name"); }, 60s, "the form"));
        if (std::string_view(swapped_at) == "Board Name") swap();
        std::string keys;
        for (const std::string& answer : answers_of(4)) keys += answer + "\r";
        call.send(keys + "q");
        ASSERT_TRUE(call.wait_for_exit(60s));
        EXPECT_EQ(call.exit_status(), 0) << call.screen_dump();
        EXPECT_EQ(file_bytes(moved + "/QUARNDIS.APP"), application_of(4));
        EXPECT_EQ(directory_entries(moved), std::set<std::string>{"QUARNDIS.APP"});
        EXPECT_EQ(directory_entries(elsewhere), std::set<std::string>{});
    }
}

}  // namespace
