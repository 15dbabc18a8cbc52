// Text files written the way DOS writes them in text mode: every line feed
// goes out as carriage return and line feed, every other byte as it is, so
// the bytes are the same on every system.
//
// What the name held stays as it was until the finished text replaces it
// whole: the text is written to a new file beside the name, synced and
// renamed over it, so that the name never holds a part of a text, and two
// programs finishing the same name at once leave one of the two texts.
// Whether that can be done is found out when the file is created: a
// directory where no file can be made beside the name is refused then, not
// once the text is done. A name that holds nothing yet shows an empty file
// from the creation on (unless the file is told not to). The name must be a
// regular file or nothing: it is looked at without following a symbolic link
// and without waiting on a FIFO or a device, and anything but a regular file
// is refused. A file beside it left by a program that was killed while
// writing is removed by the next creation of the same name.
//
// A file is made in a directory held open from its creation to its end:
// every step names the file relative to that directory, so that whatever
// happens to the directory's path meanwhile (renamed, or swapped for a
// symbolic link elsewhere), the text lands in the directory first opened.
#pragma once

#include <string>
#include <sys/types.h>

struct text_file {
    bool open = false;
    int directory = -1;      // held while the file is open
    std::string name;        // in that directory
    bool keep_mode = false;  // the name held a file: the finished one keeps its permissions
    mode_t mode = 0644;
    std::string text;  // what the file will hold, line ends already turned
    // Where the name holds nothing yet, creating the file makes it, empty,
    // so that it can be seen at once. Off: nothing appears under the name
    // before the finished text. Kept from one creation to the next.
    bool empty_file_at_start = true;
};

// Results beyond the system's error numbers: what the name was instead of a
// regular file.
constexpr int text_file_symbolic_link = -1;
constexpr int text_file_fifo = -2;
constexpr int text_file_device = -3;
constexpr int text_file_not_regular = -4;

// Opens the file for writing, leaving what the name holds untouched; where
// the name holds nothing, an empty file appears under it (see
// empty_file_at_start). 0, or the errno of the failure (a name that cannot
// be written, no file that can be made beside it) or one of the results
// above; the file is then not open and nothing was created or changed.
int text_file_create(text_file& file, const char* path);

// The same for a name in a directory already open (its descriptor, or
// AT_FDCWD for the current one); the file holds a directory of its own
// until it is closed, and the caller keeps its descriptor.
int text_file_create_at(text_file& file, int directory, const char* name);

// Opens a directory for text_file_create_at and for nothing else; a
// descriptor, or -1 with errno set. A symbolic link is followed only when
// asked. Open for as long as its files are made in it.
int text_file_open_directory(const char* path, bool follow_link = true);

// The reason a result of this file's functions stands for, as a short text.
const char* text_file_reason(int result);

bool text_file_is_open(const text_file& file);

// Adds printf-formatted text to what the file will hold.
void text_file_print(text_file& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Puts the whole text in place under the file's name and closes the file.
// 0, or the errno of the first step that failed; the name then keeps what
// it held and the file is closed.
int text_file_finish(text_file& file);

// Closes the file without writing anything: the name keeps what it held.
// Does nothing when no file is open.
void text_file_abandon(text_file& file);
