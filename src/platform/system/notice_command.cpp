#include "platform/system/notice_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/system/call_log.h"

// Everything from the first fork on runs in a child of a program that may
// have threads (the terminal edition's music): only async-signal-safe calls
// there, every text prepared before the fork.

namespace {

// A command killed for running too long gets this long after SIGTERM
// before SIGKILL.
constexpr int kill_grace_ms = 2000;
// How often a command that has closed its output is looked at.
constexpr int exit_look_ms = 20;

// Every file the path could be, in the manner of execvp: a name with a '/'
// as it is, otherwise the first executable regular file of PATH.
std::string find_program(const std::string& command) {
    if (command.find('/') != std::string::npos) return command;
    const char* path = std::getenv("PATH");
    const std::string_view directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string_view::npos) end = directories.size();
        std::string directory(directories.substr(start, end - start));
        if (directory.empty()) directory = ".";
        std::string candidate = directory + "/" + command;
        struct stat status;
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// A log line built in a fixed buffer.
struct raw_line {
    char bytes[call_log_line_limit];
    std::size_t used = 0;
    raw_line& add(const char* text, std::size_t length) {
        const std::size_t taken = length < sizeof bytes - used ? length : sizeof bytes - used;
        std::memcpy(bytes + used, text, taken);
        used += taken;
        return *this;
    }
    raw_line& add(const char* text) { return add(text, std::strlen(text)); }
    raw_line& add(const std::string& text) { return add(text.data(), text.size()); }
    raw_line& number(long value) {
        char digits[24];
        std::size_t count = 0;
        const bool negative = value < 0;
        unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (negative) add("-", 1);
        while (count > 0) add(&digits[--count], 1);
        return *this;
    }
    void log() const { call_log_event_raw(bytes, used); }
};

struct notice_texts {
    std::string program;  // the file executed
    std::string command;  // as the sysop gave it, escaped for the log
    std::string file;     // escaped for the log
};

long elapsed_ms(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000L + (now.tv_nsec - since.tv_nsec) / 1'000'000L;
}

void log_ending(const notice_texts& texts, int status) {
    raw_line line;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        line.add("notice done: ").add(texts.command);
    } else if (WIFEXITED(status)) {
        line.add("notice failed: ").add(texts.command).add(", exit status ").number(WEXITSTATUS(status));
    } else {
        const char* name = WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : nullptr;
        line.add("notice failed: ").add(texts.command).add(", ended by SIG").add(name ? name : "?");
    }
    line.log();
}

// The command's output, line by line into the log.
struct output_lines {
    char line[notice_output_line_limit];
    std::size_t used = 0;
    bool cut = false;
    int logged = 0;

    void flush() {
        if (used == 0 && !cut) return;
        if (logged < notice_output_lines) {
            char escaped[notice_output_line_limit * 4];
            const std::size_t size = call_log_escape(line, used, escaped, sizeof escaped);
            raw_line entry;
            entry.add("notice output: ").add(escaped, size);
            if (cut) entry.add(" [cut]");
            entry.log();
        } else if (logged == notice_output_lines) {
            raw_line entry;
            entry.add("notice output: [more lines left out]").log();
        }
        ++logged;
        used = 0;
        cut = false;
    }
    void take(const char* bytes, std::size_t count) {
        for (std::size_t at = 0; at < count; ++at) {
            if (bytes[at] == '\n') {
                flush();
            } else if (bytes[at] == '\r') {
                // a CR LF line end: the LF ends the line
            } else if (used < sizeof line) {
                line[used++] = bytes[at];
            } else {
                cut = true;
            }
        }
    }
};

// Waits for the command until `limit_ms` from `started`: true with its
// status, false when the time ran out.
bool wait_until_limit(pid_t child, const timespec& started, long limit_ms, int& status) {
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return true;  // no such child: nothing to wait for
        if (elapsed_ms(started) >= limit_ms) return false;
        poll(nullptr, 0, exit_look_ms);
    }
}

