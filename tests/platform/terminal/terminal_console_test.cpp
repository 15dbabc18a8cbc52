// The terminal session on a real pseudo-terminal: a child process takes the
// terminal, shows a frame and waits for keys, while the test plays the
// terminal's other side.
#include "platform/line/key_decoder.h"
#include "platform/terminal/terminal_console.h"
#include "support/process_watch.h"
#include "support/pty_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

class terminal_child {
public:
    // The child reads `codes` key codes and reports each through a pipe.
    explicit terminal_child(std::size_t codes, int rows = 25, int columns = 80)
        : terminal_child(codes_after_pauses({}, codes), rows, columns) {}

    // A child that pauses as given through the terminal's clock, then reads
    // `codes` key codes and reports each.
    static std::function<int(int report)> codes_after_pauses(std::vector<std::chrono::milliseconds> pauses,
                                                             std::size_t codes) {
        return [pauses, codes](int report) { return run_child(pauses, codes, report); };
    }

    // The child runs `body` on the terminal and reports through the pipe.
    terminal_child(const std::function<int(int report)>& body, int rows, int columns) {
        int report[2];
        if (pipe(report) != 0) throw std::runtime_error("pipe failed");
        program_launch launch;
        launch.in_child = [&] {
            close(report[0]);
            _exit(body(report[1]));
        };
        process = std::make_unique<pty_child>(launch, columns, rows);
        close(report[1]);
        report_ = report[0];
    }
    ~terminal_child() {
        if (report_ >= 0) close(report_);
    }
    terminal_child(const terminal_child&) = delete;
    terminal_child& operator=(const terminal_child&) = delete;

    // Reads what the child writes until `text` has appeared after `from`.
    bool wait_for(const std::string& text, std::size_t from = 0, std::chrono::milliseconds limit = 3000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (output.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (!read_some(20)) return false;
        }
        return true;
    }

