// Writing every byte to a file descriptor, for the places that cannot use
// stdio: a signal handler (the call is async-signal-safe) and the reader of
// standard error's pipe.
#pragma once

#include <cstddef>

// Writes the bytes, again after an interruption; stops quietly at the first
// error, since whatever is being written to is then gone.
void write_all(int fd, const char* bytes, std::size_t length);
