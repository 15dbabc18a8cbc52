// The terminal under the program: stopped from outside and continued (as a
// shell's job control does), resized to less than 80 x 25 in the middle of
// an animation and back, and closed under it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

#include "appgen_screens.h"
#include "robustness_support.h"
#include "terminal_keys.h"
#include "vterm_screen.h"
#include "support/named_case.h"

namespace {
using namespace robustness;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// A pseudo-terminal with a small job-control shell in it: the shell starts
// the program in a process group of its own in the foreground, takes the
// terminal back when the program stops, and on the test's word brings it to
// the foreground again and continues it, as "fg" does. (A program whose
// parent is outside its session would have its stop signal discarded.)
class job_shell {
public:
    explicit job_shell(const session_options& options) {
        int reports[2];
        int commands[2];
        if (pipe2(reports, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> strings = {options.program};
        for (const auto& [name, value] : options.environment) strings.push_back(name + "=" + value);
        std::vector<char*> argv = {strings[0].data(), nullptr};
        std::vector<char*> envp;
        for (std::size_t i = 1; i < strings.size(); ++i) envp.push_back(strings[i].data());
        envp.push_back(nullptr);

        program_launch launch;
        launch.in_child = [&] {
            run_shell(options.working_directory.c_str(), argv.data(), envp.data(), reports[1], commands[0]);
        };
        shell = std::make_unique<pty_child>(launch);
        close(reports[1]);
        close(commands[0]);
        report_fd = reports[0];
        command_fd = commands[1];
        if (read(report_fd, &program, sizeof program) != sizeof program) throw std::runtime_error("no program started");

        terminal = vterm_new(25, 80);
        vterm_set_utf8(terminal, 1);
        screen = vterm_obtain_screen(terminal);
        vterm_screen_reset(screen, 1);
    }

    ~job_shell() {
        kill(program, SIGKILL);
        shell.reset();
        close(report_fd);
        close(command_fd);
        vterm_free(terminal);
    }

    pid_t program_pid() const { return program; }
    int master_fd() const { return shell->master(); }

    void send(std::string_view keys) {
        if (write(shell->master(), keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("typing failed");
    }

    // Reads the program's output into the screen; true if anything came.
    bool pump(std::chrono::milliseconds wait) {
        pollfd ready{shell->master(), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(wait.count()));
        bool any = false;
        char bytes[4096];
        for (ssize_t count; (count = read(shell->master(), bytes, sizeof bytes)) > 0;) {
            cut_character.append(bytes, static_cast<std::size_t>(count));
            const std::size_t complete = utf8_whole_characters(cut_character);
            vterm_input_write(terminal, cut_character.data(), complete);
            cut_character.erase(0, complete);
            transcript.append(bytes, static_cast<std::size_t>(count));
            any = true;
        }
        if (any) vterm_screen_flush_damage(screen);
        return any;
    }

    // Until the program waits for a key and its output has all arrived.
    testing::AssertionResult wait_for_key_wait(std::chrono::milliseconds limit = 20s) {
        const auto start = steady::now();
        while (steady::now() - start < limit) {
            const bool came = pump(1ms);
            if (!came && waits_for_key(program) && !pump(50ms) && waits_for_key(program))
                return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the program did not wait for a key";
    }

    // Sends SIGTSTP to the program and waits for the shell to see it stop.
    testing::AssertionResult stop() {
        kill(program, SIGTSTP);
        const auto start = steady::now();
        while (steady::now() - start < 10s) {
            pump(1ms);
            pollfd report{report_fd, POLLIN, 0};
            if (poll(&report, 1, 0) == 1) {
                char what = 0;
                if (read(report_fd, &what, 1) == 1 && what == 'T') return testing::AssertionSuccess();
                return testing::AssertionFailure() << "the shell reported '" << what << "' instead of a stop";
            }
        }
        return testing::AssertionFailure() << "the program did not stop";
    }

    // "fg": the program gets the terminal back and is continued.
    void continue_in_foreground() {
        const char word = 'F';
        if (write(command_fd, &word, 1) != 1) throw std::runtime_error("the shell is gone");
    }

    std::string cell_text(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        // A blank shows no foreground colour and a full block no background,
        // whatever the terminal holds for them.
        const bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
        const bool full_block = cell.chars[0] == 0x2588;
        return std::to_string(blank ? ' ' : cell.chars[0]) + "/" + (blank ? "-" : std::to_string(pc_colour(cell.fg))) +
               "/" + (full_block ? "-" : std::to_string(pc_colour(cell.bg)));
    }

    // The row's glyphs, as far as they are ASCII.
    std::string row_text(int row) const {
        std::string text;
        for (int column = 1; column <= 80; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
            text.push_back(cell.chars[0] > 0 && cell.chars[0] < 128 ? static_cast<char>(cell.chars[0]) : ' ');
        }
        return text;
    }

    // Every cell: glyph and colours.
    std::vector<std::string> cells() const {
        std::vector<std::string> all;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) all.push_back(cell_text(column, row));
        return all;
    }

    std::string transcript;

private:
    // In the shell: only async-signal-safe calls from here on.
    [[noreturn]] static void run_shell(const char* directory, char** argv, char** envp, int report, int command) {
        signal(SIGTTOU, SIG_IGN);  // the shell itself hands the terminal to and fro
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(0, getpid());
            signal(SIGTTOU, SIG_DFL);
            if (chdir(directory) != 0) _exit(126);
            execve(argv[0], argv, envp);
            _exit(127);
        }
        setpgid(job, job);
        tcsetpgrp(0, job);
        if (write(report, &job, sizeof job) != sizeof job) _exit(1);
        for (;;) {
            int status = 0;
            if (waitpid(job, &status, WUNTRACED) != job) _exit(1);
            if (!WIFSTOPPED(status)) {
                const char ended = 'E';
                (void)!write(report, &ended, 1);
                _exit(0);
            }
            tcsetpgrp(0, getpgrp());
            const char stopped = 'T';
            (void)!write(report, &stopped, 1);
            char word = 0;
            if (read(command, &word, 1) != 1) _exit(1);
            tcsetpgrp(0, job);
            kill(-job, SIGCONT);
        }
    }

    std::unique_ptr<pty_child> shell;
    pid_t program = -1;
    int report_fd = -1;
    int command_fd = -1;
    VTerm* terminal = nullptr;
    VTermScreen* screen = nullptr;
    std::string cut_character;  // the start of a character the last read ended inside
};

termios modes_of(int master) {
    termios modes{};
    tcgetattr(master, &modes);
    return modes;
}

bool raw_keys(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO)) == 0; }

TEST(stopped_from_outside, hands_the_terminal_back_and_comes_back_fully_redrawn) {
    scratch_directory directory;
    job_shell job(appgen_options(directory, {}));
    ASSERT_TRUE(job.wait_for_key_wait());
    job.send("A");
    ASSERT_TRUE(job.wait_for_key_wait());
    const std::vector<std::string> menu = job.cells();
    EXPECT_TRUE(raw_keys(modes_of(job.master_fd())));

    job.transcript.clear();
    ASSERT_TRUE(job.stop());
    job.pump(50ms);
    EXPECT_TRUE(modes_handed_back(modes_of(job.master_fd())));
    EXPECT_NE(job.transcript.find("\x1b[?25h"), std::string::npos) << "the cursor is not shown while stopped";
    EXPECT_NE(job.transcript.find("\x1b[?7h"), std::string::npos) << "autowrap is not on while stopped";

    // Meanwhile the shell writes over the screen.
    {
        const int terminal = open(ptsname(job.master_fd()), O_WRONLY | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        const std::string shell_output = "\x1b[0m\x1b[2J\x1b[H[1]+  Stopped    quarn-appgen\r\n$ fg\r\n";
        EXPECT_EQ(write(terminal, shell_output.data(), shell_output.size()), static_cast<ssize_t>(shell_output.size()));
        close(terminal);
    }
    job.pump(50ms);
    ASSERT_NE(job.cells(), menu);

    job.continue_in_foreground();
    ASSERT_TRUE(job.wait_for_key_wait());
    EXPECT_TRUE(raw_keys(modes_of(job.master_fd())));
    const std::vector<std::string> back = job.cells();
    for (std::size_t i = 0; i < back.size(); ++i) {
        if (back[i] != menu[i]) {
            ADD_FAILURE() << "column " << i % 80 + 1 << ", row " << i / 80 + 1 << " shows " << back[i] << ", not "
                          << menu[i];
            break;
        }
    }

    // And the menu still answers its keys.
    job.send("q");
    const auto start = steady::now();
    while (process_state(job.program_pid()) != 0 && process_state(job.program_pid()) != 'Z' &&
           steady::now() - start < 20s)
        job.pump(5ms);
    job.pump(50ms);
    EXPECT_EQ(job.row_text(2).substr(25, 27), "Quarn Application Generator");
}

// The program alone in a pseudo-terminal whose master side the test can
// close: the terminal disappears as when its window is closed.
struct closed_terminal_case : named_case {
    bool during_animation;  // else in the menu
    bool hangup_ignored;    // started as nohup starts programs
};

class terminal_closed : public testing::TestWithParam<closed_terminal_case> {};

TEST_P(terminal_closed, ends_the_program_within_a_second_without_spinning) {
    const closed_terminal_case& entry = GetParam();
    scratch_directory directory;
    session_options options = appgen_options(directory, {.speed = catchable_speed});
    if (entry.hangup_ignored) options.in_child = [] { signal(SIGHUP, SIG_IGN); };
    pty_child terminal(options);
    const pid_t program = terminal.pid();
    const auto drain = [&] {
        char bytes[4096];
        while (read(terminal.master(), bytes, sizeof bytes) > 0) {
        }
    };
    const auto until = [&](auto condition, std::chrono::milliseconds limit) {
        const auto start = steady::now();
        while (steady::now() - start < limit) {
            drain();
            if (condition()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    };
    ASSERT_TRUE(until([&] { return waits_for_key(program); }, 20s));
    ASSERT_EQ(write(terminal.master(), "A", 1), 1);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(until([&] { return waits_for_key(program); }, 20s));
    if (entry.during_animation) {
        ASSERT_EQ(write(terminal.master(), "\r", 1), 1);
        ASSERT_TRUE(until([&] { return in_pause(program); }, 10s));
    }

    terminal.close_master();
    const auto closed_at = steady::now();
    rusage usage{};
    std::optional<int> ended;
    while (!(ended = terminal.reap(false, &usage)) && steady::now() - closed_at < 5s) std::this_thread::sleep_for(1ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - closed_at);
    if (!ended) FAIL() << "the program was still running 5 s after its terminal was closed";
    const int status = *ended;
    EXPECT_LT(took, 1000ms);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP)
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "another signal");
    // The whole run, drawing included, takes little processor time; a loop
    // on a dead terminal would use the rest of the second.
    const auto cpu = std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(cpu), 500ms);
}

const closed_terminal_case closed_terminal_cases[] = {
    {"in_the_menu", false, false},
    {"during_an_animation", true, false},
    {"in_the_menu_with_hangup_ignored", false, true},
    {"during_an_animation_with_hangup_ignored", true, true},
};

INSTANTIATE_TEST_SUITE_P(robustness, terminal_closed, testing::ValuesIn(closed_terminal_cases), case_test_name);

// Glyph and colours of every cell, and the cursor, as the session shows them.
std::vector<std::string> screen_cells(const terminal_session& session) {
    std::vector<std::string> all;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const char32_t glyph = session.glyph(column, row);
            const bool blank = glyph == U' ';
            all.push_back(std::to_string(glyph) + "/" +
                          (blank ? std::string("-") : std::to_string(session.foreground(column, row))) + "/" +
                          std::to_string(session.background(column, row)));
        }
    }
    all.push_back("cursor " + std::to_string(session.cursor_column()) + "," + std::to_string(session.cursor_row()) +
                  (session.cursor_visible() ? " shown" : " hidden"));
    return all;
}

