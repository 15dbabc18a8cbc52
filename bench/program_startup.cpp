// The real program in a pseudo-terminal: time from start to the first frame,
// processor time while the title screen waits for a key, and peak memory.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// utime + stime of the process, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) stime = std::stol(field);
    }
    return utime + stime;
}

long status_kib(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

void drain(int master, std::chrono::milliseconds duration) {
    const auto until = clock_type::now() + duration;
    char buffer[65536];
    while (clock_type::now() < until) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) return;
    }
}
}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : QUARN_APPGEN_PATH;
    char directory[] = "/tmp/quarn-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr) return 1;
    winsize size{25, 80, 0, 0};
    int master = -1;
    const auto start = clock_type::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(directory) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("BLASTER");
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    pollfd fd{master, POLLIN, 0};
    poll(&fd, 1, 5000);
    const double first_frame_ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    drain(master, 500ms);  // the glow of "Press A Key" is over by now
    const long ticks_before = cpu_ticks(child);
    drain(master, 3s);
    const long waiting_ticks = cpu_ticks(child) - ticks_before;
    std::printf("start to first frame: %.1f ms\n", first_frame_ms);
    std::printf("processor time while waiting 3 s for a key: %ld ticks (%.2f%% of one core)\n", waiting_ticks,
                waiting_ticks * 100.0 / (3.0 * static_cast<double>(sysconf(_SC_CLK_TCK))));
    if (write(master, " ", 1) != 1) return 1;
    drain(master, 2s);
    std::printf("peak memory (VmHWM) in the menu: %.1f MB\n", status_kib(child, "VmHWM") / 1024.0);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    std::string cleanup = std::string("rm -rf ") + directory;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
