// Signals that end the program, in the menu, in a form's field and in the
// middle of an animation, and crashes from the test-only crash switch: the
// terminal is handed back (its modes, the cursor shown, lines wrapping), the
// application file of an open form stays empty, and the program ends by the
// signal itself.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"

namespace {
using namespace robustness;

enum class moment {
    menu,       // the role menu waits for a key
    field,      // the first field of the ANSI artist's form waits for a key
    animation,  // the form's title and labels are being drawn
};

const char* moment_name(moment at) {
    switch (at) {
    case moment::menu: return "in_the_menu";
    case moment::field: return "in_a_field";
    case moment::animation: return "during_an_animation";
    }
    return "?";
}

// No core files from the signals that would write one.
void without_core_files() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// Brings the program to the moment; true when a form (and its file) is open.
testing::AssertionResult reach(terminal_session& session, moment at) {
    if (auto waited = session.wait_for_input_wait(); !waited) return waited;
    session.send("A");
    if (auto waited = session.wait_for_input_wait(); !waited) return waited;
    if (at == moment::menu) return testing::AssertionSuccess();
    session.send(terminal_keys::enter);
    if (at == moment::field) return session.wait_for_input_wait(std::chrono::seconds{30});
    return until_in_pause(session.pid(), std::chrono::seconds{10});
}

// The last row that shows something (a glyph, or a background colour), as
// the terminal shows it now.
int lowest_shown_row(const terminal_session& session) {
    for (int row = session.rows(); row >= 1; --row) {
        for (int column = 1; column <= session.columns(); ++column) {
            if (session.glyph(column, row) != U' ' || session.background(column, row) > 0) return row;
        }
    }
    return 0;
}

// What every ending by a signal must leave: the shell's output comes below
// the picture, not over it.
void expect_terminal_handed_back(terminal_session& session, const scratch_directory& directory, moment at,
                                 std::optional<int> lowest_row_before) {
    const int lowest = lowest_shown_row(session);
    EXPECT_EQ(session.cursor_column(), 1) << session.screen_dump();
    EXPECT_EQ(session.cursor_row(), lowest + 1) << session.screen_dump();
    if (lowest_row_before) {
        // At the bottom a new line has moved the picture up by one.
        EXPECT_EQ(lowest, std::min(*lowest_row_before, session.rows() - 1)) << session.screen_dump();
    }
    EXPECT_TRUE(session.cursor_visible()) << session.screen_dump();
    EXPECT_EQ(session.last_private_mode(7), true) << "autowrap is not turned back on";
    EXPECT_TRUE(modes_handed_back(session_terminal_modes()));
    const std::optional<std::string> file = read_file(directory.file_path("QUARNANS.APP"));
    if (at == moment::menu) {
        EXPECT_EQ(file, std::nullopt);
    } else {
        EXPECT_EQ(file, std::string()) << "the open form's file is not empty";
    }
}

struct ending_signal {
    int number;
    moment at;
};

std::string case_name(const ending_signal& ending) {
    return std::string(sigabbrev_np(ending.number)) + "_" + moment_name(ending.at);
}

void PrintTo(const ending_signal& ending, std::ostream* out) { *out << case_name(ending); }

class ending_by_signal : public testing::TestWithParam<ending_signal> {};

TEST_P(ending_by_signal, hands_the_terminal_back_and_ends_by_the_signal) {
    without_core_files();
    const ending_signal& ending = GetParam();
    appgen_terminal program;
    terminal_session& session = program.session;
    ASSERT_TRUE(reach(session, ending.at));
    // During an animation the picture grows until the signal: there only
    // the picture as it ended is known.
    const int lowest_before = lowest_shown_row(session);
    ASSERT_EQ(kill(session.pid(), ending.number), 0);
    const program_ending ended = await_ending(session.pid(), std::chrono::seconds{10});
    ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{10}));
    EXPECT_EQ(ended.signal_number, ending.number) << ended;
    expect_terminal_handed_back(session, program.directory, ending.at,
                                ending.at == moment::animation ? std::nullopt : std::optional<int>(lowest_before));
}

std::vector<ending_signal> all_endings() {
    std::vector<ending_signal> endings;
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        for (moment at : {moment::menu, moment::field, moment::animation}) endings.push_back({number, at});
    return endings;
}

INSTANTIATE_TEST_SUITE_P(robustness, ending_by_signal, testing::ValuesIn(all_endings()),
                         [](const testing::TestParamInfo<ending_signal>& info) { return case_name(info.param); });


struct crash {
    const char* how;  // the value of QUARN_TEST_CRASH
    int signal_number;
    moment at;
};

void PrintTo(const crash& fault, std::ostream* out) { *out << fault.how << "_" << moment_name(fault.at); }

class ending_by_crash : public testing::TestWithParam<crash> {};

TEST_P(ending_by_crash, hands_the_terminal_back_and_ends_by_the_crash_signal) {
    without_core_files();
    const crash& fault = GetParam();
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    options.program = QUARN_APPGEN_CRASH_PATH;  // the program built with its crash switch live
    options.environment["QUARN_TEST_CRASH"] = fault.how;
    // The address sanitizer would report the fault itself and exit.
    options.environment["ASAN_OPTIONS"] += ":handle_segv=0:handle_abort=0";
    terminal_session session(options);
    ASSERT_TRUE(reach(session, fault.at));
    const int lowest_before = lowest_shown_row(session);
    session.send("\x1b[24~");  // F12: its scan code sets off the switch
    const program_ending ended = await_ending(session.pid(), std::chrono::seconds{10});
    ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{10}));
    EXPECT_EQ(ended.signal_number, fault.signal_number) << ended;
    expect_terminal_handed_back(session, directory, fault.at, lowest_before);
}

const crash crashes[] = {
    {"segv", SIGSEGV, moment::menu},
    {"segv", SIGSEGV, moment::field},
    {"abort", SIGABRT, moment::menu},
    {"abort", SIGABRT, moment::field},
};

INSTANTIATE_TEST_SUITE_P(robustness, ending_by_crash, testing::ValuesIn(crashes),
                         [](const testing::TestParamInfo<crash>& info) {
                             return std::string(info.param.how) + "_" + moment_name(info.param.at);
                         });
}  // namespace