// Into the ANSI artist's form; with `during` the steps run in the middle of
// its title and labels being drawn, else once its first field waits.
std::vector<std::string> form_screen(const std::function<void(terminal_session&)>& during) {
    appgen_terminal program({.speed = catchable_speed});
    terminal_session& session = program.session;
    EXPECT_TRUE(session.wait_for_input_wait());
    session.send("A");
    EXPECT_TRUE(session.wait_for_input_wait());
    session.send(terminal_keys::enter);
    if (during) {
        EXPECT_TRUE(until_in_pause(session.pid(), 10s));
        during(session);
    }
    EXPECT_TRUE(session.wait_for_input_wait(30s));
    return screen_cells(session);
}

struct resize_case : named_case {
    bool stay_small;  // else back to 80 x 25 at once
};

class resized_during_an_animation : public testing::TestWithParam<resize_case> {};

// Behind the notice the animation stands still and keys typed are dropped;
// back at 80 x 25 it goes on where it stood and ends as it would have.
TEST_P(resized_during_an_animation, stands_still_behind_the_notice_then_goes_on) {
    const std::vector<std::string> undisturbed = form_screen(nullptr);
    const std::vector<std::string> resized = form_screen([&](terminal_session& session) {
        session.resize(60, 20);
        if (GetParam().stay_small) {
            // Standing still is waiting without a timeout, not pausing.
            EXPECT_TRUE(session.wait_for_input_wait(30s));
            std::string screen;
            for (int row = 1; row <= 20; ++row) screen += session.row_text(row) + " ";
            EXPECT_NE(screen.find("at least 80 x 24"), std::string::npos) << session.screen_dump();
            EXPECT_NE(screen.find("60 x 20"), std::string::npos) << session.screen_dump();
            session.send("zz");
            EXPECT_TRUE(session.wait_for_input_wait(30s));
            std::this_thread::sleep_for(300ms);
            EXPECT_TRUE(waits_for_key(session.pid())) << "the animation went on behind the notice";
        }
        session.resize(80, 25);
    });
    ASSERT_EQ(resized.size(), undisturbed.size());
    for (std::size_t i = 0; i < resized.size(); ++i) {
        if (resized[i] != undisturbed[i]) {
            ADD_FAILURE() << "cell " << i % 80 + 1 << ", row " << i / 80 + 1 << ": " << resized[i] << " instead of "
                          << undisturbed[i];
            break;
        }
    }
}

const resize_case resize_cases[] = {
    {"kept_small_with_keys_typed", true},
    {"back_at_once", false},
};

INSTANTIATE_TEST_SUITE_P(robustness, resized_during_an_animation, testing::ValuesIn(resize_cases), case_test_name);
}  // namespace
