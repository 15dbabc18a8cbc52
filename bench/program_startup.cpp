// The real program in a pseudo-terminal, in an empty directory (no music):
// the time from its start to its first output, the processor time while the
// title waits for a key, and the peak memory in the menu. Each run of the
// program is paired with a reference run in the same pseudo-terminal set-up:
// `tput clear` for the first output, `sleep` for the waiting and the memory.
//   program_startup [runs [program]]
#include "bench_support.h"

using namespace bench;

namespace {
constexpr auto title_wait = 1000ms;  // processor time is counted over this wait

struct run_figures {
    double first_output_ms, reference_first_output_ms;
    double waiting_us, reference_waiting_us;  // processor time over the wait
    double menu_peak_kib, reference_peak_kib;
};

run_figures one_run(const std::string& program) {
    run_figures figures{};
    scratch_directory directory;
    {
        program_in_pty reference({"/usr/bin/tput", "clear"}, directory.path(), terminal_environment());
        figures.reference_first_output_ms = reference.first_output().count();
        reference.wait_end(2000ms);
    }
    program_in_pty run({program}, directory.path(), terminal_environment());
    figures.first_output_ms = run.first_output().count();
    run.settle();
    const double before_ns = cpu_ns(run.pid);
    run.read_for(title_wait);
    figures.waiting_us = (cpu_ns(run.pid) - before_ns) / 1e3;
    run.type(" ");
    run.settle();
    figures.menu_peak_kib = static_cast<double>(status_field(run.pid, "VmHWM"));
    run.end_with(SIGTERM);

    program_in_pty sleeper({"/bin/sleep", "10"}, directory.path(), terminal_environment());
    std::this_thread::sleep_for(50ms);
    const double sleeper_before_ns = cpu_ns(sleeper.pid);
    sleeper.read_for(title_wait);
    figures.reference_waiting_us = (cpu_ns(sleeper.pid) - sleeper_before_ns) / 1e3;
    figures.reference_peak_kib = static_cast<double>(status_field(sleeper.pid, "VmHWM"));
    return figures;
}

std::vector<double> column(const std::vector<run_figures>& runs, double run_figures::*member) {
    std::vector<double> values;
    for (const run_figures& run : runs) values.push_back(run.*member);
    return values;
}

std::vector<double> ratio(const std::vector<run_figures>& runs, double run_figures::*top, double run_figures::*bottom) {
    std::vector<double> values;
    for (const run_figures& run : runs) values.push_back(run.*top / run.*bottom);
    return values;
}
}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string program = argc > 2 ? argv[2] : QUARN_APPGEN_PATH;
    std::printf("%s, before the runs\n", machine_load().c_str());
    std::vector<run_figures> runs;
    for (int i = 0; i < count; ++i) runs.push_back(one_run(program));
    std::printf("%s, after %d runs (min / median / max)\n", machine_load().c_str(), count);
    std::printf(
        "first output: program %s ms, tput clear %s ms, ratio %s\n",
        describe(spread_of(column(runs, &run_figures::first_output_ms)), "%.2f").c_str(),
        describe(spread_of(column(runs, &run_figures::reference_first_output_ms)), "%.2f").c_str(),
        describe(spread_of(ratio(runs, &run_figures::first_output_ms, &run_figures::reference_first_output_ms)), "%.2f")
            .c_str());
    std::printf("processor time over %lld ms of the title's key wait: program %s us, sleep %s us\n",
                static_cast<long long>(title_wait.count()),
                describe(spread_of(column(runs, &run_figures::waiting_us))).c_str(),
                describe(spread_of(column(runs, &run_figures::reference_waiting_us))).c_str());
    std::printf("peak memory (VmHWM) in the menu: program %s KiB, sleep %s KiB, ratio %s\n",
                describe(spread_of(column(runs, &run_figures::menu_peak_kib)), "%.0f").c_str(),
                describe(spread_of(column(runs, &run_figures::reference_peak_kib)), "%.0f").c_str(),
                describe(spread_of(ratio(runs, &run_figures::menu_peak_kib, &run_figures::reference_peak_kib)), "%.2f")
                    .c_str());
    return 0;
}
