// 100,000 random keys through the real program in a pseudo-terminal, with
// its memory watched. The keys are typed into the forms, where the program
// takes them back to back: printable characters, code-page-437 and other
// UTF-8 characters, Backspace, control codes, cursor and function keys with
// and without modifiers, Alt with letters, mouse reports. Each field gets a
// random run of them and then Enter; each completed form's file must be
// there, and the menu picks a random role for the next form. At the end the
// peak memory (VmHWM) must be within 10 % of its value after the first
// thousand keys, and the program must quit through its closing screen.
//
//   load_random_keys [keys [seed [program]]]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

constexpr long syscall_poll = 7;  // x86_64
constexpr int fields_of_role[7] = {0, 21, 20, 21, 22, 22, 12};
const char* const file_of_role[7] = {nullptr,        "QUARNANS.APP", "QUARNVGA.APP", "QUARNCOD.APP",
                                     "QUARNCUR.APP", "QUARNMUS.APP", "QUARNDIS.APP"};

// Keys that terminals send as sequences, each taken whole.
const std::string_view sequences[] = {
    "\x1b[A",    "\x1b[B",    "\x1b[C",    "\x1b[D",     "\x1b[H",     "\x1b[F",    "\x1bOH",    "\x1bOF",
    "\x1b[1~",   "\x1b[2~",   "\x1b[3~",   "\x1b[4~",    "\x1b[5~",    "\x1b[6~",   "\x1bOP",    "\x1bOQ",
    "\x1bOR",    "\x1bOS",    "\x1b[15~",  "\x1b[17~",   "\x1b[18~",   "\x1b[19~",  "\x1b[20~",  "\x1b[21~",
    "\x1b[23~",  "\x1b[24~",  "\x1b[1;5A", "\x1b[1;2B",  "\x1b[1;3C",  "\x1b[5;5~", "\x1b[15;2~", "\x1b[Z",
    "\x1b[[A",   "\x1b[11^",  "\x1b[2$",   "\x1b[1;8P",  "\x1bO5P",    "\x1b" "m",   "\x1b" "x",   "\x1b" "1",
};
// Characters typed as UTF-8: some in code page 437, some not.
const std::string_view characters[] = {"\xC3\xA4", "\xC3\xB6", "\xC3\xBC", "\xC3\xA9", "\xC3\xB1", "\xE2\x96\x91",
                                       "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x96\x88", "\xE2\x82\xAC", "\xE2\x86\x92",
                                       "\xE2\x98\xBA", "\xC2\xA3", "\xCE\xB1", "\xF0\x9F\x98\x80"};

// One random key, never Enter, line feed or a lone Escape: those steer the
// program and are sent on purpose.
std::string random_key(std::mt19937& random) {
    const int kind = static_cast<int>(random() % 100);
    if (kind < 70) return std::string(1, static_cast<char>(0x20 + random() % 95));
    if (kind < 78) return std::string(characters[random() % std::size(characters)]);
    if (kind < 84) return random() % 2 ? "\x7f" : "\x08";
    if (kind < 94) return std::string(sequences[random() % std::size(sequences)]);
    if (kind < 97) {
        char code = 0;
        do code = static_cast<char>(random() % 32);
        while (code == '\r' || code == '\n' || code == '\x1b');
        return std::string(1, code);
    }
    std::string mouse = "\x1b[M";
    for (int i = 0; i < 3; ++i) mouse.push_back(static_cast<char>(0x20 + random() % 0x5F));
    return mouse;
}

struct memory {
    long rss_kib;
    long peak_kib;
};

