// What the group gets of its callers: the log of calls (a line for each
// start, application and end, whichever way a call ends, and whole lines
// with twenty callers at once), the notice command (given the new file's
// path, and never holding the caller when it fails or hangs), and the
// reviewer's reader of what the callers left.
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "door_setup.h"
#include "terminal_session.h"
#include "support/command_output.h"
#include "support/named_case.h"

namespace {
using namespace std::chrono_literals;

// Every line of the log: time, the door's id, the event.
const std::regex log_line(
    "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z quarn-appgen\\[([0-9]+)\\]: ([a-z]+ [a-z]+)(: .*)?");

std::vector<std::string> log_lines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + " [no line feed]");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The keys from the title to the quit, through the distribution site's form.
std::string keys_to_the_quit() {
    std::string keys = "A" + std::string(door_keys::doorway_up) + "\r";
    for (const std::string& answer : distribution_site_answers()) keys += answer + "\r";
    return keys + "q";
}

testing::AssertionResult title_up(door_call& call) {
    return call.wait_until([&] { return call.was_shown("Press A Key"); }, 30s, "the title");
}

// The first line of a log whose event starts so, or "".
std::string line_of(const std::vector<std::string>& lines, const std::string& event) {
    for (const std::string& line : lines)
        if (line.find("]: " + event) != std::string::npos) return line;
    return "";
}

enum class call_end { quit, hang_up, time_limit, inactivity, signal };

struct call_ending : named_case {
    call_end how;
    const char* logged;  // the end's words in the log
};

class door_call_log : public testing::TestWithParam<call_ending> {};

// However a call ends, its start and its end are in the log, the end in the
// sysop's words, and the door ends as it would without a log.
TEST_P(door_call_log, has_the_calls_start_and_how_it_ended) {
    const call_ending& entry = GetParam();
    board_node board;
    door_call_options options = door_options(board);
    const std::string log = board.node.file_path("calls.log");
    options.launch.arguments = {"--log", log};
    options.launch.fields.node = 3;
    options.launch.fields.user_number = 12;
    options.launch.fields.alias = "Ace \"The\" Spade";
    if (entry.how == call_end::time_limit) {
        options.launch.fields.minutes_left = 1;
        options.launch.environment["QUARN_TEST_BOARD_SPEED"] = "30";
    }
    if (entry.how == call_end::inactivity) options.launch.idle_seconds = 1;
    door_call call(options);
    ASSERT_TRUE(title_up(call));
    switch (entry.how) {
    case call_end::quit:
        call.send(keys_to_the_quit());
        break;
    case call_end::hang_up:
        call.hang_up();
        break;
    case call_end::signal:
        call.signal(SIGTERM);
        break;
    case call_end::time_limit:
    case call_end::inactivity:
        break;
    }
    ASSERT_TRUE(call.wait_for_exit(30s));
    const std::map<call_end, int> statuses = {
        {call_end::quit, 0}, {call_end::hang_up, 3}, {call_end::time_limit, 4}, {call_end::inactivity, 5}};
    if (entry.how == call_end::signal) {
        EXPECT_EQ(call.end_signal(), SIGTERM);
    } else {
        EXPECT_EQ(call.exit_status(), statuses.at(entry.how)) << call.screen_dump();
    }
    EXPECT_FALSE(call.session_left());

    const std::vector<std::string> lines = log_lines(log);
    ASSERT_EQ(lines.size(), entry.how == call_end::quit ? 3u : 2u) << testing::PrintToString(lines);
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, log_line)) << line;
    const std::string id = "[" + std::to_string(call.pid()) + "]";
    for (const std::string& line : lines) EXPECT_NE(line.find(id), std::string::npos) << line;
    const std::regex begins(
        ".*]: call begins: node 3, user 12, alias \"Ace \\\\x22The\\\\x22 Spade\", "
        "peer 127\\.0\\.0\\.1:[0-9]+, telnet, directory .*/applications/12-Ace__The__Spade");
    EXPECT_TRUE(std::regex_match(lines.front(), begins)) << lines.front();
    EXPECT_TRUE(std::regex_match(lines.back(),
                                 std::regex(std::string(".*]: call ends: ") + entry.logged + ", lasted [0-9]+ s")))
        << lines.back();
    if (entry.how == call_end::quit) {
        EXPECT_TRUE(std::regex_match(lines[1], std::regex(".*]: application completed: distribution site, /.*/"
                                                          "applications/12-Ace__The__Spade/QUARNDIS\\.APP")))
            << lines[1];
    }
}

