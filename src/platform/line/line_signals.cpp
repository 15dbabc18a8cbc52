/*
 * Handlers set a flag, then write a byte to a pipe, so a poll on its read end returns even when
 * the signal came just before the wait. The byte tells only that something happened; the flags
 * tell what. Drain the pipe before taking the flags: the other way round, a signal between the two
 * loses its wake-up.
 */
#include "platform/line/line_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t resize_noted = 0;
volatile std::sig_atomic_t ending_noted = 0;

}  // namespace

bool line_wake_open() {
    if (wake_pipe[0] >= 0) return true;
    return pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) == 0;
}

void line_wake_close() {
    for (int& fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int line_wake_fd() { return wake_pipe[0]; }

void line_wake() {
    if (wake_pipe[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
}

void line_wake_drain() {
    char bytes[64];
    // The read end is non-blocking, so an empty pipe gives -1 and ends the loop.
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void line_signal_note_resize(int) {
    const int saved_errno = errno;
    resize_noted = 1;
    line_wake();
    errno = saved_errno;
}

void line_signal_note_ending(int signal_number) {
    // write may change errno under the code the signal interrupted.
    const int saved_errno = errno;
    if (ending_noted == 0) ending_noted = signal_number;
    line_wake();
    errno = saved_errno;
}

bool line_signals_take_resize() {
    if (!resize_noted) return false;
    resize_noted = 0;
    return true;
}

int line_signals_caught() { return ending_noted; }

void raise_unblocked(int signal_number) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
}
