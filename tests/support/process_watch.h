// What a child process is doing, as /proc shows it: whether its main thread
// waits for a key or sleeps in a pause, and its state letter.
#pragma once

#include <sys/types.h>

// Blocked waiting for a key: in poll() or ppoll() without a timeout, or in a
// read() of standard input.
bool waits_for_key(pid_t pid);

// Blocked waiting for input on any descriptor for at least the given time
// (a door waits for a key with its inactivity limit as the timeout): in
// poll(), ppoll() or epoll_wait() without a timeout or with one of at least
// that many milliseconds, or in a read().
bool waits_for_input(pid_t pid, long shortest_wait_ms);

// Blocked in a write() or send() that waits for room, or in poll() or
// ppoll() for room to write on one of its descriptors (POLLOUT), as a
// program is whose reader has stopped reading.
bool waits_to_write(pid_t pid);

// Waiting out one of its pauses (an animation step): in ppoll() with a
// timeout, reading the keyboard meanwhile.
bool in_pause(pid_t pid);

// Blocked in a write() to the descriptor (a terminal that takes no more);
// `count` is then the number of bytes the call was given.
bool blocked_in_write(pid_t pid, int fd, unsigned long long& count);

// The state letter of /proc/PID/stat ('S' sleeping, 'T' stopped, 'Z' ended
// but not reaped), or 0 when there is no such process.
char process_state(pid_t pid);
