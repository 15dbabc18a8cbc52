#include "platform/door/line_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/door/bbs_render.h"
#include "platform/line/line_render.h"
#include "platform/door/line_keys.h"
#include "platform/door/telnet_filter.h"
#include "platform/system/monotonic_clock.h"
#include "platform/line/key_decoder.h"
#include "platform/line/line_loop.h"
#include "platform/line/line_signals.h"
#include "platform/line/line_view.h"

namespace {

using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The caller's screen when it tells nothing: the smaller of the two views.
constexpr int assumed_columns = screen_columns;
constexpr int assumed_rows = screen_rows - 1;

// Warnings come this long before their limit (at most half the limit).
constexpr std::chrono::seconds idle_warning_lead{30};
constexpr std::chrono::seconds time_warning_lead{60};

// At an ending the last bytes get this long to leave.
constexpr std::chrono::milliseconds parting_write_limit{1000};

constexpr std::uint8_t ctrl_c = 0x03;
constexpr pc_colour warning_colour = pc_colour::yellow;

struct line_state {
    bool open = false;
    line_options options;
    bool terminal = false;  // the input is a terminal (a pseudo-terminal of the board)
    bool output_is_socket = false;
    int write_fd = -1;  // our own non-blocking description of the output, when it is no socket
    // The line was found full then and has taken nothing since.
    std::optional<steady::time_point> full_since;
    termios original{};
    telnet_filter telnet;
    enter_fold fold;
    bool doorway = false;
    bool utf8 = false;  // the caller's terminal reads and sends UTF-8
    int columns = assumed_columns;
    int rows = assumed_rows;
    line_policy policy = door_policy(false, false);
    line_picture picture;
    screen_frame frame{};
    bool have_frame = false;
    bool notice_shown = false;   // the too-small notice is on the caller's screen
    bool warning_shown = false;  // a limit's warning is over the last row
    line_loop loop;              // the key stream and the waits
    std::string waiting;         // the caller's bytes the key stream had no room for
    steady::time_point last_activity{};
    steady::time_point session_end{};
    bool idle_warned = false;
    bool time_warned = false;
    std::string out;
    // The last read's bytes: the caller's own, before the Enter fold, and
    // telnet's answers (kept, so that their room is reused).
    std::string taken;
    std::string unfolded;
    std::string replies;
};

line_state line;

// The handlers only record the signal and wake the waits (line_signals).
constexpr int ending_signals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

bool install_handlers() {
    if (!line_wake_open()) return false;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write or wait returns at once
    action.sa_handler = line_signal_note_ending;
    for (const int signal_number : ending_signals) sigaction(signal_number, &action, nullptr);
    action.sa_handler = line_signal_note_resize;
    sigaction(SIGWINCH, &action, nullptr);
    // A write to a caller who has gone fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void restore_modes() {
    if (line.terminal) tcsetattr(line.options.input, TCSANOW, &line.original);
}

std::string for_the_line(const std::string& bytes) {
    if (!line.options.telnet) return bytes;
    std::string escaped;
    escaped.reserve(bytes.size() + 16);
    telnet_escape(line.telnet, bytes, escaped);
    return escaped;
}

// A non-blocking description of the output of its own (a pseudo-terminal
// or a pipe opened anew through /proc), so that the board's description
// keeps its flags; -1 where the system gives none.
int open_nonblocking_writer(int output) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", output);
    const int writer = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (writer < 0) return -1;
    struct stat ours;
    struct stat theirs;
    if (fstat(writer, &ours) != 0 || fstat(output, &theirs) != 0 || ours.st_dev != theirs.st_dev ||
        ours.st_ino != theirs.st_ino) {
        close(writer);
        return -1;
    }
    return writer;
}

