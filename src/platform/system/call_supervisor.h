// A call run in a child process while this one waits for its end, so that
// the end can be logged however it comes: the program's own ending, a limit
// that ends it where it stands, or a signal. The signals a board ends a door
// with are passed on to the call; the call ends (as by a hang-up) should
// this process be killed outright.
#pragma once

#include <functional>

// Runs `call` in a child, which exits with its result, and gives the
// child's wait status; -1 when no child could be made (the call has not run:
// run it in this process instead).
int supervise_call(const std::function<int()>& call);

// Ends this process as the call ended: with its exit status, or by its
// signal (without a second core dump).
[[noreturn]] void end_like(int wait_status);
