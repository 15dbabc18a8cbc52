// Signals that end the program, in the menu, in a form's field and in the
// middle of an animation, every other signal whose default action ends it,
// also while the first frame is on its way, and crashes from the test-only
// crash switch: the terminal is handed back (its modes, the cursor shown,
// lines wrapping), the application file of an open form stays empty, and
// the program ends by the signal itself. A standard error whose reader has
// gone ends nothing.
#include <signal.h>
#include <sys/resource.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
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
    case moment::menu:
        return "in_the_menu";
    case moment::field:
        return "in_a_field";
    case moment::animation:
        return "during_an_animation";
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
    appgen_terminal program({.speed = catchable_speed});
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
                         [](const testing::TestParamInfo<ending_signal>& test) { return case_name(test.param); });

// The terminal's settings as `stty -g` prints them, read through the master
// side (whose settings are those of the program's side).
std::string stty_settings(int terminal) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        dup2(terminal, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string text;
    char bytes[512];
    for (ssize_t count; (count = read(output[0], bytes, sizeof bytes)) > 0;)
        text.append(bytes, static_cast<std::size_t>(count));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "stty failed";
    return text;
}

// What a fresh pseudo-terminal has: the settings the program found.
std::string fresh_stty_settings() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
    std::string settings = stty_settings(master);
    close(master);
    return settings;
}

enum class stage {
    title,        // the title screen waits for its key
    field,        // the first field of the ANSI artist's form waits for a key
    first_frame,  // the title's first frame is on its way, the terminal taking no more for now
};

const char* stage_name(stage at) {
    switch (at) {
    case stage::title:
        return "at_the_title";
    case stage::field:
        return "in_a_field";
    case stage::first_frame:
        return "in_the_first_frame";
    }
    return "?";
}

std::string signal_name(int number) {
    if (number == SIGRTMIN) return "RTMIN";
    if (number == SIGRTMAX) return "RTMAX";
    if (number > SIGRTMIN && number < SIGRTMAX) return "RTMIN_plus_" + std::to_string(number - SIGRTMIN);
    return sigabbrev_np(number);
}

struct other_ending {
    int number;
    stage at;
};

void PrintTo(const other_ending& ending, std::ostream* out) {
    *out << signal_name(ending.number) << "_" << stage_name(ending.at);
}

// In the child before the program starts: the terminal's buffers filled
// with NUL bytes (which a terminal shows as nothing), so that the program's
// first write waits for the terminal to take it, as on a slow line.
void fill_terminal_output() {
    static const char nothing[1024] = {};
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    while (write(STDOUT_FILENO, nothing, sizeof nothing) > 0) {
    }
    while (write(STDOUT_FILENO, nothing, 1) > 0) {
    }
    fcntl(STDOUT_FILENO, F_SETFL, flags);
}

// The program blocked in its first frame's write, with a part of the frame
// through: while the program is stopped, the terminal takes filling until it
// has room again (a buffer's worth, less than the frame); continued, the
// program fills that room and waits once more.
testing::AssertionResult inside_the_first_frame(pid_t pid) {
    const auto start = std::chrono::steady_clock::now();
    unsigned long long count = 0;
    while (!blocked_in_write(pid, STDOUT_FILENO, count)) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds{10})
            return testing::AssertionFailure() << "the program never waited in a write";
        std::this_thread::sleep_for(std::chrono::microseconds{200});
    }
    if (count < 4096) return testing::AssertionFailure() << "the first write is only " << count << " bytes";
    const int program_side =
        open(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (program_side < 0) return testing::AssertionFailure() << "cannot open the program's terminal";
    kill(pid, SIGSTOP);
    while (process_state(pid) != 'T') std::this_thread::sleep_for(std::chrono::microseconds{200});
    bool room = false;
    for (int taken = 0; !room && taken < 1 << 20; taken += 256) {
        char filling[256];
        if (read(session_master_fd(), filling, sizeof filling) <= 0) break;
        pollfd side{program_side, POLLOUT, 0};
        room = poll(&side, 1, 0) == 1 && (side.revents & POLLOUT);
    }
    close(program_side);
    kill(pid, SIGCONT);
    if (!room) return testing::AssertionFailure() << "the terminal never had room";
    while (process_state(pid) == 'T') std::this_thread::sleep_for(std::chrono::microseconds{200});
    std::this_thread::sleep_for(std::chrono::milliseconds{20});  // the program's bytes go out meanwhile
    if (!blocked_in_write(pid, STDOUT_FILENO, count))
        return testing::AssertionFailure() << "the program is no longer in its first write";
    return testing::AssertionSuccess();
}

