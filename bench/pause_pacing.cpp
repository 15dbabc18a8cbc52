// How closely the pause clock keeps to its schedule: 606 pauses of 10 ms,
// each after some drawing work, should take 6.06 s of wall time, and the
// pauses should cost next to no processor time (they sleep). The reference
// is the schedule itself (6.06 s) and, for the processor time, the drawing
// work measured in the same run.
//   pause_pacing [runs]
#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "platform/system/monotonic_clock.h"

using namespace bench;

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// Stands for drawing a step: busy for about this long.
void work_for(std::chrono::microseconds duration) {
    const auto until = steady::now() + duration;
    while (steady::now() < until) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 3;
    constexpr int steps = 606;
    constexpr double nominal_s = steps * 0.010;
    std::printf("%s, before the runs\n", machine_load().c_str());
    for (const std::chrono::microseconds drawing : {0us, 500us, 3000us}) {
        std::vector<double> walls, ratios, pause_cpu;
        for (int run = 0; run < count; ++run) {
            monotonic_pause_clock clock;
            double drawing_cpu = 0;
            const double cpu_before = cpu_seconds();
            const auto start = steady::now();
            for (int step = 0; step < steps; ++step) {
                const double drawing_before = cpu_seconds();
                work_for(drawing);
                drawing_cpu += cpu_seconds() - drawing_before;
                clock.pause(10ms);
            }
            const double wall = std::chrono::duration<double>(steady::now() - start).count();
            walls.push_back(wall);
            ratios.push_back(wall / nominal_s);
            pause_cpu.push_back((cpu_seconds() - cpu_before - drawing_cpu) * 1e3);
        }
        std::printf(
            "%4lld us drawing a step, %d runs (min / median / max): wall %s s against %.2f s, ratio %s; "
            "processor time outside the drawing %s ms\n",
            static_cast<long long>(drawing.count()), count, describe(spread_of(walls), "%.4f").c_str(), nominal_s,
            describe(spread_of(ratios), "%.4f").c_str(), describe(spread_of(pause_cpu), "%.1f").c_str());
    }
    std::printf("%s, after the runs\n", machine_load().c_str());
    return 0;
}
