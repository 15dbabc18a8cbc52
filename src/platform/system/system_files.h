// What each system's file pieces give the parts of the file services and of
// the application files' writer that are the same on every system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/text_file_writer.h"

// The words of an errno value, the same on every system.
const char* system_error_text(int error);

// Reads until `count` bytes or the end of the file, from the file's position
// or, when `offset` is given, from there, leaving the file's position where
// it was. 0 with the count read in count_read, or the errno with 0 there.
int read_fully(int handle, const std::uint64_t* offset, void* buffer, std::size_t count, std::size_t& count_read);

// Puts the file's whole text in place under its name: 0, or the errno of the
// first step that failed (the name then keeps what it held).
int text_file_put_in_place(const text_file& file);
// Lets go of the directory a file held while it was open.
void text_file_release_directory(int directory);
