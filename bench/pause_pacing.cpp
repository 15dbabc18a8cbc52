// How closely the pause clock keeps to its schedule: 606 pauses of 10 ms,
// each after some drawing work, should take 6.06 s of wall time, and the
// pauses should cost next to no processor time (they sleep).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "platform/system/monotonic_clock.h"

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Stands for drawing a step: busy for about this long.
void work_for(std::chrono::microseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
    }
}

}  // namespace

int main() {
    using namespace std::chrono_literals;
    constexpr int steps = 606;
    for (const std::chrono::microseconds drawing : {0us, 500us, 3000us}) {
        monotonic_pause_clock clock;
        const double cpu_before = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < steps; ++step) {
            work_for(drawing);
            clock.pause(10ms);
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        const double cpu = cpu_seconds() - cpu_before;
        const double drawing_total = steps * std::chrono::duration<double>(drawing).count();
        std::printf("%4lld us drawing a step: %d pauses of 10 ms took %.4f s (nominal 6.06 s, %+.2f %%), "
                    "processor time %.3f s of which %.3f s drawing\n",
                    static_cast<long long>(drawing.count()), steps, wall.count(),
                    (wall.count() / 6.06 - 1.0) * 100.0, cpu, drawing_total);
    }
    return 0;
}
