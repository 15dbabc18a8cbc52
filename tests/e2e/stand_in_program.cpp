// A small stand-in for a full-screen program, used to check the test harness
// itself: it reads keys in raw mode the way the application does (poll on
// standard input without a timeout, then read), reports each key, reports
// its window size at start and after every SIGWINCH, and ends on "q" with
// exit status 3.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
volatile sig_atomic_t window_changed = 0;

void note_window_change(int) { window_changed = 1; }

void report_size() {
    winsize size{};
    ioctl(1, TIOCGWINSZ, &size);
    std::printf("size %dx%d uid %d\r\n", size.ws_col, size.ws_row, static_cast<int>(getuid()));
    std::fflush(stdout);
}
}  // namespace

int main() {
    termios saved{};
    tcgetattr(0, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    struct sigaction action {};
    action.sa_handler = note_window_change;
    sigaction(SIGWINCH, &action, nullptr);

    report_size();
    for (;;) {
        pollfd input{0, POLLIN, 0};
        const int ready = poll(&input, 1, -1);
        if (ready < 0 && errno == EINTR) {
            if (window_changed) {
                window_changed = 0;
                report_size();
            }
            continue;
        }
        unsigned char key = 0;
        if (read(0, &key, 1) != 1) break;
        std::printf("key %02X\r\n", key);
        std::fflush(stdout);
        if (key == 'q') break;
    }
    tcsetattr(0, TCSANOW, &saved);
    return 3;
}
