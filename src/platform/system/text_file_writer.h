// Text files written the way DOS writes them in text mode: every line feed
// goes out as carriage return and line feed, every other byte as it is, so
// the bytes are the same on every system.
//
// A file is either empty or whole, never cut short or mixed with another:
// creating it empties it (or makes it new), and the finished text is written
// to a new file beside it, synced and renamed over the name, so that two
// programs finishing the same name at once leave one of the two texts. The
// name must be a regular file or nothing: it is opened without following a
// symbolic link and without waiting on a FIFO or a device, and anything but
// a regular file is refused. A file beside it left by a program that was
// killed while writing is removed by the next creation of the same name.
#pragma once

#include <string>
#include <sys/types.h>

struct text_file {
    int descriptor = -1;  // -1 while no file is open
    std::string path;
    mode_t mode = 0644;   // the permissions the finished file keeps
    std::string text;     // what the file will hold, line ends already turned
};

// Results beyond the system's error numbers: what the name was instead of a
// regular file.
constexpr int text_file_symbolic_link = -1;
constexpr int text_file_fifo = -2;
constexpr int text_file_device = -3;
constexpr int text_file_not_regular = -4;

// Creates the file, or empties it if it exists, for writing. 0, or the errno
// of the failure or one of the results above; the file is then not open and
// nothing was created or changed.
int text_file_create(text_file& file, const char* path);

// The reason a result of this file's functions stands for, as a short text.
const char* text_file_reason(int result);

bool text_file_is_open(const text_file& file);

// Adds printf-formatted text to what the file will hold.
void text_file_print(text_file& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Puts the whole text in place under the file's name and closes the file.
// 0, or the errno of the first step that failed; the name then keeps what
// it held (the empty file of the creation) and the file is closed.
int text_file_finish(text_file& file);

// Closes the file without writing anything to it. Does nothing when no file
// is open.
void text_file_abandon(text_file& file);
