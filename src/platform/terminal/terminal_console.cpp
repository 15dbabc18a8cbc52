#include "platform/terminal/terminal_console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/system/descriptor_write.h"
#include "platform/system/environment.h"
#include "platform/system/monotonic_clock.h"
#include "platform/line/key_decoder.h"
#include "platform/line/line_loop.h"
#include "platform/line/line_render.h"
#include "platform/line/line_signals.h"
#include "platform/terminal/terminal_render.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_type.h"
#include "platform/line/line_view.h"

namespace {

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;

struct terminal_state {
    bool open = false;
    termios original{};
    line_policy policy;
    line_picture picture;
    screen_frame frame{};  // the latest frame the console presented
    bool have_frame = false;
    int width = 0;  // 0 when the terminal does not tell its size
    int height = 0;
    bool notice_shown = false;   // the size notice is on a terminal too small for the screen
    int notice_row = 0;          // the notice's last row while it is shown
    int restore_row = 0;         // terminal row the restore text was made for
    bool restore_shown = false;  // ... and whether it takes the cursor as shown
    line_loop loop;              // the key stream and the waits
    // Bytes the terminal still held after the last read (the stream had no
    // more room), and the time by which they had arrived.
    std::size_t held_count = 0;
    key_time held_since{};
    std::string out;
};

terminal_state session;

constexpr std::uint8_t ctrl_c = 0x03;
constexpr int status_after_ctrl_c = 130;  // 128 + SIGINT, as a shell reports an interrupted program

bool too_small() {
    // A terminal that reports no size is taken to be large enough.
    return session.width > 0 && session.height > 0 &&
           (session.width < smallest_columns || session.height < smallest_rows);
}

console_view current_view() { return choose_view(session.frame, session.height); }

void read_size() {
    winsize size{};
    if (ioctl(output_fd, TIOCGWINSZ, &size) == 0) {
        session.width = size.ws_col;
        session.height = size.ws_row;
    } else {
        session.width = 0;
        session.height = 0;
    }
}

[[noreturn]] void terminal_gone() {
    // Nothing can be shown any more; put back what can be and end as a
    // hangup would have ended the program.
    terminal_signals_uninstall();
    session.open = false;
    std::signal(SIGHUP, SIG_DFL);
    raise_unblocked(SIGHUP);
    _exit(1);
}

// One write per frame (more only if the terminal takes it in parts).
void send(const std::string& bytes) {
    if (write_all(output_fd, bytes.data(), bytes.size()) != 0) terminal_gone();
}

// The text a handler writes at an ending: the shell goes on below `row`
// of the terminal.
void update_restore_text(int row, bool cursor_shown) {
    if (row == session.restore_row && cursor_shown == session.restore_shown) return;
    session.restore_row = row;
    session.restore_shown = cursor_shown;
    terminal_signals_set_text(render_restore(row, cursor_shown, session.policy));
}

// Sends a drawing. An ending while its bytes are on their way shows the
// cursor, unless the drawing keeps it shown all along. Before the first
// drawing there is no row of an earlier one: the shell then goes on below
// the rows this one draws.
void send_drawing(bool cursor_kept_shown, int row, bool cursor_shown) {
    const int row_meanwhile = session.restore_row == 0 ? row : session.restore_row;
    if (!cursor_kept_shown || row_meanwhile != session.restore_row) update_restore_text(row_meanwhile, false);
    send(session.out);
    update_restore_text(row, cursor_shown);
}

// Where the shell goes on after an ending other than the program's own:
// below the lowest row that shows something, or below the notice.
int ending_row() {
    if (session.notice_shown) return session.notice_row;
    return view_ending_row(session.frame, current_view(), false);
}

// Brings the terminal up to date with the latest frame, or shows the size
// notice while the terminal is too small.
void draw() {
    session.out.clear();
    if (too_small()) {
        if (session.notice_shown) return;
        session.notice_row =
            line_render_size_notice(session.picture, session.policy, session.width, session.height, session.out);
        session.notice_shown = true;
        send_drawing(false, session.notice_row, false);
        return;
    }
    if (!session.have_frame) return;
    session.notice_shown = false;
    line_render_frame(session.picture, session.frame, session.policy, current_view(), session.width, session.height,
                      session.out);
    if (session.out.empty()) return;
    send_drawing(session.picture.cursor_kept_shown, ending_row(), session.picture.cursor_visible == 1);
}

// Acts on what the signal handlers asked for; true when the screen must be drawn.
bool take_signal_requests() {
    bool redraw = false;
    if (line_signals_take_resize()) {
        read_size();
        line_invalidate(session.picture);
        session.notice_shown = false;
        redraw = true;
    }
    if (terminal_signals_take_repaint()) {
        line_invalidate(session.picture);
        session.notice_shown = false;
        redraw = true;
    }
    return redraw;
}

bool starts_with(const std::optional<std::string>& value, const char* prefix) {
    return value && value->rfind(prefix, 0) == 0;
}

// rxvt gives ESC [25~ to ESC [34~ to other shifted function keys than the
// Linux console does; every other terminal is read as the console.
key_family key_family_from_environment() {
    return starts_with(environment_value("TERM"), "rxvt") ? key_family::rxvt : key_family::standard;
}

// Raw keys: no line editing, no echo, no signals from Ctrl+C/Ctrl+Z, no
// flow control, CR as typed. Output processing stays as it was.
termios program_modes(const termios& original) {
    termios modes = original;
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

void present_frame(const screen_frame& frame) {
    if (!session.open) return;
    take_signal_requests();
    session.frame = frame;
    session.have_frame = true;
    draw();
}

[[noreturn]] void quit_while_frozen() {
    terminal_close();
    _exit(status_after_ctrl_c);
}

// Reads and drops what the keyboard sent while nothing can be seen; Ctrl+C
// ends the program.
void drop_keyboard_while_frozen() {
    std::uint8_t bytes[256];
    const ssize_t count = read(input_fd, bytes, sizeof bytes);
    session.held_count = 0;
    if (count > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == ctrl_c) quit_while_frozen();
        }
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        terminal_gone();
    }
}