INSTANTIATE_TEST_SUITE_P(endings, door_call_log,
                         testing::Values(call_ending{"quit", call_end::quit, "quit"},
                                         call_ending{"hang_up", call_end::hang_up, "hang-up"},
                                         call_ending{"time_limit", call_end::time_limit, "time limit"},
                                         call_ending{"inactivity", call_end::inactivity, "inactivity limit"},
                                         call_ending{"signal", call_end::signal, "signal SIGTERM"}),
                         case_test_name);

// A door that cannot run logs why, in the one line it says on standard error.
TEST(door_call_log, has_the_reason_of_a_refused_call) {
    board_node board;
    door_call_options options = door_options(board);
    options.launch.drop_file_text = "";
    const std::string log = board.node.file_path("calls.log");
    options.launch.arguments = {"--log", log};
    door_call call(options);
    ASSERT_TRUE(call.wait_for_exit(10s));
    EXPECT_EQ(call.exit_status(), 1);
    const std::vector<std::string> lines = log_lines(log);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(std::regex_match(lines[0], log_line)) << lines[0];
    const std::string said = call.standard_error().substr(std::string("quarn-appgen: ").size());
    EXPECT_NE(lines[0].find("]: call refused: " + said.substr(0, said.size() - 1)), std::string::npos)
        << lines[0] << "\n"
        << call.standard_error();
}

// Twenty callers at once, each a process of its own writing the one log:
// every line whole, and each call's three lines in their order.
TEST(door_call_log, of_twenty_callers_at_once_has_no_torn_line) {
    constexpr int logged_callers = 20;
    board_node board;
    const std::string log = board.node.file_path("calls.log");
    callers_on_nodes callers(board, logged_callers, [&](door_call_options& options) {
        options.launch.arguments = {"--log", log};
    });
    const std::vector<std::string> outcomes = all_at_once(logged_callers, [&](int caller) -> std::string {
        door_call& call = callers.call(caller);
        if (auto shown = title_up(call); !shown) return shown.message();
        call.send(keys_to_the_quit());
        if (auto ended = call.wait_for_exit(60s); !ended) return ended.message();
        return "";
    });
    for (int caller = 0; caller < logged_callers; ++caller) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(caller)], "") << "caller " << caller;
        EXPECT_EQ(callers.call(caller).exit_status(), 0) << "caller " << caller;
    }

    const std::vector<std::string> lines = log_lines(log);
    EXPECT_EQ(lines.size(), 3u * logged_callers);
    std::map<std::string, std::vector<std::string>> events_by_call;
    for (const std::string& line : lines) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, log_line)) << testing::PrintToString(line);
        events_by_call[parts[1]].push_back(parts[2]);
    }
    EXPECT_EQ(events_by_call.size(), static_cast<std::size_t>(logged_callers));
    for (const auto& [id, events] : events_by_call) {
        EXPECT_EQ(events, (std::vector<std::string>{"call begins", "application completed", "call ends"})) << id;
    }
    for (int caller = 0; caller < logged_callers; ++caller) {
        const std::string alias = "caller" + std::to_string(caller);
        EXPECT_NE(line_of(lines, "call begins: node " + std::to_string(caller + 1) + ", user " +
                                     std::to_string(caller + 1) + ", alias \"" + alias + "\""),
                  "")
            << alias;
    }
}

// The terminal edition's run is a call too: at the console, its end logged
// whether it quits or is ended by a signal, which it then ends by as well.
TEST(terminal_call_log, has_the_runs_start_and_end) {
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "quit");
        scratch_directory directory;
        const std::string log = directory.file_path("calls.log");
        session_options options = appgen_options(directory, {});
        options.arguments = {"--log", log};
        terminal_session session(options);
        session.send(by_signal ? "A" : "Aq");  // taken in order once the title waits
        if (by_signal) {
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (log_lines(log).empty() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(20ms);
            std::this_thread::sleep_for(300ms);
            kill(session.pid(), SIGTERM);
        }
        ASSERT_TRUE(session.wait_for_exit());
        if (by_signal) {
            EXPECT_EQ(session.ending_signal(), SIGTERM);
        } else {
            EXPECT_EQ(session.exit_status(), 0);
        }
        EXPECT_NE(session.transcript().rfind("\x1b[?25h"), std::string::npos) << "the cursor is shown again";
        const std::vector<std::string> lines = log_lines(log);
        ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(".*]: call begins: node -, user -, alias -, peer -, "
                                                          "console, directory \\.")))
            << lines[0];
        EXPECT_TRUE(
            std::regex_match(lines[1], std::regex(std::string(".*]: call ends: ") +
                                                  (by_signal ? "signal SIGTERM" : "quit") + ", lasted [0-9]+ s")))
            << lines[1];
    }
}

enum class notice_kind { succeeds, fails, hangs };

struct notice_case : named_case {
    notice_kind kind;
    const char* body;    // of the notice's script
    const char* logged;  // how its end is logged: its last line
    const char* output;  // a line of its output, in the log
};

