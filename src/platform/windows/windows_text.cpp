/*
 * Converts strings between UTF-8 and UTF-16 and turns Windows error codes into messages in two
 * steps. A code is first mapped to an errno value, and that value is then looked up for its words,
 * so several codes can end in one message. Both lookups walk a constant table from the top and
 * have a fallback for values it lacks. The conversions share no state and return an empty string
 * when the system refuses the text.
 */
#include "platform/windows/windows_text.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {
// Rows may share an errno value: a sharing violation and a denied access both become EACCES and so
// read "Permission denied". Socket codes sit in the same table because their numbers do not
// overlap the file codes listed.
struct error_row {
    unsigned long windows;
    int posix;
};

// The causes the program meets with files, the console and the line.
constexpr error_row errors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {WSAECONNRESET, ECONNRESET},
    {WSAECONNABORTED, ECONNABORTED},
    {WSAENOTSOCK, ENOTSOCK},
    {WSAESHUTDOWN, EPIPE},
    {WSAENETDOWN, ENETDOWN},
    {WSAETIMEDOUT, ETIMEDOUT},
    {WSAEWOULDBLOCK, EWOULDBLOCK},
};

struct words_row {
    int error;
    const char* words;
};

// The GNU C library's words, where the Windows run-time's differ or it has none.
constexpr words_row words[] = {
    {ENOENT, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EPERM, "Operation not permitted"},
    {EROFS, "Read-only file system"},
    {ENOSPC, "No space left on device"},
    {EMFILE, "Too many open files"},
    {ENOMEM, "Cannot allocate memory"},
    {EEXIST, "File exists"},
    {ENAMETOOLONG, "File name too long"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {ENOTEMPTY, "Directory not empty"},
    {EXDEV, "Invalid cross-device link"},
    {EBADF, "Bad file descriptor"},
    {EPIPE, "Broken pipe"},
    {ELOOP, "Too many levels of symbolic links"},
    {EIO, "Input/output error"},
    {EINVAL, "Invalid argument"},
    {ECONNRESET, "Connection reset by peer"},
    {ECONNABORTED, "Software caused connection abort"},
    {ENOTSOCK, "Socket operation on non-socket"},
    {ENETDOWN, "Network is down"},
    {ETIMEDOUT, "Connection timed out"},
    {EWOULDBLOCK, "Resource temporarily unavailable"},
    {EFBIG, "File too large"},
};
}  // namespace

std::wstring windows_wide(const char* text) {
    // A length of -1 makes the system count the closing null too: "abc" gives 4, and the string is
    // cut back to 3 below. Left in, that null would become part of the string's contents.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

std::string windows_utf8(const wchar_t* text) {
    // The size has to be asked for, since one UTF-16 unit can take up to three bytes: "é" gives 3
    // with the null, and 2 remain.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(length) - 1);
    return narrow;
}

int windows_errno(unsigned long error) {
    for (const error_row& row : errors)
        if (row.windows == error) return row.posix;
    return EIO;
}

const char* windows_errno_text(int error) {
    for (const words_row& row : words)
        if (row.error == error) return row.words;
    // These words come from the run-time's own buffer, which a later strerror call may overwrite;
    // the table's words stay valid throughout.
    return std::strerror(error);
}
