/*
 * Each pause computes its deadline from the previous deadline, not from the moment of waking, and
 * sleeps until that absolute time, so late wake-ups do not add up.
 */
#include "platform/system/monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

pause_time next_pause_deadline(pause_time previous_deadline, pause_time now, std::chrono::nanoseconds duration) {
    const pause_time scheduled = previous_deadline + duration;
    const std::chrono::nanoseconds limit = std::max<std::chrono::nanoseconds>(duration, catch_up_limit);
    // For 10 ms pauses the limit is 50 ms: a deadline 30 ms past is kept and the pause returns at
    // once, but one 60 ms past becomes now + 10 ms.
    if (scheduled < now - limit) return now + duration;
    return scheduled;
}

namespace {

// Sleeps until the deadline; steady_clock is CLOCK_MONOTONIC.
void sleep_until(pause_time deadline) {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    if (since_epoch.count() < 0) return;
    timespec until{};
    until.tv_sec = static_cast<time_t>(since_epoch.count() / 1'000'000'000);
    until.tv_nsec = static_cast<long>(since_epoch.count() % 1'000'000'000);
    // A signal (a resize, for example) interrupts the sleep; the deadline stays.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

void monotonic_pause_clock::pause(std::chrono::milliseconds duration) {
    deadline_ = next_pause_deadline(deadline_, std::chrono::steady_clock::now(), duration);
    sleep_until(deadline_);
}