// The grandchild: the command itself, in a process group of its own, with
// nothing of the call's open but the output pipe.
[[noreturn]] void run_command(const notice_texts& texts, char* const* arguments, int null_device, int output,
                              int exec_report) {
    setpgid(0, 0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number = 1; number < NSIG; ++number) sigaction(number, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(null_device, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // The exec report's end goes on exec; everything else of the call is shut.
    if (exec_report != 3) {
        dup2(exec_report, 3);
        fcntl(3, F_SETFD, FD_CLOEXEC);
    }
    close_range(4, ~0U, 0);
    execv(texts.program.c_str(), arguments);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(3, &error, sizeof error);
    _exit(127);
}

// The watcher: starts the command, logs its output and its end, and kills
// it when its time is up.
[[noreturn]] void watch(const notice_texts& texts, char* const* arguments, long limit_ms) {
    setsid();  // out of the door's session: the board's hang-up is not the notice's
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = SIG_DFL;
    for (const int number : {SIGTERM, SIGINT, SIGQUIT, SIGCHLD, SIGWINCH}) sigaction(number, &action, nullptr);
    // Only the log stays open: the caller's line must close when the call ends.
    const int null_device = open("/dev/null", O_RDWR);
    if (null_device >= 0) {
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null_device, standard);
        close(null_device);
    }
    int output[2] = {-1, -1};
    int report[2] = {-1, -1};
    const int log = call_log_descriptor();
    if (log < 3) {
        close_range(3, ~0U, 0);
    } else {
        if (log > 3) close_range(3, static_cast<unsigned>(log) - 1, 0);
        close_range(static_cast<unsigned>(log) + 1, ~0U, 0);
    }
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        raw_line().add("notice not started: ").add(texts.command).add(", no pipe: ").add(strerrordesc_np(errno)).log();
        _exit(1);
    }
    const pid_t command = fork();
    if (command < 0) {
        raw_line()
            .add("notice not started: ")
            .add(texts.command)
            .add(", cannot fork: ")
            .add(strerrordesc_np(errno))
            .log();
        _exit(1);
    }
    if (command == 0) run_command(texts, arguments, STDIN_FILENO, output[1], report[1]);
    setpgid(command, command);
    close(output[1]);
    close(report[1]);
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    int exec_error = 0;
    ssize_t reported;
    do {
        reported = read(report[0], &exec_error, sizeof exec_error);
    } while (reported < 0 && errno == EINTR);
    close(report[0]);
    if (reported == static_cast<ssize_t>(sizeof exec_error)) {
        int status = 0;
        waitpid(command, &status, 0);
        raw_line().add("notice not started: ").add(texts.command).add(": ").add(strerrordesc_np(exec_error)).log();
        _exit(1);
    }
    raw_line()
        .add("notice started: ")
        .add(texts.command)
        .add(" ")
        .add(texts.file)
        .add(" (pid ")
        .number(command)
        .add(")")
        .log();

    output_lines lines;
    bool open_output = true;
    while (open_output) {
        const long left = limit_ms - elapsed_ms(started);
        if (left <= 0) break;
        pollfd readable{output[0], POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char bytes[4096];
        const ssize_t count = read(output[0], bytes, sizeof bytes);
        if (count > 0) {
            lines.take(bytes, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            open_output = false;
        }
    }
    lines.flush();
    int status = 0;
    if (wait_until_limit(command, started, limit_ms, status)) {
        log_ending(texts, status);
        _exit(0);
    }
    kill(-command, SIGTERM);
    timespec terminated{};
    clock_gettime(CLOCK_MONOTONIC, &terminated);
    if (!wait_until_limit(command, terminated, kill_grace_ms, status)) {
        kill(-command, SIGKILL);
        waitpid(command, &status, 0);
    }
    raw_line()
        .add("notice killed: ")
        .add(texts.command)
        .add(", still running after ")
        .number(limit_ms / 1000)
        .add(" s")
        .log();
    _exit(0);
}

}  // namespace

void notice_start(const std::string& command, const std::string& file, std::chrono::milliseconds limit) {
    notice_texts texts;
    texts.program = find_program(command);
    texts.command = call_log_text(command);
    texts.file = call_log_text(file);
    if (texts.program.empty()) {
        call_log_event("notice not started: " + texts.command + ": not found on PATH");
        return;
    }
    std::string first = command;
    std::string second = file;
    char* arguments[] = {first.data(), second.data(), nullptr};
    // The first child only forks the watcher and ends, so that the watcher
    // belongs to no one of the call and the call's wait for it is a moment.
    const pid_t middle = fork();
    if (middle < 0) {
        call_log_event("notice not started: " + texts.command + ", cannot fork: " + std::strerror(errno));
        return;
    }
    if (middle == 0) {
        const pid_t watcher = fork();
        if (watcher == 0) watch(texts, arguments, static_cast<long>(limit.count()));
        _exit(watcher < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
}