class ending_signal_at_each_stage : public testing::TestWithParam<other_ending> {};

TEST_P(ending_signal_at_each_stage, hands_the_terminal_back_and_ends_by_the_signal) {
    without_core_files();
    const other_ending& ending = GetParam();
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    if (ending.at == stage::first_frame) {
        options.in_child = fill_terminal_output;
        // A type whose terminal erases nothing in colour: the title's first
        // frame is drawn cell by cell, longer than a buffer's worth.
        options.environment["TERM"] = "screen";
    }
    terminal_session session(options);
    switch (ending.at) {
    case stage::title:
        ASSERT_TRUE(session.wait_for_input_wait());
        break;
    case stage::field:
        ASSERT_TRUE(reach(session, moment::field));
        break;
    case stage::first_frame:
        ASSERT_TRUE(inside_the_first_frame(session.pid()));
        break;
    }
    ASSERT_EQ(kill(session.pid(), ending.number), 0);
    // Read on meanwhile: the hand-back's bytes wait for the terminal too.
    ASSERT_TRUE(session.wait_for_exit(std::chrono::seconds{10}));
    EXPECT_EQ(session.ending_signal(), ending.number) << "exit status " << session.exit_status().value_or(-1);
    // Not a test of nothing: the frame had begun to change the terminal.
    EXPECT_NE(session.transcript().find("\x1b[?25l"), std::string::npos) << "the cursor was never hidden";
    EXPECT_EQ(stty_settings(session_master_fd()), fresh_stty_settings());
    EXPECT_TRUE(session.cursor_visible()) << session.screen_dump();
    EXPECT_EQ(session.last_private_mode(7), true) << "autowrap is not turned back on";
    EXPECT_EQ(session.cursor_column(), 1) << session.screen_dump();
}

std::vector<other_ending> other_endings() {
    std::vector<other_ending> endings;
    for (int number : {SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGIO, SIGRTMIN,
                       SIGRTMIN + 1, SIGRTMAX})
        for (stage at : {stage::title, stage::field, stage::first_frame}) endings.push_back({number, at});
    // The first frame for the endings of the table above too.
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) endings.push_back({number, stage::first_frame});
    return endings;
}

INSTANTIATE_TEST_SUITE_P(robustness, ending_signal_at_each_stage, testing::ValuesIn(other_endings()),
                         [](const testing::TestParamInfo<other_ending>& test) {
                             return signal_name(test.param.number) + "_" + stage_name(test.param.at);
                         });

// Standard error into a pipe whose reader has gone (`2>&1 | head -1` after
// head has ended): the lines of libraries go nowhere, the program goes on.
TEST(broken_standard_error, stops_the_forwarding_and_ends_nothing) {
    scratch_directory directory;
    session_options options = appgen_options(directory, {});
    options.environment["QUARN_TEST_CRASH"] = "note";  // F12 makes a library's line go out
    options.in_child = [] {
        int gone[2];
        if (pipe(gone) != 0) _exit(126);
        dup2(gone[1], STDERR_FILENO);
        close(gone[0]);
        close(gone[1]);
    };
    terminal_session session(options);
    ASSERT_TRUE(session.wait_for_input_wait());
    session.send("A");
    ASSERT_TRUE(session.wait_for_input_wait());
    for (int line = 0; line < 3; ++line) {
        session.send("\x1b[24~");
        ASSERT_TRUE(session.wait_for_input_wait()) << "the program ended by the line";
    }
    EXPECT_TRUE(menu_lines_shown(session)) << session.screen_dump();
    session.send("q");
    ASSERT_TRUE(session.wait_for_exit());
    EXPECT_EQ(session.exit_status(), 0);
    EXPECT_EQ(stty_settings(session_master_fd()), fresh_stty_settings());
}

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
                         [](const testing::TestParamInfo<crash>& test) {
                             return std::string(test.param.how) + "_" + moment_name(test.param.at);
                         });
}  // namespace
