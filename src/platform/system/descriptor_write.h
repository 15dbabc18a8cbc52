// Writing every byte to a file descriptor, for the places that cannot or
// should not use stdio: the signal handlers (the call is async-signal-safe),
// the reader of standard error's pipe, the terminal's frames and the
// application files; and the standard descriptors the program is given.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes, again after an interruption and, on a descriptor that is
// non-blocking and full, once it has room. 0, or the errno of the failure
// (EIO when the descriptor takes nothing without saying why), after which the
// rest is not written. Uses only write (pwrite) and poll.
int write_all(int fd, const void* bytes, std::size_t length);

// The same at an offset of the file, which does not move its position.
int write_all_at(int fd, const void* bytes, std::size_t length, std::uint64_t offset);

// Gives each of descriptors 0, 1 and 2 that the program was started without
// /dev/null, as daemons do, so that nothing opened later (a pipe, a file)
// takes a standard stream's number and is then written or replaced as one.
// Run first thing, before anything else is opened.
void fill_closed_standard_descriptors();
