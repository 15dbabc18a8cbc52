// What both editions' signal handlers share: the wake-up pipe a handler
// writes to so that the program's wait (poll on its read end beside the
// line) notices the signal at once, the record of a resize and of the first
// signal that ends the session, and raising a signal for its own course.
// Everything a handler may call here is async-signal-safe.
#pragma once

// Makes the wake-up pipe (non-blocking, closed on exec) if it is not there.
bool line_wake_open();
void line_wake_close();
// Readable after a signal that wants attention; -1 before line_wake_open.
int line_wake_fd();
// Async-signal-safe: a full pipe already wakes.
void line_wake();
void line_wake_drain();

// Handlers that only record and wake. The resize handler notes SIGWINCH;
// the ending handler notes the first ending signal that came.
void line_signal_note_resize(int signal_number);
void line_signal_note_ending(int signal_number);
// Whether a resize came since the last call; the call clears it.
bool line_signals_take_resize();
// The first ending signal noted, or 0.
int line_signals_caught();

// Raises the signal with it unblocked, so that it is delivered at once.
void raise_unblocked(int signal_number);