    // Waits until the child blocks waiting for a key.
    bool wait_until_blocked() {
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (waits_for_key(process->pid())) return true;
            read_some(10);
        }
        return false;
    }

    void type(const std::string& bytes) {
        EXPECT_EQ(write(process->master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void send_signal(int signal_number) { kill(process->pid(), signal_number); }
    void resize(int rows, int columns) {
        process->resize(columns, rows);
        kill(process->pid(), SIGWINCH);
    }
    termios modes() const {
        termios modes{};
        tcgetattr(process->master(), &modes);
        return modes;
    }
    void hang_up() { process->close_master(); }
    // The child's wait status, or -1 when it has not ended within the limit.
    int wait_end(std::chrono::milliseconds limit = 3000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (process->master() >= 0) read_some(5);  // keep reading so that the child never blocks writing
            if (const std::optional<int> status = process->reap(false)) {
                if (process->master() >= 0) read_some(5);
                return *status;
            }
            if (process->master() < 0) std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
    // The key codes the child has reported.
    std::vector<int> codes() {
        std::vector<int> codes;
        unsigned char bytes[64];
        ssize_t count;
        while ((count = read(report_, bytes, sizeof bytes)) > 0) codes.insert(codes.end(), bytes, bytes + count);
        return codes;
    }

    std::string output;

private:
    bool read_some(int milliseconds) {
        pollfd ready{process->master(), POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0) return true;
        char bytes[4096];
        const ssize_t count = read(process->master(), bytes, sizeof bytes);
        if (count > 0) output.append(bytes, static_cast<std::size_t>(count));
        return count > 0 || errno == EAGAIN;
    }

public:
    // Takes the terminal and shows a frame of shades with a 'Q' in the corner.
    static bool open_and_show() {
        std::string error;
        if (!terminal_open(error)) return false;
        screen_frame frame{};
        for (auto& row : frame.cells) {
            for (auto& cell : row) cell = {0xB1, 0x1E};
        }
        frame.cells[0][0] = {'Q', 0x0F};
        frame.cursor_column = 3;
        frame.cursor_row = 7;
        frame.cursor_visible = true;
        terminal_display().present(frame);
        return true;
    }

private:
    static int run_child(const std::vector<std::chrono::milliseconds>& pauses, std::size_t codes, int report) {
        if (!open_and_show()) return 100;
        for (const std::chrono::milliseconds pause : pauses) terminal_clock().pause(pause);
        for (std::size_t i = 0; i < codes; ++i) {
            const std::uint8_t code = terminal_keys().next_key_code();
            if (write(report, &code, 1) != 1) return 101;
        }
        terminal_close();
        return 0;
    }

    std::unique_ptr<pty_child> process;
    int report_ = -1;
};

bool raw(const termios& modes) {
    return !(modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(modes.c_iflag & (IXON | ICRNL));
}
bool cooked(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG); }

// The hand-back for a screen whose cursor is on row 7 and shown: then down
// a line, and the cursor is not shown a second time.
const std::string hand_back = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[7H\r";

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}
// At an ending by a signal the shell goes on below the lowest row that
// shows something: the last of the screen of shades.
const std::string signal_hand_back = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[25H\r";

TEST(terminal_console, keys_arrive_decoded_and_the_terminal_is_handed_back) {
    terminal_child child(5);
    ASSERT_TRUE(child.wait_for("Q"));
    ASSERT_TRUE(child.wait_until_blocked());
    EXPECT_TRUE(raw(child.modes()));
    child.type("\x03");        // Ctrl+C is an ordinary code
    child.type("\x1b[1;5D");   // Ctrl+Left
    child.type("\xc3\xa9\r");  // e acute, Enter
    const int status = child.wait_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(child.codes(), (std::vector<int>{3, 0, 115, 0x82, 13}));
    EXPECT_TRUE(cooked(child.modes()));
    EXPECT_NE(child.output.find(hand_back), std::string::npos) << testing::PrintToString(child.output);
    EXPECT_EQ(occurrences(child.output, "\x1b[?25h"), 1u) << testing::PrintToString(child.output);
    EXPECT_GT(child.output.rfind("\x1b[?25h"), child.output.rfind("\x1b[?25l")) << "the cursor ends hidden";
    EXPECT_EQ(child.output.find("\x1b[?1049"), std::string::npos);
}

TEST(terminal_console, lone_escape_after_the_wait) {
    terminal_child child(2);
    ASSERT_TRUE(child.wait_until_blocked());
    child.type("\x1b");
    // Well past the wait, so that a late read of the ESC still finds the
    // two bytes apart.
    std::this_thread::sleep_for(escape_wait + 200ms);
    child.type("[");
    ASSERT_TRUE(WIFEXITED(child.wait_end()));
    EXPECT_EQ(child.codes(), (std::vector<int>{27, '['}));
}

class ending_signal : public ::testing::TestWithParam<int> {};

TEST_P(ending_signal, hands_back_the_terminal_then_takes_its_course) {
    const int signal_number = GetParam();
    terminal_child child(1);
    ASSERT_TRUE(child.wait_for("Q"));
    ASSERT_TRUE(child.wait_until_blocked());
    child.send_signal(signal_number);
    const int status = child.wait_end();
    ASSERT_NE(status, -1) << "still running";
    const bool fault = signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE;
    if (fault && WIFEXITED(status)) {
        EXPECT_NE(WEXITSTATUS(status), 0);  // a sanitizer's handler came before the program's and reported it
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
    }
    EXPECT_TRUE(cooked(child.modes()));
    EXPECT_NE(child.output.find(signal_hand_back), std::string::npos) << testing::PrintToString(child.output);
}

INSTANTIATE_TEST_SUITE_P(signals, ending_signal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST(terminal_console, ends_soon_when_the_terminal_goes_away) {
    terminal_child child(1);
    ASSERT_TRUE(child.wait_until_blocked());
    const auto start = std::chrono::steady_clock::now();
    child.hang_up();
    const int status = child.wait_end(2000ms);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(terminal_console, small_terminal_shows_the_notice_until_resized) {
    terminal_child child(1, 20, 60);
    ASSERT_TRUE(child.wait_for("is 60 x 20. Ctrl+C quits."));
    ASSERT_TRUE(child.wait_until_blocked());
    EXPECT_EQ(child.output.find("Q"), std::string::npos) << "the screen is not drawn";
    child.type("a");                     // nobody can see what it would do: dropped
    std::this_thread::sleep_for(200ms);  // taken and dropped before the window grows
    ASSERT_TRUE(child.wait_until_blocked());
    const std::size_t before = child.output.size();
    child.resize(25, 80);
    EXPECT_TRUE(child.wait_for("Q", before));
    ASSERT_TRUE(child.wait_until_blocked());
    const std::size_t drawn = child.output.size();
    child.resize(23, 100);
    EXPECT_TRUE(child.wait_for("this one is 100 x 23. Ctrl+C quits.", drawn));
    ASSERT_TRUE(child.wait_until_blocked());
    const std::size_t noticed = child.output.size();
    child.resize(24, 80);  // 80 x 24 is enough: rows 2-25, since row 25 shows shades
    EXPECT_TRUE(child.wait_for("\x1b[6;3H", noticed));
    ASSERT_TRUE(child.wait_until_blocked());
    child.type("b");
    const int status = child.wait_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(child.codes(), (std::vector<int>{'b'}));
}

// Ctrl+C is an ordinary key while the screen can be seen; behind the size
// notice it ends the program, the shell going on below the notice.
TEST(terminal_console, ctrl_c_behind_the_notice_ends_with_status_130) {
    terminal_child child(1, 20, 60);
    ASSERT_TRUE(child.wait_for("is 60 x 20. Ctrl+C quits."));
    ASSERT_TRUE(child.wait_until_blocked());
    child.type("\x03");
    const int status = child.wait_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(child.codes().empty());
    EXPECT_TRUE(cooked(child.modes()));
    // The notice takes rows 10 and 11 of 20.
    EXPECT_NE(child.output.find("\x1b[?25h\x1b[11H\r"), std::string::npos) << testing::PrintToString(child.output);
}

// A pause does not run out while the terminal is too small.
TEST(terminal_console, pauses_stand_still_while_the_terminal_is_too_small) {
    terminal_child child(
        [](int report) {
            if (!terminal_child::open_and_show()) return 100;
            const auto start = std::chrono::steady_clock::now();
            terminal_clock().pause(300ms);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            const std::uint8_t tenths = static_cast<std::uint8_t>(std::min<long>(took.count() / 100, 255));
            if (write(report, &tenths, 1) != 1) return 101;
            terminal_close();
            return 0;
        },
        25, 80);
    ASSERT_TRUE(child.wait_for("Q"));
    child.resize(20, 60);
    ASSERT_TRUE(child.wait_for("Ctrl+C quits."));
    std::this_thread::sleep_for(800ms);
    child.resize(25, 80);
    const int status = child.wait_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::vector<int> tenths = child.codes();
    ASSERT_EQ(tenths.size(), 1u);
    EXPECT_GE(tenths[0], 10) << "the pause ran on behind the notice";  // 800 ms frozen + most of 300 ms
}

// The stamps of bytes read during a pause keep an Escape typed then apart
// from the letter typed after it, though both are read only later.
TEST(terminal_console, keys_typed_during_a_pause_keep_their_meaning) {
    terminal_child child(terminal_child::codes_after_pauses({1000ms}, 3), 25, 80);
    ASSERT_TRUE(child.wait_for("Q"));
    child.type("\x1b");
    std::this_thread::sleep_for(escape_wait + 100ms);
    child.type("a");
    child.type("\x1b[D");  // and an arrow whose bytes come at once
    const int status = child.wait_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(child.codes(), (std::vector<int>{27, 'a', 0}));
}

// Keys typed ahead until the stream is full, with an arrow cut where it
// filled: its rest waits in the terminal while the program is busy for
// longer than the Escape wait, and it is still an arrow when read.
TEST(terminal_console, an_arrow_cut_where_the_stream_filled_stays_an_arrow) {
    constexpr std::size_t letters = sizeof key_stream{}.bytes - 1;  // and the arrow's ESC fills it
    // The stream fills in the first pause and stays full through the second.
    terminal_child child(terminal_child::codes_after_pauses({300ms, 300ms}, letters + 2), 25, 80);
    ASSERT_TRUE(child.wait_for("Q"));
    child.type(std::string(letters, 'x') + "\x1b[D");
    const int status = child.wait_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    std::vector<int> expected(letters, 'x');
    expected.insert(expected.end(), {0, 0x4B});
    EXPECT_EQ(child.codes(), expected);
}

TEST(terminal_console, continue_repaints_in_the_program_modes) {
    terminal_child child(1);
    ASSERT_TRUE(child.wait_for("Q"));
    ASSERT_TRUE(child.wait_until_blocked());
    const std::size_t before = child.output.size();
    child.send_signal(SIGCONT);
    EXPECT_TRUE(child.wait_for("\x1b[2J", before));
    EXPECT_TRUE(child.wait_for("Q", before));
    EXPECT_TRUE(raw(child.modes()));
}

TEST(terminal_console, stop_hands_back_and_comes_back) {
    // The child leads its own session, so the stop itself is discarded by
    // the system; the hand-back before it and the repaint after it are seen.
    terminal_child child(1);
    ASSERT_TRUE(child.wait_for("Q"));
    ASSERT_TRUE(child.wait_until_blocked());
    const std::size_t before = child.output.size();
    child.send_signal(SIGTSTP);
    ASSERT_TRUE(child.wait_for(signal_hand_back, before));
    const std::size_t handed_back = child.output.find(signal_hand_back, before);
    EXPECT_TRUE(child.wait_for("\x1b[2J", handed_back));
    ASSERT_TRUE(child.wait_until_blocked());
    EXPECT_TRUE(raw(child.modes()));
}

TEST(terminal_console, refuses_when_not_on_a_terminal) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        std::string error;
        const bool opened = terminal_open(error);
        _exit(!opened && error == "standard input is not a terminal" ? 0 : 1);
    }
    close(output[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    char byte;
    EXPECT_EQ(read(output[0], &byte, 1), 0) << "nothing is drawn";
    close(output[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
