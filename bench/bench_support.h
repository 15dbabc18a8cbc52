// What the benchmarks share: a program run in a pseudo-terminal of 80 x 25
// (the real program, or a reference command measured in the same run), the
// spread of a figure over repeated runs, and the machine's load.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/process_watch.h"
#include "support/pty_launcher.h"
#include "support/scratch_directory.h"

namespace bench {
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;
using milliseconds = std::chrono::duration<double, std::milli>;

// Smallest, middle and largest of repeated figures.
struct spread {
    double min = 0, median = 0, max = 0;
};

inline spread spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

// "min / median / max" with the given printf format for each.
inline std::string describe(const spread& figures, const char* format = "%.1f") {
    char text[160];
    std::string pattern = std::string(format) + " / " + format + " / " + format;
    std::snprintf(text, sizeof text, pattern.c_str(), figures.min, figures.median, figures.max);
    return text;
}

// The load averages over 1, 5 and 15 minutes, and the number of cores.
inline std::string machine_load() {
    std::ifstream file("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    file >> one >> five >> fifteen;
    char text[96];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f on %ld cores", one, five, fifteen,
                  sysconf(_SC_NPROCESSORS_ONLN));
    return text;
}

// A line of /proc/PID/status, in its unit (kB for memory); -1 when missing.
inline long status_field(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

// The processor time the live threads of a process have used, in
// nanoseconds (the first field of each thread's schedstat): finer than the
// clock ticks of /proc/PID/stat, which are 10 ms.
inline double cpu_ns(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double run_ns = 0;
        if (schedstat >> run_ns) total += run_ns;
    }
    return total;
}

inline double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// A command in a pseudo-terminal of 80 x 25, in a directory, with exactly
// the environment given. Every read of its output is kept, with its time.
class program_in_pty {
public:
    program_in_pty(const std::vector<std::string>& command, const std::filesystem::path& directory,
                   const std::vector<std::string>& environment)
        : started(steady::now()),
          terminal(launch_of(command, directory, environment)),
          pid(terminal.pid()),
          master(terminal.master()) {}
    program_in_pty(const program_in_pty&) = delete;
    program_in_pty& operator=(const program_in_pty&) = delete;

    // Reads what there is now; true if anything came.
    bool read_now() {
        bool any = false;
        char bytes[65536];
        for (ssize_t count; (count = read(master, bytes, sizeof bytes)) > 0;) {
            any = true;
            const std::string_view piece(bytes, static_cast<std::size_t>(count));
            output += piece;
            if (keep_reads) reads.push_back({steady::now(), std::string(piece)});
            if (output.size() > output_limit) output.erase(0, output.size() - output_limit / 2);
        }
        return any;
    }

    // Reads for a while, as the output comes.
    void read_for(std::chrono::milliseconds duration) {
        const auto until = steady::now() + duration;
        while (steady::now() < until) {
            read_now();
            pollfd ready{master, POLLIN, 0};
            poll(&ready, 1, 1);
        }
    }

    // Until the first byte of output; its time since the start.
    milliseconds first_output(std::chrono::milliseconds limit = 5000ms) {
        const auto until = steady::now() + limit;
        while (output.empty() && steady::now() < until) {
            pollfd ready{master, POLLIN, 0};
            poll(&ready, 1, 1);
            read_now();
        }
        return reads.empty() ? milliseconds(-1) : milliseconds(reads.front().time - started);
    }

    // Until the program waits for a key with all its output read.
    bool settle(std::chrono::milliseconds limit = 30000ms) {
        const auto until = steady::now() + limit;
        while (steady::now() < until && alive()) {
            const bool came = read_now();
            if (!came && waits_for_key(pid)) {
                std::this_thread::sleep_for(20ms);
                if (!read_now() && waits_for_key(pid)) return true;
            }
            pollfd ready{master, POLLIN, 0};
            poll(&ready, 1, 1);
        }
        return false;
    }

    // Types the keys whole, reading output while the terminal is full;
    // false when the program has ended.
    bool type(std::string_view keys) {
        while (!keys.empty()) {
            const ssize_t written = write(master, keys.data(), keys.size());
            if (written > 0) {
                keys.remove_prefix(static_cast<std::size_t>(written));
                continue;
            }
            if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
            read_now();
            pollfd ready{master, POLLIN | POLLOUT, 0};
            poll(&ready, 1, 10);
            if (!alive()) return false;
        }
        return true;
    }

    // What the program is doing, for a failure report.
    std::string describe_state() {
        if (!alive()) {
            if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
            return "ended with status " + std::to_string(WEXITSTATUS(status));
        }
        std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
        std::string call;
        std::getline(file, call);
        return "running, in system call: " + call;
    }

    bool alive() {
        if (const std::optional<int> ending = terminal.reap(false, &last_usage)) status = *ending;
        return !terminal.reaped();
    }

    // Until the program has ended by itself; false when it has not in time.
    bool wait_end(std::chrono::milliseconds limit) {
        const auto until = steady::now() + limit;
        while (alive() && steady::now() < until) read_for(2ms);
        read_now();
        return !alive();
    }

    // Ends the program with a signal and returns the processor time all its
    // threads used, in seconds.
    double end_with(int signal_number) {
        if (alive()) kill(pid, signal_number);
        return reap();
    }

    // Waits for the end; the processor time of the whole run, in seconds.
    double reap() {
        status = terminal.reap(true, &last_usage).value_or(status);
        return seconds_of(last_usage.ru_utime) + seconds_of(last_usage.ru_stime);
    }

    struct chunk {
        steady::time_point time;
        std::string bytes;
    };

private:
    // The command, its directory and environment ("NAME=value"; the first
    // of a name counts, as getenv takes it).
    static program_launch launch_of(const std::vector<std::string>& command, const std::filesystem::path& directory,
                                    const std::vector<std::string>& environment) {
        program_launch launch;
        launch.program = command.front();
        launch.arguments.assign(command.begin() + 1, command.end());
        launch.working_directory = directory.string();
        for (const std::string& variable : environment) {
            const std::size_t equals = variable.find('=');
            launch.environment.emplace(variable.substr(0, equals),
                                       equals == std::string::npos ? "" : variable.substr(equals + 1));
        }
        return launch;
    }

public:
    steady::time_point started;
    pty_child terminal;
    const pid_t pid;
    const int master;
    std::string output;        // what the program wrote (its end only, past output_limit)
    std::vector<chunk> reads;  // each read, while keep_reads
    bool keep_reads = true;
    std::size_t output_limit = std::size_t(1) << 26;
    int status = 0;
    rusage last_usage{};
};

// The environment of a run: a terminal that takes the 16 ANSI colours and
// UTF-8, plus what the run adds.
inline std::vector<std::string> terminal_environment(std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"});
    return more;
}

}  // namespace bench
