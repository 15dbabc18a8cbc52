// What the benchmarks share: a program run in a pseudo-terminal of 80 x 25
// (the real program, or a reference command measured in the same run), the
// spread of a figure over repeated runs, and the machine's load.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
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

// Blocked in poll with no timeout: the program waits for a key, with
// nothing left to draw.
inline bool waits_for_key(pid_t pid) {
    constexpr long syscall_poll = 7;  // x86_64
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string arguments[3];
    if (!(file >> number >> arguments[0] >> arguments[1] >> arguments[2]) || number != syscall_poll) return false;
    return static_cast<std::int32_t>(std::strtoull(arguments[2].c_str(), nullptr, 16) & 0xFFFFFFFFu) < 0;
}

// A scratch directory, removed at the end.
struct scratch_directory {
    scratch_directory() {
        char name[] = "/tmp/quarn-bench-XXXXXX";
        if (mkdtemp(name) == nullptr) std::exit(2);
        path = name;
    }
    ~scratch_directory() { std::filesystem::remove_all(path); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::filesystem::path path;
};

// A command in a pseudo-terminal of 80 x 25, in a directory, with exactly
// the environment given. Every read of its output is kept, with its time.
class program_in_pty {
public:
    program_in_pty(const std::vector<std::string>& command, const std::filesystem::path& directory,
                   const std::vector<std::string>& environment) {
        std::vector<char*> arguments;
        for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
        arguments.push_back(nullptr);
        std::vector<char*> variables;
        for (const std::string& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
        variables.push_back(nullptr);
        winsize size{25, 80, 0, 0};
        started = steady::now();
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(directory.c_str()) != 0) _exit(126);
            execve(arguments[0], arguments.data(), variables.data());
            _exit(127);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~program_in_pty() {
        if (!ended) {
            kill(pid, SIGKILL);
            reap();
        }
        close(master);
    }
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
        if (!ended && wait4(pid, &status, WNOHANG, &last_usage) == pid) ended = true;
        return !ended;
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
        if (!ended) {
            while (wait4(pid, &status, 0, &last_usage) < 0 && errno == EINTR) {
            }
            ended = true;
        }
        return seconds_of(last_usage.ru_utime) + seconds_of(last_usage.ru_stime);
    }

    struct chunk {
        steady::time_point time;
        std::string bytes;
    };

    pid_t pid = -1;
    int master = -1;
    steady::time_point started;
    std::string output;          // what the program wrote (its end only, past output_limit)
    std::vector<chunk> reads;    // each read, while keep_reads
    bool keep_reads = true;
    std::size_t output_limit = std::size_t(1) << 26;
    bool ended = false;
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
