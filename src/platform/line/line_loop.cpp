#include "platform/line/line_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/line/line_signals.h"

namespace {

using steady = std::chrono::steady_clock;

// A wait that nothing may cut short still looks up this often.
constexpr std::chrono::milliseconds longest_wait{60'000};

std::optional<key_time> earliest(std::optional<key_time> a, std::optional<key_time> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// poll's timeout in whole milliseconds, rounded up; -1 for none.
int poll_timeout(std::optional<key_time> until, key_time now) {
    if (!until) return -1;
    if (*until <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
    return static_cast<int>(std::min(left, longest_wait).count());
}

// The line's bytes and the signals' wake-up.
struct watch {
    pollfd fds[2];
};

watch watching(const line_loop& loop, bool keys) {
    return {{{keys ? loop.hooks->input() : -1, POLLIN, 0}, {line_wake_fd(), POLLIN, 0}}};
}

// After a wait that returned `ready`: the wake-up cleared, and whether the
// line has something to read (its end or a failure included: the read
// says which). A failed wait, or a line that is no more, ends the program.
bool bytes_came(line_loop& loop, int ready, const watch& watched) {
    if (ready < 0) {
        if (errno == EINTR) return false;
        loop.hooks->gone();
    }
    if (ready == 0) return false;
    if (watched.fds[1].revents & POLLIN) line_wake_drain();
    if (watched.fds[0].revents & POLLNVAL) loop.hooks->gone();
    return (watched.fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Waits as line_loop_wait does, `precise` to the nanosecond (a pause)
// rather than the millisecond.
void wait_for_line(line_loop& loop, std::optional<key_time> until, bool keys_wanted, bool precise) {
    const auto now = steady::now();
    const std::optional<key_time> deadline = earliest(until, loop.hooks->next_limit());
    watch watched = watching(loop, keys_wanted);
    int ready = 0;
    if (precise && deadline) {
        const auto left = std::max(std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - now),
                                   std::chrono::nanoseconds::zero());
        const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                               static_cast<long>(left.count() % 1'000'000'000)};
        ready = ppoll(watched.fds, 2, &timeout, nullptr);
    } else {
        ready = poll(watched.fds, 2, poll_timeout(deadline, now));
    }
    const int waited_errno = errno;
    if (keys_wanted) loop.watched_until = steady::now();
    if (loop.hooks->take_changes()) loop.hooks->draw();
    errno = waited_errno;
    if (bytes_came(loop, ready, watched)) loop.hooks->read_keys(std::nullopt);
}

}  // namespace

void line_loop_wait(line_loop& loop, std::optional<key_time> until, bool keys_wanted) {
    wait_for_line(loop, until, keys_wanted, false);
}

std::chrono::nanoseconds line_loop_freeze(line_loop& loop) {
    line_hooks& hooks = *loop.hooks;
    if (!hooks.too_small()) return std::chrono::nanoseconds::zero();
    const auto began = steady::now();
    hooks.draw();
    bool keys = false;
    while (hooks.too_small()) {
        hooks.frozen_turn();
        hooks.check_limits(steady::now());
        // A new size first: keys typed once the screen is back are kept.
        // Looked at before each wait too, since an earlier wait may have
        // taken the wake-up of a size that came meanwhile: a screen made too
        // small and straight back would otherwise stay behind the notice.
        if (hooks.take_changes()) {
            hooks.draw();  // the notice for the new size, or the whole screen again
            if (!hooks.too_small()) break;
        }
        if (keys) {
            // What was read may itself bring the new size (telnet's NAWS).
            hooks.drop_keys_frozen();
            keys = false;
            if (hooks.take_changes()) {
                hooks.draw();
                if (!hooks.too_small()) break;
            }
        }
        watch watched = watching(loop, true);
        const int ready = poll(watched.fds, 2, poll_timeout(hooks.next_limit(), steady::now()));
        keys = bytes_came(loop, ready, watched);
    }
    hooks.draw();
    return steady::now() - began;
}

void line_loop_take_bytes_already_there(line_loop& loop) {
    if (loop.keys.byte_count == 0 || key_stream_room(loop.keys) == 0) return;
    pollfd input{loop.hooks->input(), POLLIN, 0};
    if (poll(&input, 1, 0) != 1 || !(input.revents & (POLLIN | POLLHUP | POLLERR))) return;
    // They came after the last watch, and no later than the program could
    // see: an arrow whose ESC was read before a busy stretch stays an arrow.
    const key_time last = loop.keys.arrivals[loop.keys.byte_count - 1];
    loop.hooks->read_keys(std::max(last, loop.watched_until));
}

std::optional<std::uint8_t> line_loop_key_until(line_loop& loop, key_time until) {
    line_hooks& hooks = *loop.hooks;
    for (;;) {
        if (hooks.take_changes()) hooks.draw();
        line_loop_freeze(loop);
        const auto topped = steady::now();
        hooks.top_up(topped);
        line_loop_take_bytes_already_there(loop);
        const auto now = steady::now();
        hooks.check_limits(now);
        if (const std::optional<std::uint8_t> code = key_stream_next(loop.keys, now)) {
            hooks.key_taken();
            return code;
        }
        if (now >= until) return std::nullopt;
        const std::optional<std::chrono::nanoseconds> wait = key_stream_wait(loop.keys, now);
        const std::optional<key_time> settle =
            wait ? std::optional<key_time>(now + std::chrono::ceil<std::chrono::milliseconds>(*wait)) : std::nullopt;
        wait_for_line(loop, earliest(settle, until == key_time::max() ? std::nullopt : std::optional(until)), true,
                      false);
    }
}

std::uint8_t line_loop_next_key(line_loop& loop) { return *line_loop_key_until(loop, key_time::max()); }

void line_loop_pause(line_loop& loop, pause_time& deadline) {
    line_hooks& hooks = *loop.hooks;
    for (;;) {
        deadline += line_loop_freeze(loop);
        if (hooks.take_changes()) {
            hooks.draw();
            continue;
        }
        const auto now = steady::now();
        hooks.check_limits(now);
        if (now >= deadline) return;
        wait_for_line(loop, deadline, key_stream_room(loop.keys) > 0, true);
    }
}

void line_loop_pause_clock::pause(std::chrono::milliseconds duration) {
    if (!is_open_()) {
        fallback_.pause(duration);
        return;
    }
    deadline_ = next_pause_deadline(deadline_, steady::now(), duration);
    line_loop_pause(loop_, deadline_);
}
