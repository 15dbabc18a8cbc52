/*
 * Checks that fast_clock divides pauses by a speed and hands them to the clock behind it, and how
 * the speeds are read from environment variables. A recording clock takes the real clock's place,
 * so the tests compare lists of durations and never sleep.
 */
#include "platform/terminal/fast_clock.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/environment.h"

namespace {
using namespace std::chrono_literals;

// Keeps every pause it is asked for, and the restarts of its pacing.
class recording_clock : public pause_clock {
public:
    void pause(std::chrono::milliseconds duration) override { pauses.push_back(duration); }
    // Recorded as -1 ms, a value no test here asks for as a pause, so that one list shows pauses
    // and restarts in their order.
    void restart_pacing() override { pauses.push_back(-1ms); }
    std::vector<std::chrono::milliseconds> pauses;
};

std::chrono::milliseconds total(const std::vector<std::chrono::milliseconds>& pauses) {
    std::chrono::milliseconds sum{0};
    for (const auto pause : pauses) sum += pause;
    return sum;
}

TEST(fast_clock, passes_on_every_pause_shortened_by_the_speed_with_nothing_lost_to_rounding) {
    recording_clock real;
    fast_clock fast(real, 20);
    // Each pause comes to 0.5 ms, which whole milliseconds cannot hold: rounded one by one they
    // would add up to 0 or 606 ms instead of 6060 / 20 = 303. The remainder has to be carried, so
    // single pauses come out as 0 or 1 ms.
    for (int step = 0; step < 606; ++step) fast.pause(10ms);  // a reveal of 6.06 s
    ASSERT_EQ(real.pauses.size(), 606u) << "every pause is still a pause";
    EXPECT_EQ(total(real.pauses), 303ms);
    for (const auto pause : real.pauses) EXPECT_LE(pause, 1ms);

    recording_clock other;
    fast_clock odd(other, 7);
    odd.pause(100ms);
    odd.pause(5ms);
    odd.pause(4ms);
    // 100, 105 and 109 ms in all, over 7: 14, 15 and 15 ms in all
    EXPECT_EQ(other.pauses, (std::vector<std::chrono::milliseconds>{14ms, 1ms, 0ms}));
}

TEST(fast_clock, at_speed_1_is_the_clock_itself) {
    recording_clock real;
    fast_clock same(real, 1);
    same.pause(10ms);
    same.pause(3ms);
    same.restart_pacing();
    EXPECT_EQ(real.pauses, (std::vector<std::chrono::milliseconds>{10ms, 3ms, -1ms}));
}

TEST(fast_clock, a_restart_of_the_pacing_is_passed_on_and_drops_what_was_carried) {
    recording_clock real;
    fast_clock fast(real, 10);
    // 9 ms over 10 gives 0 and carries 9. Without the restart the second pause would make 18 and
    // pass on 1 ms; the expected 0 shows that the carry was dropped.
    fast.pause(9ms);
    fast.restart_pacing();
    fast.pause(9ms);
    EXPECT_EQ(real.pauses, (std::vector<std::chrono::milliseconds>{0ms, -1ms, 0ms}));
}

TEST(fast_clock, takes_its_speed_from_the_environment_only_when_it_is_a_whole_number_in_range) {
    // The whole text must be a number from 1 to 1000; anything else, a leading blank or trailing
    // letters included, gives speed 1, not the nearest limit.
    const std::map<std::string, int> speeds = {
        {"20", 20}, {"1", 1},   {"1000", 1000}, {"1001", 1}, {"0", 1},    {"-5", 1},
        {"", 1},    {"20x", 1}, {" 20", 1},     {"2.5", 1},  {"fast", 1},
    };
    for (const auto& [text, speed] : speeds) {
        environment_override({{"QUARN_TEST_SPEED", text}});
        EXPECT_EQ(fast_clock_speed(), speed) << '"' << text << '"';
    }
    environment_override({{"QUARN_TEST_BOARD_SPEED", "5"}});
    EXPECT_EQ(board_time_speed(), 5);
    EXPECT_EQ(fast_clock_speed(), 1) << "the pauses' speed is a variable of its own";
    environment_override({{"QUARN_TEST_SPEED", "20"}, {"QUARN_TEST_BOARD_SPEED", "0"}});
    EXPECT_EQ(board_time_speed(), 1);
    environment_override({});
    EXPECT_EQ(fast_clock_speed(), 1) << "unset";
    EXPECT_EQ(board_time_speed(), 1) << "unset";
    // Reached even when a check above fails, since EXPECT, unlike ASSERT, lets the test go on.
    environment_use_process();
}
}  // namespace
