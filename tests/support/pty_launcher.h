// Starting a program in a pseudo-terminal of its own, as a terminal emulator
// does, with the test holding the master side: the one way the end-to-end
// tests, the robustness tests, the terminal session's tests and the
// benchmarks start what they watch.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What to run, and as whom.
struct program_launch {
    std::string program;                             // absolute path of the program to run
    std::vector<std::string> arguments;              // after the program name
    std::map<std::string, std::string> environment;  // the child's whole environment
    std::string working_directory;                   // empty: the test's own
    bool as_unprivileged_user = false;               // become the unprivileged user before the exec
    // A descriptor from 3 up that stays open across the exec, as a board
    // hands its door the caller's socket; -1 for none.
    int kept_descriptor = -1;
    // Runs in the child after the working directory and the user are set,
    // just before the exec: async-signal-safe calls only. A child that is not
    // a program (a small shell, or code of the test) does its whole work here
    // and ends with _exit; the descriptors it needs are still open then.
    std::function<void()> in_child;
};

// The exec of a launch, prepared before the fork (nothing is allocated in
// the child), for a child made by any launcher.
class prepared_exec {
public:
    explicit prepared_exec(const program_launch& launch);
    // In the child: the launch's directory, user and hook, every descriptor
    // from 3 up closed but the kept one, then the program. On failure the reason goes to
    // standard error and the child ends with status 127.
    [[noreturn]] void run() const;

private:
    const program_launch& launch;
    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// A child on a new pseudo-terminal of the given size: its session leader,
// with the terminal as its controlling terminal and standard streams. The
// master side is non-blocking and not inherited by later children.
class pty_child {
public:
    pty_child(const program_launch& launch, int columns = 80, int rows = 25);
    // Kills the child if it has not been reaped, reaps it, closes the master.
    ~pty_child();
    pty_child(const pty_child&) = delete;
    pty_child& operator=(const pty_child&) = delete;

    pid_t pid() const { return child; }
    int master() const { return master_fd; }  // -1 once closed
    // The terminal goes away, as when its window is closed.
    void close_master();
    // Sets the terminal's size; the kernel sends SIGWINCH to the child's
    // foreground process group.
    bool resize(int columns, int rows) const;
    // The child's wait status once it has ended (waiting for that when
    // asked), nothing while it runs; its resource use with it when asked.
    std::optional<int> reap(bool block, rusage* usage = nullptr);
    bool reaped() const { return status.has_value(); }

private:
    pid_t child = -1;
    int master_fd = -1;
    std::optional<int> status;
};
