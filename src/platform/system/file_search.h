// File services in the manner of DOS, on Linux: a search for ordinary files by
// name pattern (first match, next match), open for reading, the file's length
// and reads of a given byte count.
//
// Names are matched without regard to case, in every part of a path: "/" ends
// a directory, and a path component that does not exist as written is looked
// up in its directory ignoring the case of the letters a to z (when several
// names differ only in case, the first in byte order is taken). A backslash or
// a colon is an ordinary name character here. An ordinary file is a regular
// file (symbolic links are followed) whose name does not begin with ".": those
// are the hidden files of this system.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The state of one directory search: the names that match, in byte order,
// and the next one to report.
struct file_search {
    std::vector<std::string> names;
    std::size_t next = 0;
};

// The pattern is a directory part (up to its last "/") and a name part in
// which "?" stands for any one character and "*" for any run of characters.
// True with the first matching name (without its directory) in name_out;
// false when nothing matches.
bool find_first_file(const char* pattern, file_search& search, std::string& name_out);
// True with the next matching name; false when the search has no more.
bool find_next_file(file_search& search, std::string& name_out);

// True when the path names an ordinary file.
bool ordinary_file_exists(const char* path);
// The path as a user can find it from anywhere: a relative one is put after
// the current directory (as it stands; links are not resolved).
std::string absolute_path(const char* path);

// A handle for reading, or -1 with errno set when the file cannot be opened
// or is not a regular file (EINVAL then; a FIFO, a device or a terminal is
// never waited on).
int open_for_reading(const char* path);
// The reason for an errno of open_for_reading, in words.
const char* open_failure_reason(int error);
// True when the path names a regular file that can be opened for reading.
bool regular_file_readable(const char* path);
// The file's length in bytes, taken to 32 bits (longer files count as
// 0xFFFFFFFF bytes).
std::uint32_t file_length(int handle);
// Reads up to count bytes into buffer. 0 with the count actually read in
// count_read, or the system's error code with 0 in count_read.
int read_file(int handle, void* buffer, std::size_t count, std::size_t& count_read);
// Reads up to count bytes from the given offset, leaving the position of the
// sequential reads where it was. As read_file.
int read_file_at(int handle, std::uint64_t offset, void* buffer, std::size_t count, std::size_t& count_read);
void close_file(int handle);

// Windows has no directory descriptors of the system's: there the current
// directory has this number as on Linux, and the other directories are the
// ones the application files' writer holds open (text_file_open_directory).
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif

// Which file a name stands for, whatever name or link leads to it.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// The identity of what the name, relative to the directory (a descriptor or
// AT_FDCWD; an absolute name ignores it), stands for, links followed. False
// when nothing is there.
bool identity_at(int directory, const char* name, file_identity& identity);

// Where a file would be made under a name that holds nothing yet: the
// identity of the directory it would be made in and its name there, a
// symbolic link that leads nowhere followed to where it leads. False when
// that directory is not there either.
bool place_at(int directory, const char* name, file_identity& place, std::string& name_there);
