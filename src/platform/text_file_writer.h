// Text files written the way DOS writes them in text mode: every line feed
// goes out as carriage return and line feed, every other byte as it is, so
// the bytes are the same on every system. The text is gathered in memory and
// reaches the file in one step when it is finished (written, synced, closed,
// each step checked), so a file is either empty or whole, never cut short.
#pragma once

#include <string>

struct text_file {
    int descriptor = -1;  // -1 while no file is open
    std::string path;
    std::string text;     // what the file will hold, line ends already turned
};

// Creates the file, or empties it if it exists, for writing. 0, or the errno
// of the failure; the file is then not open and nothing was created.
int text_file_create(text_file& file, const char* path);

bool text_file_is_open(const text_file& file);

// Adds printf-formatted text to what the file will hold.
void text_file_print(text_file& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes everything, syncs and closes. 0, or the errno of the first step that
// failed; the file is then emptied again and closed.
int text_file_finish(text_file& file);

// Closes the file without writing anything to it. Does nothing when no file
// is open.
void text_file_abandon(text_file& file);