// Writes what the line takes now, never waiting: a write that waited could
// be held for ever by a caller who reads nothing. A socket (the board's,
// shared with it) is never made non-blocking for the board; each send is.
// Any other output is written through a description of our own, or, where
// none could be had, made non-blocking for the one write.
ssize_t write_some(const char* bytes, std::size_t size) {
    if (line.output_is_socket) return send(line.options.output, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (line.write_fd >= 0) return write(line.write_fd, bytes, size);
    const int flags = fcntl(line.options.output, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK)) return write(line.options.output, bytes, size);
    fcntl(line.options.output, F_SETFL, flags | O_NONBLOCK);
    const ssize_t written = write(line.options.output, bytes, size);
    const int saved_errno = errno;
    fcntl(line.options.output, F_SETFL, flags);
    errno = saved_errno;
    return written;
}

// The caller has gone, or the board ends the door: after a hang-up nothing
// more is sent; a board that ends the door otherwise may still have the
// caller, who gets the terminal handed back if the line takes it at once.
// An end by signal then takes the signal's own course.
[[noreturn]] void line_gone() {
    const int signal_number = line_signals_caught();
    if (signal_number != 0 && signal_number != SIGHUP && line.open) {
        const std::string bytes = for_the_line(bbs_render_restore(line.rows, line.doorway));
        [[maybe_unused]] const ssize_t written = write_some(bytes.data(), bytes.size());
    }
    restore_modes();
    if (signal_number != 0) {
        std::signal(signal_number, SIG_DFL);
        raise_unblocked(signal_number);
    }
    _exit(exit_carrier_lost);
}

void check_signals() {
    if (line_signals_caught() != 0) line_gone();
}

