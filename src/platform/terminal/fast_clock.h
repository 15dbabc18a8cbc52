// Test-only fast clock, built into the test program quarn-appgen-crash-switch
// alone (the real program has none): with the environment variable
// QUARN_TEST_SPEED set to a whole number N from 2 to 1000, every pause of the
// program lasts 1/N of its time, so that the end-to-end tests that look at
// screens, files, keys and endings need not sit through the animations. Only
// the pauses are scaled (and, asked for apart, a caller's time on a board): the terminal still stamps every key with
// the real time it arrived, so the Escape wait and the keys' arrival times keep their meaning, and the music plays at
// its own, real, pace.
#pragma once

#include <chrono>
#include <optional>

#include "platform/console_io.h"

// The speed QUARN_TEST_SPEED asks for: 1 (real time) when it is unset or not
// a whole number from 1 to 1000.
int fast_clock_speed();

// The speed at which a board caller's time on the board runs out, asked for
// by QUARN_TEST_BOARD_SPEED in the same way: a drop file gives no less than
// a minute. Apart from the pauses' speed, since the warning's count of the
// seconds left is read off the real clock when it is due and a high speed
// would leave it no slack.
int board_time_speed();

// The stall limit of a board caller's line in seconds, asked for by
// QUARN_TEST_STALL_LIMIT (1 to 1000), so that a test of a caller who reads
// nothing need not wait a minute; nothing when it is not asked for.
std::optional<int> line_stall_limit_seconds();

// The pauses of another clock, each `speed` times shorter. What a division
// leaves over is carried into the next pause, so that a run of pauses takes
// its whole time divided by the speed (ten pauses of 10 ms at speed 20 take
// 5 ms, not nothing).
class fast_clock : public pause_clock {
public:
    fast_clock(pause_clock& clock, int speed) : clock_(clock), speed_(speed < 1 ? 1 : speed) {}
    void pause(std::chrono::milliseconds duration) override;
    void restart_pacing() override;

private:
    pause_clock& clock_;
    int speed_;
    std::chrono::milliseconds owed_{0};  // of the program's time not yet passed on, less than speed_ ms
};
