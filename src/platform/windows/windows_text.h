// What the Windows pieces of every layer share: names turned between the
// program's UTF-8 and the system's UTF-16, and the system's error codes as
// the errno values and words that the program shows on every system.
#pragma once

#include <string>

// The UTF-16 of a UTF-8 text (invalid bytes become U+FFFD).
std::wstring windows_wide(const char* text);
// The UTF-8 of a UTF-16 text.
std::string windows_utf8(const wchar_t* text);

// The errno value that stands for a Windows error code (GetLastError,
// WSAGetLastError): the one a POSIX system gives for the same cause, EIO
// for one that has no counterpart.
int windows_errno(unsigned long error);

// The words of an errno value, the same as the GNU C library's, so that a
// message reads the same on Windows as on Linux.
const char* windows_errno_text(int error);

// The path (ending in its separator; empty for the current directory) of a
// directory that the application files' writer holds open under this
// number, or of the current directory for AT_FDCWD. False for any other.
bool windows_directory_path(int directory, std::string& path);