class door_notice : public testing::TestWithParam<notice_case> {};

// The notice command gets the application's path; whether it succeeds,
// fails or hangs, the caller's call goes on and ends as it would without it.
TEST_P(door_notice, gets_the_new_files_path_and_never_holds_the_caller) {
    const notice_case& entry = GetParam();
    board_node board;
    const std::string seen = board.node.file_path("seen");
    board.node.write_file("notice", std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + seen + "'\n" + entry.body);
    chmod(board.node.file_path("notice").c_str(), 0755);
    door_call_options options = door_options(board);
    const std::string log = board.node.file_path("calls.log");
    options.launch.arguments = {"--log", log, "--on-application", board.node.file_path("notice")};
    door_call call(options);
    ASSERT_TRUE(title_up(call));
    call.send(keys_to_the_quit());
    ASSERT_TRUE(call.wait_for_exit(20s));
    EXPECT_EQ(call.exit_status(), 0) << call.screen_dump();
    EXPECT_FALSE(call.session_left()) << "a process of the door's session is left";
    std::vector<std::string> lines = log_lines(log);
    EXPECT_NE(line_of(lines, "call ends: quit"), "") << testing::PrintToString(lines);
    if (entry.kind == notice_kind::hangs) {
        EXPECT_EQ(line_of(lines, entry.logged), "") << "the call's end waited for the notice";
    }

    const std::string file = board.caller_directory(1, "tester") + "/QUARNDIS.APP";
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (line_of(lines, entry.logged).empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        lines = log_lines(log);
    }
    std::ifstream seen_file(seen);
    const std::string arguments{std::istreambuf_iterator<char>(seen_file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(arguments, file + "\n") << "one argument, the path";
    EXPECT_NE(line_of(lines, "notice started: " + board.node.file_path("notice") + " " + file), "")
        << testing::PrintToString(lines);
    EXPECT_NE(line_of(lines, entry.logged), "") << testing::PrintToString(lines);
    if (*entry.output) {
        EXPECT_NE(line_of(lines, std::string("notice output: ") + entry.output), "") << testing::PrintToString(lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    commands, door_notice,
    testing::Values(notice_case{"succeeds", notice_kind::succeeds, "echo 'mail sent'\n", "notice done: ", "mail sent"},
                    notice_case{"fails", notice_kind::fails, "echo 'no route' >&2\nexit 3\n",
                                "notice failed: ", "no route"},
                    notice_case{"hangs", notice_kind::hangs, "exec sleep 2\n", "notice done: ", ""}),
    case_test_name);

// The reader as a reviewer runs it: its output and exit status.
std::pair<std::string, int> run_reader(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {QUARN_APPGEN_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const command_result run = command_output(command);
    return {run.output, run.status};
}

// The reviewer lists what the callers left and reads it as UTF-8, the code
// page 437 converted as Python's own table does it.
TEST(door_reader, lists_the_callers_applications_and_shows_one_as_utf8) {
    board_node board;
    door_call call(door_options(board));
    ASSERT_TRUE(title_up(call));
    call.send(keys_to_the_quit());
    ASSERT_TRUE(call.wait_for_exit(20s));
    const std::string file = board.caller_directory(1, "tester") + "/QUARNDIS.APP";

    const auto [listing, listed] = run_reader({"--applications", board.app_dir});
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(
        std::regex_match(listing, std::regex("COMPLETED +ROLE +SIZE +CALLER +FILE\n"
                                             "[0-9-]{10}T[0-9:]{8}Z +distribution site +" +
                                             std::to_string(file_bytes(file).size()) + " +1-tester +" + file + "\n")))
        << listing;
    const auto [json, listed_json] = run_reader({"--applications", board.app_dir, "--json"});
    EXPECT_EQ(listed_json, 0);
    EXPECT_TRUE(std::regex_match(json, std::regex("\\{\"completed\":\"[0-9-]{10}T[0-9:]{8}Z\",\"caller\":\"1-tester\","
                                                  "\"role\":\"distribution site\",\"role_number\":6,\"size\":[0-9]+,"
                                                  "\"file\":\"" +
                                                  file + "\"\\}\n")))
        << json;

    const auto [text, shown] = run_reader({"--show", file});
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(text, python_cp437_text(file));
    EXPECT_NE(text.find("Board Name: Caf\xc3\xa9 Hut\n"), std::string::npos) << text;

    // Not an application: one line saying so, and status 1.
    board.node.write_file("QUARNCOD.APP", "Handle: x\r\n");
    EXPECT_EQ(run_reader({"--show", board.node.file_path("QUARNCOD.APP")}), (std::pair<std::string, int>{"", 1}));
}

}  // namespace