int milliseconds_until(steady::time_point when, steady::time_point now) {
    if (when <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

// How a write ended.
enum class write_end {
    done,      // every byte is on the line
    refused,   // the line failed (the caller has gone)
    signal,    // a signal that ends the session came
    deadline,  // the deadline passed with bytes still to send
};

// Waits for room on the line until the deadline. The session's own ending
// (`parting`) is not cut short by a signal: it is what a signal ends with.
write_end wait_for_room(steady::time_point deadline, bool parting) {
    for (;;) {
        pollfd watched[2] = {{line.options.output, POLLOUT, 0}, {line_wake_fd(), POLLIN, 0}};
        const int ready = poll(watched, 2, milliseconds_until(deadline, steady::now()));
        if (line_signals_caught() != 0 && !parting) return write_end::signal;
        if (ready < 0 && errno != EINTR) return write_end::refused;
        if (ready > 0 && (watched[1].revents & POLLIN)) line_wake_drain();  // a resize: taken after the write
        if (ready > 0 && (watched[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) return write_end::done;
        if (steady::now() >= deadline) return write_end::deadline;
    }
}

// Writes everything, waiting while the line is full, but never past the
// deadline, nor longer than the stall limit without the line taking a byte.
write_end write_line(const std::string& bytes, steady::time_point deadline, bool parting) {
    std::size_t done = 0;
    steady::time_point progress = steady::now();
    while (done < bytes.size()) {
        const ssize_t written = write_some(bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            progress = steady::now();
            line.full_since.reset();
        } else if (written < 0 && errno == EINTR) {
            if (line_signals_caught() != 0 && !parting) return write_end::signal;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!line.full_since) line.full_since = steady::now();
            const write_end waited = wait_for_room(std::min(deadline, progress + line.options.stall_limit), parting);
            if (waited != write_end::done) return waited;
        } else {
            return write_end::refused;
        }
    }
    return write_end::done;
}

// The last bytes of an ending: a second to leave, or none on a line that
// has been full and taken nothing for that long already.
void write_parting(const std::string& bytes) {
    const auto now = steady::now();
    const bool stalled = line.full_since && *line.full_since + parting_write_limit <= now;
    write_line(for_the_line(bytes), stalled ? now : now + parting_write_limit, true);
}

[[noreturn]] void end_at_deadline();

// Writes the program's bytes; an ending while they wait for room (a
// hang-up, a signal, a limit, a stalled line) ends the session.
void write_or_end(const std::string& bytes);

steady::time_point session_deadline();

void write_or_end(const std::string& bytes) {
    switch (write_line(bytes, session_deadline(), false)) {
    case write_end::done:
        return;
    case write_end::deadline:
        end_at_deadline();
    case write_end::refused:
    case write_end::signal:
        line_gone();
    }
}

void send(const std::string& bytes) {
    if (!bytes.empty()) write_or_end(for_the_line(bytes));
}

// Telnet's answers are already in telnet's form.
void send_replies(const std::string& replies) {
    if (!replies.empty()) write_or_end(replies);
}

bool too_small() { return line.columns < smallest_columns || line.rows < smallest_rows; }

console_view current_view() { return choose_view(line.frame, line.rows); }

void draw() {
    line.out.clear();
    if (too_small()) {
        if (line.notice_shown) return;
        line_render_size_notice(line.picture, line.policy, line.columns, line.rows, line.out);
        line.notice_shown = true;
        line.warning_shown = false;
        send(line.out);
        return;
    }
    if (!line.have_frame) return;
    line.notice_shown = false;
    line_render_frame(line.picture, line.frame, line.policy, current_view(), line.columns, line.rows, line.out);
    send(line.out);
}

void read_terminal_size() {
    winsize size{};
    if (ioctl(line.options.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        line.columns = size.ws_col;
        line.rows = size.ws_row;
    }
}

// A new size from NAWS or the pseudo-terminal: everything is drawn again.
bool take_size_change() {
    bool changed = false;
    if (line.telnet.size_changed) {
        line.telnet.size_changed = false;
        if (line.telnet.width > 0 && line.telnet.height > 0) {
            line.columns = line.telnet.width;
            line.rows = line.telnet.height;
            changed = true;
        }
    }
    if (line_signals_take_resize()) {
        if (line.terminal) {
            read_terminal_size();
            changed = true;
        }
    }
    if (changed) {
        line_invalidate(line.picture);
        line.notice_shown = false;
    }
    return changed;
}

// Reads what the caller sent: telnet taken out and answered, Enter folded.
// Returns the caller's own bytes, in a buffer of the line's that the next
// read reuses: a flood is read without a heap allocation per read.
const std::string& read_caller_bytes(std::size_t room) {
    std::uint8_t bytes[512];
    line.taken.clear();
    const ssize_t count = read(line.options.input, bytes, std::min(room, sizeof bytes));
    if (count == 0) line_gone();
    if (count < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return line.taken;
        line_gone();
    }
    const std::string_view raw(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    if (line.options.telnet) {
        line.unfolded.clear();
        line.replies.clear();
        telnet_take(line.telnet, {bytes, raw.size()}, line.unfolded, line.replies);
        send_replies(line.replies);
        fold_enter(line.fold, line.unfolded, line.taken);
    } else {
        fold_enter(line.fold, raw, line.taken);
    }
    return line.taken;
}

// Nothing typed so far counts any more.
void clear_keys() {
    const auto decode = line.loop.keys.decode;
    const auto wait = line.loop.keys.escape_wait_time;
    line.loop.keys = key_stream{};
    line.loop.keys.decode = decode;
    line.loop.keys.escape_wait_time = wait;
    line.waiting.clear();
}

// Keys typed ahead are kept up to what the key stream holds, and as many
// again waiting for room in it; a flood beyond that is dropped, as keys
// typed behind the too-small notice are, so that whatever the caller sends
// costs the same memory.
constexpr std::size_t typed_ahead_kept = sizeof(key_stream::bytes);

void feed_keys(const std::string& bytes, steady::time_point arrived) {
    const std::size_t room = typed_ahead_kept - std::min(line.waiting.size(), typed_ahead_kept);
    line.waiting.append(bytes, 0, std::min(bytes.size(), room));
    const std::size_t taken = key_stream_add(
        line.loop.keys, {reinterpret_cast<const std::uint8_t*>(line.waiting.data()), line.waiting.size()}, arrived);
    line.waiting.erase(0, taken);
}

// Reads the caller's keys, stamped with the time they arrived by: now,
// when the program was watching the line, or the end of its last watch.
void read_line_keys(std::optional<steady::time_point> arrived = std::nullopt) {
    const std::size_t room = key_stream_room(line.loop.keys);
    if (room == 0) return;
    const std::string& bytes = read_caller_bytes(room);
    const auto now = steady::now();
    if (!bytes.empty()) line.last_activity = now;
    feed_keys(bytes, arrived.value_or(now));
    line.loop.watched_until = now;
    if (take_size_change()) draw();
}

// -- Limits ----------------------------------------------------------------

std::chrono::seconds lead_for(std::chrono::seconds limit, std::chrono::seconds lead) {
    return std::min(lead, limit / 2);
}

steady::time_point idle_end() { return line.last_activity + line.options.idle_limit; }

steady::time_point idle_warning_time() { return idle_end() - lead_for(line.options.idle_limit, idle_warning_lead); }

// A span of the caller's time on the board in real time.
steady::duration board_time_passing(std::chrono::seconds board_time) {
    return std::chrono::duration_cast<steady::duration>(board_time) / std::max(line.options.time_speed, 1);
}

steady::time_point time_warning_time() {
    return line.session_end - board_time_passing(lead_for(line.options.time_left, time_warning_lead));
}

std::string seconds_text(std::chrono::seconds seconds) {
    const long count = static_cast<long>(seconds.count());
    if (count % 60 == 0 && count >= 120) return std::to_string(count / 60) + " minutes";
    if (count == 60) return "1 minute";
    return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

// The caller's terminal is handed back with a notice, and the program ends.
[[noreturn]] void end_session(const std::string& text, int status) {
    std::string bytes;
    line_render_parting(line.picture, line.rows, text, bytes);
    bytes += bbs_render_restore(line.rows, line.doorway);
    write_parting(bytes);
    restore_modes();
    _exit(status);
}

const std::string time_up_text = "Your time on the board is up. Goodbye.";

std::string idle_end_text() {
    return "No key for " + seconds_text(line.options.idle_limit) + ": the session has ended.";
}

// The first of the limits that no wait of the session may pass.
steady::time_point session_deadline() {
    if (line.options.time_limited) return std::min(idle_end(), line.session_end);
    return idle_end();
}

// A caller who takes nothing while the door has something to send is as
// gone as one who hung up, and ends as such (a board takes status 3 for a
// lost caller), with a line for the sysop saying which it was; whatever of
// the hand-back still fits goes first.
[[noreturn]] void end_stalled() {
    const auto now = steady::now();
    write_line(for_the_line(bbs_render_restore(line.rows, line.doorway)), now, true);
    // Standard error may be the stalled line itself (a board's pseudo-terminal),
    // which would hold the line for the sysop for ever.
    struct stat errors;
    struct stat output;
    const bool errors_on_the_line = fstat(STDERR_FILENO, &errors) == 0 && fstat(line.options.output, &output) == 0 &&
                                    errors.st_dev == output.st_dev && errors.st_ino == output.st_ino;
    if (!errors_on_the_line) {
        std::fprintf(stderr, "quarn-appgen: the caller's line took nothing for %s: the call has ended\n",
                     seconds_text(line.options.stall_limit).c_str());
    }
    restore_modes();
    _exit(line.options.stall_told_apart ? exit_line_stalled : exit_carrier_lost);
}

// A write waited until its deadline: whichever limit that was ends the session.
void end_at_deadline() {
    const auto now = steady::now();
    if (line.options.time_limited && now >= line.session_end) end_session(time_up_text, exit_time_limit);
    if (now >= idle_end()) end_session(idle_end_text(), exit_inactivity);
    end_stalled();
}

void show_warning(const std::string& text) {
    if (too_small()) return;
    line.out.clear();
    line_render_notice(line.picture, line.policy, std::min(line.rows, current_view().row_count), text, warning_colour,
                       line.out);
    line.warning_shown = true;
    send(line.out);
}

void check_limits(steady::time_point now) {
    if (line.options.time_limited && now >= line.session_end) end_session(time_up_text, exit_time_limit);
    if (now >= idle_end()) end_session(idle_end_text(), exit_inactivity);
    if (line.options.time_limited && !line.time_warned && now >= time_warning_time()) {
        line.time_warned = true;
        const auto left_now = (line.session_end - now) * std::max(line.options.time_speed, 1);
        const auto left = std::chrono::ceil<std::chrono::seconds>(left_now);
        show_warning("Your time on the board ends in " + seconds_text(left) + ".");
    }
    if (!line.idle_warned && now >= idle_warning_time()) {
        line.idle_warned = true;
        const auto left = std::chrono::ceil<std::chrono::seconds>(idle_end() - now);
        show_warning("Still there? Press a key within " + seconds_text(left) + ", or the session ends.");
    }
}

// A key came: the inactivity warning starts over, and a warning on the
// screen goes.
void note_key() {
    line.idle_warned = false;
    if (line.warning_shown) {
        line.warning_shown = false;
        draw();
    }
}

steady::time_point next_limit_event() {
    steady::time_point next = line.idle_warned ? idle_end() : idle_warning_time();
    if (line.options.time_limited) next = std::min(next, line.time_warned ? line.session_end : time_warning_time());
    return next;
}

// What the caller's line does differently in the loop: bytes through the
// telnet filter, the limits, the signals recorded, the keys held back.
class caller_line_hooks : public line_hooks {
public:
    int input() const override { return line.options.input; }
    bool too_small() const override { return ::too_small(); }
    void draw() override { ::draw(); }
    bool take_changes() override {
        check_signals();
        return take_size_change();
    }
    void read_keys(std::optional<key_time> arrived) override { read_line_keys(arrived); }
    void drop_keys_frozen() override {
        const std::string& bytes = read_caller_bytes(sizeof line.loop.keys.bytes);
        if (!bytes.empty()) line.last_activity = steady::now();
        if (bytes.find(static_cast<char>(ctrl_c)) != std::string::npos) end_session("", exit_frozen_quit);
    }
    [[noreturn]] void gone() override { line_gone(); }
    void check_limits(key_time now) override { ::check_limits(now); }
    std::optional<key_time> next_limit() const override { return next_limit_event(); }
    // Nothing typed behind the notice counts, before it either.
    void frozen_turn() override {
        check_signals();
        clear_keys();
    }
    void top_up(key_time now) override {
        if (!line.waiting.empty()) feed_keys({}, now);
    }
    void key_taken() override { note_key(); }
};

caller_line_hooks hooks;

void present_frame(const screen_frame& frame) {
    check_signals();
    take_size_change();
    line.frame = frame;
    line.have_frame = true;
    draw();
}

void ring_bell() { send("\a"); }

bool is_open() { return line.open; }

line_loop_console console{line.loop, is_open, present_frame, ring_bell};

// -- The probe ----------------------------------------------------------------

bool size_negotiation_pending() {
    if (!line.options.telnet) return false;
    const telnet_side& naws = line.telnet.theirs[telnet_naws];
    return naws.asked || (naws.on && line.telnet.width == 0);
}

// Sends the probe and reads the answers; keys typed meanwhile are kept.
void probe_terminal() {
    std::string opening;
    if (line.options.telnet) telnet_start(line.telnet, opening);
    send_replies(opening);
    const auto sent = steady::now();
    send(std::string(probe_query));
    probe_answers answers;
    std::string pending;  // the caller's bytes not yet sorted into answers and keys
    std::string keys;
    std::optional<steady::time_point> answered;
    auto deadline = sent + line_probe_limit;
    while (steady::now() < deadline && (!answers.attributes_known || size_negotiation_pending())) {
        pollfd watched[2] = {{line.options.input, POLLIN, 0}, {line_wake_fd(), POLLIN, 0}};
        const int ready = poll(watched, 2, milliseconds_until(deadline, steady::now()));
        check_signals();
        if (ready <= 0) continue;
        if (watched[1].revents & POLLIN) line_wake_drain();
        if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        pending += read_caller_bytes(512);
        const std::size_t used =
            probe_take({reinterpret_cast<const std::uint8_t*>(pending.data()), pending.size()}, false, answers, keys);
        pending.erase(0, used);
        if (keys.size() > typed_ahead_kept) keys.resize(typed_ahead_kept);
        if (!answered && (answers.position_known || answers.attributes_known)) {
            answered = steady::now();
            // The rest of the answers follow within a round trip or so.
            deadline = std::min(deadline, *answered + std::max<steady::duration>(4 * (*answered - sent), 300ms));
        }
    }
    probe_take({reinterpret_cast<const std::uint8_t*>(pending.data()), pending.size()}, true, answers, keys);
    if (keys.size() > typed_ahead_kept) keys.resize(typed_ahead_kept);
    line.loop.keys.escape_wait_time = line_escape_wait(answered ? *answered - sent : 0ns, answered.has_value());
    if (line.telnet.width > 0 && line.telnet.height > 0) {
        line.columns = line.telnet.width;
        line.rows = line.telnet.height;
    } else if (answers.position_known && answers.rows > 0 && answers.columns > 0) {
        line.columns = answers.columns;
        line.rows = answers.rows;
    }
    if (line.terminal) read_terminal_size();
    line.telnet.size_changed = false;
    line.doorway = line.options.doorway || answers.cterm;
    // A CTerm reads code page 437 whatever it answers.
    line.utf8 = line.options.charset == line_charset::utf8 ||
                (line.options.charset == line_charset::automatic && answers.utf8 && !answers.cterm);
    if (line.utf8) line.loop.keys.decode = decode_line_key_utf8;
    line.policy = door_policy(answers.cterm, line.utf8);
    if (line.doorway) send(std::string(doorway_on));
    const auto now = steady::now();
    if (!keys.empty()) line.last_activity = now;
    feed_keys(keys, now);
}

termios raw_modes(const termios& original) {
    termios modes = original;
    cfmakeraw(&modes);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

}  // namespace

bool line_open(const line_options& options, std::string& error) {
    if (line.open) return true;
    line.options = options;
    line.terminal = isatty(options.input) != 0;
    struct stat output_status;
    line.output_is_socket = fstat(options.output, &output_status) == 0 && S_ISSOCK(output_status.st_mode);
    line.write_fd = line.output_is_socket ? -1 : open_nonblocking_writer(options.output);
    if (line.terminal) {
        if (tcgetattr(options.input, &line.original) != 0) {
            error = std::string("cannot read the line's modes: ") + std::strerror(errno);
            return false;
        }
        const termios modes = raw_modes(line.original);
        if (tcsetattr(options.input, TCSANOW, &modes) != 0) {
            error = std::string("cannot set the line's modes: ") + std::strerror(errno);
            return false;
        }
    }
    if (!install_handlers()) {
        error = std::string("cannot set up signal handling: ") + std::strerror(errno);
        restore_modes();
        return false;
    }
    line.loop = line_loop{};
    line.loop.hooks = &hooks;
    line.loop.keys.decode = decode_line_key;
    line_invalidate(line.picture);
    line.last_activity = steady::now();
    line.full_since.reset();
    line.session_end = line.last_activity + board_time_passing(options.time_left);
    line.open = true;
    probe_terminal();
    return true;
}

console_display& line_display() { return console.display; }

key_source& line_keys() { return console.keyboard; }

pause_clock& line_clock() { return console.clock; }

bool line_wait_key(std::chrono::milliseconds limit) {
    if (!line.open) return false;
    pollfd input{line.options.input, POLLIN, 0};
    if (poll(&input, 1, 0) == 1) read_line_keys();
    clear_keys();
    return line_loop_key_until(line.loop, steady::now() + limit).has_value();
}

void line_close() {
    if (!line.open) return;
    write_parting(bbs_render_restore(line.rows, line.doorway));
    restore_modes();
    if (line.write_fd >= 0) close(line.write_fd);
    line.write_fd = -1;
    line.open = false;
}
