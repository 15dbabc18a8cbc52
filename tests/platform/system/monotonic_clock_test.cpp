#include "platform/system/monotonic_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const pause_time base{std::chrono::seconds(500)};

struct deadline_case {
    const char* what;
    pause_time previous;
    pause_time now;
    std::chrono::milliseconds duration;
    pause_time expected;
};

TEST(pause_deadline, follows_the_schedule_or_starts_it_again) {
    const deadline_case cases[] = {
        {"first pause ever", pause_time{}, base, 10ms, base + 10ms},
        {"drawing took a little: absorbed", base, base + 1ms, 10ms, base + 10ms},
        {"called again at once", base, base, 10ms, base + 10ms},
        {"a little late: the schedule catches up", base, base + 15ms, 10ms, base + 10ms},
        {"late by the catch-up limit", base, base + 10ms + catch_up_limit, 10ms, base + 10ms},
        {"later than that: from now", base, base + 11ms + catch_up_limit, 10ms, base + 21ms + catch_up_limit},
        {"long pause late by less than itself", base, base + 350ms, 200ms, base + 200ms},
        {"long pause late by more than itself", base, base + 401ms, 200ms, base + 601ms},
        {"after a wait for a key", base, base + 3s, 200ms, base + 3s + 200ms},
        {"a long pause after short ones", base, base + 2ms, 200ms, base + 200ms},
    };
    for (const deadline_case& entry : cases) {
        EXPECT_EQ(next_pause_deadline(entry.previous, entry.now, entry.duration), entry.expected) << entry.what;
    }
}

// A reveal of 606 steps: each step's drawing takes some time before its
// 10 ms pause; the steps must end on the 10 ms grid, 6.06 s after the start.
TEST(pause_deadline, drawing_time_does_not_add_up) {
    for (const std::chrono::microseconds drawing : {0us, 300us, 2500us, 9000us}) {
        pause_time now = base;
        pause_time deadline{};
        for (int step = 0; step < 606; ++step) {
            now += drawing;
            deadline = next_pause_deadline(deadline, now, 10ms);
            if (deadline > now) now = deadline;  // the sleep
        }
        EXPECT_EQ(now, base + drawing + 6060ms) << drawing.count() << " us of drawing a step";
    }
}

TEST(pause_deadline, one_slow_step_is_made_up) {
    // (a wake-up that comes late is the same thing)
    pause_time now = base;
    pause_time deadline{};
    for (int step = 0; step < 100; ++step) {
        now += step == 50 ? 30ms : 1ms;  // one step draws for longer than a pause
        deadline = next_pause_deadline(deadline, now, 10ms);
        if (deadline > now) now = deadline;
    }
    EXPECT_EQ(now, base + 1ms + 1000ms);
}

}  // namespace
