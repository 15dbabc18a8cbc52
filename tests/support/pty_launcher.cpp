/*
 * Splits a program's start into what is prepared before the fork and what runs between fork and
 * exec. The pty_child constructor builds a prepared_exec, forks onto a new pseudo-terminal and
 * calls run() in the child, which ends in execve or child_fail. The parent keeps the master
 * descriptor and the process id. The wait status, once reap() has stored it, tells the destructor
 * whether there is still a child to kill.
 */
#include "support/pty_launcher.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/unprivileged_user.h"

namespace {
constexpr int exec_failed = 127;

// In the child after fork: only async-signal-safe calls from here on.
[[noreturn]] void child_fail(const char* what) {
    const char* reason = strerror(errno);
    (void)!write(2, what, strlen(what));
    (void)!write(2, ": ", 2);
    (void)!write(2, reason, strlen(reason));
    (void)!write(2, "\r\n", 2);
    _exit(exec_failed);
}

winsize size_of(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    return size;
}
}  // namespace

prepared_exec::prepared_exec(const program_launch& what) : launch(what) {
    strings.push_back(launch.program);
    for (const std::string& argument : launch.arguments) strings.push_back(argument);
    const std::size_t argument_count = strings.size();
    for (const auto& [name, value] : launch.environment) strings.push_back(name + "=" + value);
    // Pointers are taken after the last push_back, since growth of strings would move short
    // strings and leave the pointers dangling. With a program and two arguments, indexes 0 to 2 go
    // to argv and the rest to envp.
    for (std::size_t index = 0; index < strings.size(); ++index)
        (index < argument_count ? argv : envp).push_back(strings[index].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
}

void prepared_exec::run() const {
    // The directory is entered with the caller's rights, before they are given up.
    if (!launch.working_directory.empty() && chdir(launch.working_directory.c_str()) != 0) child_fail("chdir");
    if (launch.as_unprivileged_user && !become_unprivileged_user()) child_fail("becoming the unprivileged user");
    if (launch.in_child) launch.in_child();
    const int kept = launch.kept_descriptor;
    if (kept >= 3) {
        // Keeping 7 closes 3 to 6 here and 8 upwards below; keeping 3 would make the range 3 to 2,
        // which close_range rejects.
        if (kept > 3) close_range(3, static_cast<unsigned>(kept - 1), 0);
        close_range(static_cast<unsigned>(kept + 1), ~0U, 0);
        // Clears close-on-exec, which would close the descriptor at the execve.
        if (fcntl(kept, F_SETFD, 0) != 0) child_fail("keeping the descriptor");
    } else {
        close_range(3, ~0U, 0);
    }
    execve(argv[0], argv.data(), envp.data());
    child_fail("execve");
}

pty_child::pty_child(const program_launch& launch, int columns, int rows) {
    const prepared_exec exec(launch);
    winsize size = size_of(columns, rows);
    child = forkpty(&master_fd, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error(std::string("forkpty failed: ") + strerror(errno));
    // run() does not return, so what follows belongs to the parent.
    if (child == 0) exec.run();
    fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
    fcntl(master_fd, F_SETFD, FD_CLOEXEC);
}

pty_child::~pty_child() {
    if (!reaped()) {
        kill(child, SIGKILL);
        reap(true);
    }
    close_master();
}

void pty_child::close_master() {
    if (master_fd >= 0) close(master_fd);
    master_fd = -1;
}

bool pty_child::resize(int columns, int rows) const {
    const winsize size = size_of(columns, rows);
    return ioctl(master_fd, TIOCSWINSZ, &size) == 0;
}

std::optional<int> pty_child::reap(bool block, rusage* usage) {
    if (reaped()) return status;
    int wait_status = 0;
    pid_t result;
    // A signal may interrupt the wait, which is then repeated. With WNOHANG a running child gives
    // 0, so status stays empty.
    do {
        result = wait4(child, &wait_status, block ? 0 : WNOHANG, usage);
    } while (result < 0 && errno == EINTR);
    if (result == child) status = wait_status;
    return status;
}
