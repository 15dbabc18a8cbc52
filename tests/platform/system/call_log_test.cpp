// The log of calls: its lines' time stamps and form, outside text that can
// never break a line, a log that cannot be written said once, and the
// notice command started apart from the call, its output and end logged.
#include "platform/system/call_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "platform/system/notice_command.h"
#include "support/named_case.h"
#include "support/scratch_directory.h"

namespace {
using namespace std::chrono_literals;

struct stamp_case {
    std::time_t when;
    const char* text;
};

class call_log_stamps : public testing::TestWithParam<stamp_case> {};

TEST_P(call_log_stamps, are_the_utc_date_and_time) {
    char text[21];
    call_log_stamp(GetParam().when, text);
    EXPECT_STREQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(times, call_log_stamps,
                         testing::Values(stamp_case{0, "1970-01-01T00:00:00Z"},
                                         stamp_case{951782400, "2000-02-29T00:00:00Z"},
                                         stamp_case{1799102119, "2027-01-04T22:35:19Z"},
                                         stamp_case{4102444799, "2099-12-31T23:59:59Z"},
                                         stamp_case{-1, "1969-12-31T23:59:59Z"}));

TEST(call_log_stamps, agree_with_the_c_library_over_many_days) {
    for (std::time_t when = 0; when < 4102444800; when += 86400 * 37 + 3601) {
        std::tm utc{};
        gmtime_r(&when, &utc);
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &utc);
        char text[21];
        call_log_stamp(when, text);
        ASSERT_STREQ(text, expected) << when;
    }
}

struct escape_case : named_case {
    std::string text;
    std::string logged;
};

class call_log_texts : public testing::TestWithParam<escape_case> {};

TEST_P(call_log_texts, never_break_or_forge_a_line) { EXPECT_EQ(call_log_text(GetParam().text), GetParam().logged); }

INSTANTIATE_TEST_SUITE_P(
    outside_text, call_log_texts,
    testing::Values(escape_case{"plain", "Ace of Spades", "Ace of Spades"},
                    escape_case{"line_feed", "Ace\n2027-01-01T00:00:00Z quarn-appgen[1]: call ends",
                                "Ace\\x0a2027-01-01T00:00:00Z quarn-appgen[1]: call ends"},
                    escape_case{"carriage_return_and_escape", "a\r\x1b[2Jb", "a\\x0d\\x1b[2Jb"},
                    escape_case{"quote_and_backslash", "a\"b\\c", "a\\x22b\\x5cc"},
                    escape_case{"utf8_kept", "Jos\xc3\xa9 \xe2\x96\x88", "Jos\xc3\xa9 \xe2\x96\x88"},
                    escape_case{"code_page_437_byte", "Jos\x82", "Jos\\x82"},
                    escape_case{"cut_sequence", "a\xe2\x96", "a\\xe2\\x96"},
                    escape_case{"nul_and_del", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"}),
    case_test_name);

TEST(call_log_lines, carry_time_id_and_event_and_are_cut_before_their_line_feed) {
    EXPECT_EQ(call_log_line(1799102119, 4242, "call begins: node 3"),
              "2027-01-04T22:35:19Z quarn-appgen[4242]: call begins: node 3\n");
    const std::string long_line = call_log_line(0, 1, std::string(call_log_line_limit * 2, 'x'));
    EXPECT_EQ(long_line.size(), call_log_line_limit);
    EXPECT_EQ(long_line.back(), '\n');
    EXPECT_EQ(std::count(long_line.begin(), long_line.end(), '\n'), 1);
}

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(call_log_writing, appends_whole_lines_and_says_a_failure_once) {
    scratch_directory scratch;
    const std::string path = scratch.file_path("calls.log");
    scratch.write_file("calls.log", "an earlier line\n");
    call_log_open(path.c_str());
    ASSERT_TRUE(call_log_active());
    call_log_event("call begins: node 1");
    call_log_event("call ends: quit, lasted 3 s");
    const std::string text = file_text(path);
    const std::regex line("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z quarn-appgen\\[" +
                          std::to_string(getpid()) + "\\]: call (begins: node 1|ends: quit, lasted 3 s)\n");
    ASSERT_EQ(text.rfind("an earlier line\n", 0), 0u) << text;
    std::string rest = text.substr(16);
    for (int at = 0; at < 2; ++at) {
        const std::size_t end = rest.find('\n') + 1;
        EXPECT_TRUE(std::regex_match(rest.substr(0, end), line)) << rest;
        rest.erase(0, end);
    }
    EXPECT_EQ(rest, "");

    // A log where none can be made: said once, and nothing else happens.
    testing::internal::CaptureStderr();
    call_log_open(scratch.file_path("no/such/dir/calls.log").c_str());
    call_log_event("call begins: node 2");
    call_log_event("call ends: quit, lasted 1 s");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(call_log_active());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("cannot write the log"), std::string::npos) << said;
    EXPECT_NE(said.find("No such file or directory"), std::string::npos) << said;

    // A full disk: the device that takes nothing.
    testing::internal::CaptureStderr();
    call_log_open("/dev/full");
    ASSERT_TRUE(call_log_active());
    call_log_event("call begins: node 3");
    call_log_event("call ends: quit, lasted 1 s");
    const std::string full = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 1) << full;
    EXPECT_NE(full.find("No space left on device"), std::string::npos) << full;
}

// Reads the log until it holds `wanted`, for up to `limit`.
std::string log_with(const std::string& path, const std::string& wanted, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string text = file_text(path);
    while (text.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
        text = file_text(path);
    }
    return text;
}

class notice_commands : public testing::Test {
protected:
    void SetUp() override {
        log_path = scratch.file_path("calls.log");
        call_log_open(log_path.c_str());
    }
    std::string script(const std::string& name, const std::string& body) {
        scratch.write_file(name, "#!/bin/sh\n" + body);
        chmod(scratch.file_path(name).c_str(), 0755);
        return scratch.file_path(name);
    }
    scratch_directory scratch;
    std::string log_path;
};

TEST_F(notice_commands, get_the_path_as_their_one_argument_and_their_output_goes_to_the_log) {
    const std::string seen = scratch.file_path("seen");
    const std::string command =
        script("tell", "printf '%s|%s\\n' \"$#\" \"$1\" > '" + seen +
                           "'\necho 'sent to the group'\necho 'and a second\\033[2J line' >&2\n");
    const auto started = std::chrono::steady_clock::now();
    notice_start(command, "/srv/apps/12-Ace/QUARNCOD.APP");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << "the call waited for the notice";
    const std::string text = log_with(log_path, "notice done", 10s);
    EXPECT_EQ(file_text(seen), "1|/srv/apps/12-Ace/QUARNCOD.APP\n");
    EXPECT_NE(text.find("]: notice started: " + command + " /srv/apps/12-Ace/QUARNCOD.APP (pid "), std::string::npos)
        << text;
    EXPECT_NE(text.find("]: notice output: sent to the group\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]: notice output: and a second\\x1b[2J line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]: notice done: " + command + "\n"), std::string::npos) << text;
}

TEST_F(notice_commands, that_fail_hang_or_are_missing_are_logged_and_left) {
    const std::string failing = script("fail", "exit 3\n");
    const std::string hanging = script("hang", "exec sleep 30\n");
    const auto started = std::chrono::steady_clock::now();
    notice_start(failing, "a.APP");
    notice_start(hanging, "b.APP", 1000ms);
    notice_start("no-such-notice-command", "c.APP");
    notice_start(scratch.file_path("calls.log"), "d.APP");  // not executable
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << "the call waited for the notices";
    const std::string text = log_with(log_path, "notice killed", 10s);
    EXPECT_NE(text.find("]: notice failed: " + failing + ", exit status 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]: notice killed: " + hanging + ", still running after 1 s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]: notice not started: no-such-notice-command: not found on PATH\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("]: notice not started: " + scratch.file_path("calls.log") + ": Permission denied\n"),
              std::string::npos)
        << text;
}

}  // namespace
