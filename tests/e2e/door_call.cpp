/*
 * Plays the caller's side of a door session: it writes keys to the line, drains what the door
 * sends into a screen, and waits for conditions, for a key wait or for the door's end. Everything
 * runs on the test's own thread, so output is read and delayed answers leave only while one of
 * these calls is running. read_available is the centre: the waits, the slow sending and a blocked
 * write all go through it. The end is recorded once, by reap, and ended() depends on that.
 */
#include "door_call.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/process_watch.h"
#include "terminal_session.h"

namespace {
using clock_type = std::chrono::steady_clock;

// A door waiting for a key blocks until its inactivity limit draws near
// (a minute at a time with the default limit) or for ever; its animation
// steps, the Escape wait and its wait for the terminal's answers at the
// start (1.5 s at most) are shorter. With an inactivity limit of a few
// seconds a test waits for what the screen shows instead.
constexpr long shortest_key_wait_ms = 2000;
// Between two looks where nothing would wake the wait: no exit notice
// from the system.
constexpr std::chrono::milliseconds look_interval{1};
// The longest single poll while the line is full or is being drained after the end.
constexpr std::chrono::milliseconds poll_slice{10};
// How long output may still trickle in after the door has ended.
constexpr std::chrono::milliseconds drain_after_exit{2000};

std::chrono::milliseconds elapsed_since(clock_type::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
}

int poll_milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// reap sets at most one of the two; neither is set until the door's end has been collected.
std::string describe_status(std::optional<int> exit_status, std::optional<int> signal) {
    if (exit_status) return "exit status " + std::to_string(*exit_status);
    if (signal) return std::string("signal ") + strsignal(*signal);
    return "still running";
}
}  // namespace

std::map<std::string, std::string> board_environment(const std::string& home) {
    std::map<std::string, std::string> environment = terminal_environment(home);
    environment["COLORTERM"] = "truecolor";
    return environment;
}

door_call::door_call(const door_call_options& options) : answer_delay(options.answer_delay) {
    board = std::make_unique<board_stand_in>(options.launch);
    // These bytes are telnet protocol already, so they go straight to write_line; send would
    // encode them again.
    telnet_ = std::make_unique<telnet_caller>(options.telnet, [this](std::string_view bytes) {
        note_stimulus();
        write_line(bytes);
    });
    auto reply = [this](std::string_view bytes) {
        // With a delay the answer is only queued with its due time, and read_available sends it
        // later. The delay is the same for all, so the queue stays in order of time.
        if (answer_delay.count() == 0) {
            send(bytes);
        } else {
            delayed_answers.emplace_back(clock_type::now() + answer_delay, std::string(bytes));
        }
    };
    if (options.utf8_terminal) {
        utf8_screen_ = std::make_unique<utf8_caller_screen>(options.columns, options.rows, reply);
        view_ = utf8_screen_.get();
    } else {
        screen_ = std::make_unique<bbs_screen>(options.columns, options.rows, options.answers, reply);
        view_ = screen_.get();
    }
    // This comes last because writing to a full line calls read_available, which needs the screen
    // to exist.
    if (board->telnet_line()) telnet_->start();
}

door_call::~door_call() = default;