// Reads what the keyboard sent; a terminal that is gone ends the program.
void read_keyboard() {
    const std::size_t room = key_stream_room(session.loop.keys);
    std::uint8_t bytes[sizeof session.loop.keys.bytes];
    const ssize_t count = read(input_fd, bytes, room);
    if (count > 0) {
        // Bytes that waited behind a full stream are stamped with the time
        // they were seen waiting, not the later one they are read at: a
        // sequence cut where the stream filled must not come apart at the
        // Escape wait while the program is busy.
        const key_time now = std::chrono::steady_clock::now();
        const std::size_t taken = static_cast<std::size_t>(count);
        const std::size_t early = std::min(taken, session.held_count);
        if (early > 0) key_stream_add(session.loop.keys, {bytes, early}, session.held_since);
        if (taken > early) key_stream_add(session.loop.keys, {bytes + early, taken - early}, now);
        session.held_count -= early;
        int waiting = 0;
        if (ioctl(input_fd, FIONREAD, &waiting) == 0 && waiting > 0) {
            if (session.held_count == 0) session.held_since = now;
            session.held_count = static_cast<std::size_t>(waiting);
        } else {
            session.held_count = 0;
        }
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        terminal_gone();
    }
}

// What the terminal does differently in the loop: its signals' requests,
// its own stamping of bytes held back, and its hand-back at an ending.
class terminal_hooks : public line_hooks {
public:
    int input() const override { return input_fd; }
    bool too_small() const override { return ::too_small(); }
    void draw() override { ::draw(); }
    bool take_changes() override { return take_signal_requests(); }
    // Bytes held back by the terminal keep the time they were seen waiting
    // (read_keyboard), which the loop's own stamp could only make later.
    void read_keys(std::optional<key_time>) override { read_keyboard(); }
    void drop_keys_frozen() override { drop_keyboard_while_frozen(); }
    [[noreturn]] void gone() override { terminal_gone(); }
};

terminal_hooks hooks;

void ring_bell() { send("\a"); }

bool is_open() { return session.open; }

line_loop_console console{session.loop, is_open, present_frame, ring_bell};

}  // namespace

bool terminal_open(std::string& error) {
    if (session.open) return true;
    // The whole session anew, so that nothing of an earlier one is left.
    session = terminal_state{};
    if (!isatty(input_fd)) {
        error = "standard input is not a terminal";
        return false;
    }
    if (!isatty(output_fd)) {
        error = "standard output is not a terminal";
        return false;
    }
    const std::optional<std::string> type = environment_value("TERM");
    if (type && !terminal_type_places_cursor(*type)) {
        error = "this terminal (TERM=" + *type + ") cannot place its cursor";
        return false;
    }
    if (tcgetattr(input_fd, &session.original) != 0) {
        error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    const termios modes = program_modes(session.original);
    if (!terminal_signals_install(input_fd, output_fd, session.original, modes)) {
        error = std::string("cannot set up signal handling: ") + std::strerror(errno);
        return false;
    }
    // TCSANOW: keys typed before this moment are kept, not flushed.
    if (tcsetattr(input_fd, TCSANOW, &modes) != 0) {
        error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
        terminal_signals_uninstall();
        return false;
    }
    session.loop.hooks = &hooks;
    session.policy = terminal_policy_from_environment();
    session.loop.keys.family = key_family_from_environment();
    read_size();
    session.open = true;
    static bool close_at_exit = false;
    if (!close_at_exit) close_at_exit = std::atexit(terminal_close) == 0;
    return true;
}

console_display& terminal_display() { return console.display; }

key_source& terminal_keys() { return console.keyboard; }

pause_clock& terminal_clock() { return console.clock; }

void terminal_close() {
    if (!session.open) return;
    const signal_block_guard blocked;
    // The program's own ending: the shell goes on below the cursor's row
    // (the notice's while the terminal is too small).
    if (session.notice_shown) {
        update_restore_text(session.notice_row, false);
    } else if (session.have_frame) {
        update_restore_text(view_ending_row(session.frame, current_view(), true), session.picture.cursor_visible == 1);
    }
    // Let what was written reach the terminal before the modes change back.
    tcdrain(output_fd);
    terminal_signals_uninstall();
    session.open = false;
}
