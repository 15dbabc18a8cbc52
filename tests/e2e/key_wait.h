// The deterministic wait of the end-to-end tests for a program to wait for
// a key with all its output read, as the terminal session and a door's call
// both use it. Keys (or a window change) sent while the program was blocked
// count only once it has woken up and blocked again, which shows as a
// further voluntary context switch; then its output must stay quiet for a
// moment with the program still blocked.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

// The voluntary context switches of a process so far; -1 when it is gone.
long long voluntary_switches(pid_t pid);

class key_wait {
public:
    // What the wait needs of the session.
    struct session_steps {
        std::string name;  // "the program", "the door"
        pid_t pid;
        std::function<int()> output;           // the descriptor its output comes on; -1 once closed
        std::function<bool()> read_available;  // reads what is there; true if anything came
        std::function<bool()> reap;            // true once the program has ended
        std::function<bool()> blocked_for_a_key;
        std::function<std::string()> state;  // how it ended, if it did, and the screen, for messages
    };

    // Keys or a window change are about to reach a program that still runs.
    void note_stimulus(pid_t pid);
    testing::AssertionResult wait(const session_steps& session, std::chrono::milliseconds timeout);

private:
    bool stimulus_pending = false;
    long long switches_before_stimulus = 0;
};