void door_call::write_line(std::string_view bytes) {
    // Nothing more reaches a door that has ended: its line's input may be
    // full for good (a pseudo-terminal the caller flooded keeps it).
    while (!bytes.empty() && board->caller() >= 0 && !ended()) {
        // A socket whose other end has gone must not raise SIGPIPE here.
        ssize_t written = ::send(board->caller(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // The line may also be something other than a socket, such as a pseudo-terminal, where
        // send fails with ENOTSOCK and plain write has to be used.
        if (written < 0 && errno == ENOTSOCK) written = write(board->caller(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EPIPE || errno == ECONNRESET || errno == EIO) return;  // the door has gone
            if (errno != EAGAIN && errno != EINTR) {
                ADD_FAILURE() << "writing to the line failed: " << std::strerror(errno);
                return;
            }
            // The door may itself be blocked writing to a full line. Reading its output here lets
            // it go on and take input again; otherwise both sides would wait for each other.
            read_available();
            pollfd writable{board->caller(), POLLOUT, 0};
            poll(&writable, 1, poll_milliseconds(poll_slice));
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void door_call::send(std::string_view keys) {
    note_stimulus();
    write_line(board->telnet_line() ? telnet_caller::encode(keys) : std::string(keys));
}

void door_call::send_raw(std::string_view bytes) {
    note_stimulus();
    write_line(bytes);
}

// Three keys have two gaps, none after the last. The line is read during each gap, so the door's
// output does not pile up.
void door_call::send_slowly(std::string_view keys, std::chrono::milliseconds gap) {
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (index > 0) {
            const auto until = clock_type::now() + gap;
            while (clock_type::now() < until) {
                read_available();
                std::this_thread::sleep_for(look_interval);
            }
        }
        send(keys.substr(index, 1));
    }
}

void door_call::send_due_answers() {
    while (!delayed_answers.empty() && delayed_answers.front().first <= clock_type::now()) {
        // The answer is taken off the queue before it is sent, since send can come back here
        // through write_line and read_available and would send it a second time.
        const std::string bytes = std::move(delayed_answers.front().second);
        delayed_answers.erase(delayed_answers.begin());
        send(bytes);
    }
}

bool door_call::read_available() {
    send_due_answers();
    bool any = false;
    bool data_read = false;
    char buffer[4096];
    while (board->caller() >= 0 && !line_closed) {
        // The loop ends when nothing is left to read (EAGAIN), which counts on a descriptor that
        // does not block.
        const ssize_t count = read(board->caller(), buffer, sizeof buffer);
        if (count > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(count));
            line_bytes_.append(bytes);
            const std::string data = board->telnet_line() ? telnet_->receive(bytes) : std::string(bytes);
            data_bytes_ += data;
            if (!data.empty()) {
                // One call adds at most one entry, however many 4096-byte reads it takes, and none
                // when only telnet commands came.
                if (!data_read) data_reads_.emplace_back();
                data_reads_.back() += data;
                data_read = true;
            }
            if (utf8_screen_) {
                utf8_screen_->feed(data);
            } else {
                screen_->feed(data);
            }
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // End of file or any other error, such as EIO from a pseudo-terminal whose other end is
        // closed, marks the line closed for good.
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) line_closed = true;
        break;
    }
    while (board->door_errors() >= 0) {
        const ssize_t count = read(board->door_errors(), buffer, sizeof buffer);
        if (count > 0) {
            standard_error_.append(buffer, static_cast<std::size_t>(count));
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;
    }
    return any;
}

// Returns true once the end is known, and asks the board for the status only until then. The time
// since the hang-up is taken when the end is noticed, so it includes any delay in calling this.
bool door_call::reap(bool block) {
    if (ended()) return true;
    const std::optional<int> status = board->reap(block, &usage_);
    if (!status) return false;
    if (hung_up_at) {
        end_after_hang_up_ = std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now() - *hung_up_at);
    }
    if (WIFEXITED(*status)) exit_status_ = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) signal_ = WTERMSIG(*status);
    return true;
}

void door_call::note_stimulus() {
    if (!ended()) key_waits.note_stimulus(pid());
}

// The door is handed over as callbacks: its line, the drain, a reap that does not block, the test
// for a wait of at least 2000 ms, and the text for a failure.
testing::AssertionResult door_call::wait_for_input_wait(std::chrono::milliseconds timeout) {
    return key_waits.wait(
        {"the door", pid(), [this] { return board->caller(); }, [this] { return read_available(); },
         [this] { return reap(false); }, [this] { return waits_for_input(pid(), shortest_key_wait_ms); },
         [this] { return describe_status(exit_status_, signal_) + "; the screen:\n" + screen_dump(); }},
        timeout);
}

// Waits for the door's output or its end, at most until the deadline or
// until a delayed answer is due.
void door_call::wait_for_news(clock_type::time_point deadline) {
    auto until = deadline;
    if (!delayed_answers.empty()) until = std::min(until, delayed_answers.front().first);
    // Without an exit notice nothing would wake the poll at the door's end, so it looks again
    // after 1 ms.
    if (board->exit_notice() < 0) until = std::min(until, clock_type::now() + look_interval);
    // Rounded up, because a remainder below 1 ms would otherwise become 0 and the caller would
    // spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - clock_type::now());
    // poll skips negative descriptors. A closed line has to be left out, as it would be reported
    // at once each time.
    pollfd watched[2] = {{board->exit_notice(), POLLIN, 0}, {line_closed ? -1 : board->caller(), POLLIN, 0}};
    // A negative timeout would make poll wait for ever, so a deadline already past counts as 0.
    poll(watched, 2, poll_milliseconds(std::max(left, std::chrono::milliseconds{0})));
}

testing::AssertionResult door_call::wait_until(const std::function<bool()>& condition,
                                               std::chrono::milliseconds timeout, const std::string& what) {
    const auto start = clock_type::now();
    for (;;) {
        read_available();
        if (condition()) return testing::AssertionSuccess();
        if (reap(false)) {
            // The door may have written its last output between the read above and its end, so the
            // condition gets one more chance.
            read_available();
            if (condition()) return testing::AssertionSuccess();
            return testing::AssertionFailure() << "the door ended (" << describe_status(exit_status_, signal_)
                                               << ") before " << what << "; the screen:\n"
                                               << screen_dump();
        }
        if (elapsed_since(start) > timeout) {
            return testing::AssertionFailure() << "no " << what << " within " << timeout.count() << " ms; the screen:\n"
                                               << screen_dump();
        }
        // The timeout check needs more than the full timeout in whole milliseconds: for 100 ms it
        // fails first at 101, so the wait reaches just past that point.
        wait_for_news(start + timeout + look_interval);
    }
}

testing::AssertionResult door_call::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto start = clock_type::now();
    while (!reap(false)) {
        read_available();
        if (elapsed_since(start) > timeout) {
            return testing::AssertionFailure()
                   << "the door did not end within " << timeout.count() << " ms; the screen:\n"
                   << screen_dump();
        }
        wait_for_news(start + timeout + look_interval);
    }
    // Output can still be on the line after the end. It is read until the line closes, for 2 s at
    // most.
    const auto drain_start = clock_type::now();
    while (elapsed_since(drain_start) < drain_after_exit && board->caller() >= 0 && !line_closed) {
        pollfd line{board->caller(), POLLIN, 0};
        poll(&line, 1, poll_milliseconds(poll_slice));
        if (read_available()) continue;
        // A hang-up stops the drain only when the last read brought nothing, so what was still
        // buffered is not lost.
        if ((line.revents & (POLLHUP | POLLERR)) != 0) break;
    }
    read_available();
    return testing::AssertionSuccess();
}

void door_call::hang_up(first before) {
    // Reading comes before the clock is set, so the time it takes is not counted in the door's
    // reaction.
    if (before == first::read_the_line) read_available();
    hung_up_at = clock_type::now();
    board->hang_up();
}

void door_call::signal(int number, first before) {
    if (before == first::read_the_line) read_available();
    // Set before the signal goes out, so the measured time covers the whole of the door's ending.
    hung_up_at = clock_type::now();
    kill(pid(), number);
}

std::string door_call::screen_dump() const {
    std::ostringstream dump;
    dump << view_->screen_dump() << describe_status(exit_status_, signal_) << "\n";
    if (!standard_error_.empty()) dump << "standard error:\n" << standard_error_ << "\n";
    return dump.str();
}
