// Pauses measured against the monotonic clock, sleeping (no busy wait).
// Pauses keep to a schedule: each ends a whole duration after the previous
// one ended, so the time spent drawing between pauses is absorbed and a run
// of 10 ms steps takes as long as it should in total.
#pragma once

#include <chrono>

#include "platform/console_io.h"

using pause_time = std::chrono::steady_clock::time_point;

// How far behind the schedule may fall and still be made up by the pauses
// that follow (a busy machine waking the program late, a slow frame); the
// limit is at least one whole pause.
constexpr std::chrono::milliseconds catch_up_limit{50};

// When a pause that starts at `now` should end, given where the previous one
// was meant to end: `duration` after that, unless that lies further in the
// past than the catch-up limit (the program was waiting for a key, say), in
// which case the schedule starts again from now.
pause_time next_pause_deadline(pause_time previous_deadline, pause_time now, std::chrono::nanoseconds duration);

class monotonic_pause_clock : public pause_clock {
public:
    void pause(std::chrono::milliseconds duration) override;
    void restart_pacing() override { deadline_ = {}; }

private:
    pause_time deadline_{};
};