long status_kib(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

memory memory_of(pid_t pid) { return {status_kib(pid, "VmRSS"), status_kib(pid, "VmHWM")}; }

bool waits_for_key(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string arguments[3];
    if (!(file >> number >> arguments[0] >> arguments[1] >> arguments[2]) || number != syscall_poll) return false;
    return static_cast<std::int32_t>(std::strtoull(arguments[2].c_str(), nullptr, 16) & 0xFFFFFFFFu) < 0;
}

class program_in_pty {
public:
    program_in_pty(const char* program, const char* directory) {
        winsize size{25, 80, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            if (chdir(directory) != 0) _exit(126);
            const char* environment[] = {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", nullptr};
            execle(program, program, nullptr, environment);
            _exit(127);
        }
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~program_in_pty() {
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
    }

    // Reads whatever output there is; true if anything came.
    bool drain() {
        bool any = false;
        char bytes[65536];
        for (ssize_t count; (count = read(master, bytes, sizeof bytes)) > 0;) {
            any = true;
            latest_output.append(bytes, static_cast<std::size_t>(count));
            if (latest_output.size() > 262144) latest_output.erase(0, latest_output.size() - 131072);
        }
        return any;
    }

    // What the program is doing, for a failure report.
    std::string describe() {
        if (!alive()) {
            if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
            return "ended with status " + std::to_string(WEXITSTATUS(status));
        }
        std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
        std::string call;
        std::getline(file, call);
        return "running, in system call: " + call;
    }

    std::string latest_output;  // the end of what the program wrote

    // Types one key whole, reading output while the terminal is full.
    bool type(std::string_view key) {
        while (!key.empty()) {
            const ssize_t written = write(master, key.data(), key.size());
            if (written > 0) {
                key.remove_prefix(static_cast<std::size_t>(written));
                continue;
            }
            if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
            drain();
            pollfd ready{master, POLLIN | POLLOUT, 0};
            poll(&ready, 1, 10);
            if (!alive()) return false;
        }
        return true;
    }

    // Until the program waits for a key with all its output read.
    bool settle(std::chrono::seconds limit = 60s) {
        const auto start = steady::now();
        while (steady::now() - start < limit) {
            if (!alive()) return false;
            const bool came = drain();
            if (!came && waits_for_key(pid)) {
                std::this_thread::sleep_for(20ms);
                if (!drain() && waits_for_key(pid)) return true;
            }
            pollfd ready{master, POLLIN, 0};
            poll(&ready, 1, 2);
        }
        return false;
    }

    bool alive() {
        if (ended) return false;
        if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return !ended;
    }

    int wait_end(std::chrono::seconds limit) {
        const auto start = steady::now();
        while (alive() && steady::now() - start < limit) {
            drain();
            std::this_thread::sleep_for(2ms);
        }
        return ended ? status : -1;
    }

    pid_t pid = -1;
    int master = -1;
    bool ended = false;
    int status = 0;
};

long file_size(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

program_in_pty* running = nullptr;

int fail(const char* what, long keys) {
    std::printf("FAILED after %ld keys: %s; the program is %s\n", keys, what, running->describe().c_str());
    std::ofstream("/tmp/quarn-load-failure.out", std::ios::binary) << running->latest_output;
    std::printf("the end of its output is in /tmp/quarn-load-failure.out\n");
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    const long key_budget = argc > 1 ? std::atol(argv[1]) : 100000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20240611u;
    const char* program = argc > 3 ? argv[3] : QUARN_APPGEN_PATH;
    char directory[] = "/tmp/quarn-load-XXXXXX";
    if (mkdtemp(directory) == nullptr) return 1;
    std::mt19937 random(seed);
    const auto start = steady::now();

    program_in_pty run(program, directory);
    running = &run;
    long keys = 0;
    auto send = [&](std::string_view key) {
        ++keys;
        return run.type(key);
    };
    if (!run.settle() || !send("A") || !run.settle()) return fail("no menu after the title", keys);

    std::optional<memory> after_first_thousand;
    int forms = 0;
    while (keys < key_budget) {
        const int role = 1 + static_cast<int>(random() % 6);
        for (int move = 1; move < role; ++move)
            if (!send("\x1b[B") || !run.settle()) return fail("the menu stopped answering", keys);
        if (!send("\r")) return fail("the program ended in the menu", keys);
        for (int field = 0; field < fields_of_role[role]; ++field) {
            const long run_length = static_cast<long>(random() % 1001);
            for (long i = 0; i < run_length; ++i)
                if (!send(random_key(random))) return fail("the program ended in a form", keys);
            if (!send("\r")) return fail("the program ended in a form", keys);
            if (!after_first_thousand && keys >= 1000) {
                if (!run.settle()) return fail("the program did not settle", keys);
                after_first_thousand = memory_of(run.pid);
            }
        }
        if (!run.settle()) return fail("no menu after a form", keys);
        const std::string file = std::string(directory) + "/" + file_of_role[role];
        if (file_size(file) <= 0) return fail("a completed form left no application file", keys);
        ++forms;
    }
    const memory at_end = memory_of(run.pid);
    const double seconds = std::chrono::duration<double>(steady::now() - start).count();
    if (!send("q")) return fail("the program ended before the quit key", keys);
    const int status = run.wait_end(30s);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail("the program did not end with status 0 after the quit key", keys);

    std::printf("keys typed              %ld (seed %u), %d forms completed, %.1f s\n", keys, seed, forms, seconds);
    std::printf("after the first 1000    VmRSS %ld KiB, VmHWM %ld KiB\n", after_first_thousand->rss_kib,
                after_first_thousand->peak_kib);
    std::printf("at the end              VmRSS %ld KiB, VmHWM %ld KiB\n", at_end.rss_kib, at_end.peak_kib);
    const double growth = 100.0 * static_cast<double>(at_end.peak_kib - after_first_thousand->peak_kib) /
                          static_cast<double>(after_first_thousand->peak_kib);
    std::printf("peak memory growth      %+.1f %% (limit +10 %%)\n", growth);
    std::string remove = std::string("rm -rf ") + directory;
    if (std::system(remove.c_str()) != 0) std::printf("could not remove %s\n", directory);
    return growth <= 10.0 ? 0 : 1;
}
