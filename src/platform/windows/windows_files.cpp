// The file services on Windows: the same search, reads and refusals as on
// Linux, through the system's wide-character calls. Windows' file systems
// ignore the case of names themselves, so a path is taken as it is written;
// "/" and "\" both end a directory. Names are UTF-8 in the program and
// UTF-16 for the system.
#include "platform/system/file_search.h"
#include "platform/windows/windows_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/pc_codes/ascii.h"
#include "platform/system/name_pattern.h"
#include "platform/system/system_files.h"

namespace {
// The later separator wins: in "a/b\c" the result points at the backslash. A path with neither
// gives null, which the callers take as a bare name in the current directory.
const char* last_separator(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

// An ordinary file: not a directory, not hidden or a system file, and not a
// name beginning with "." (as the hidden files of Linux).
bool ordinary_attributes(DWORD attributes) {
    // The failure value of GetFileAttributesW is refused here, so ordinary_file_exists can pass
    // its result straight in and a missing file counts as not ordinary.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                                                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Opens an existing file for reading, following links as Linux does, and
// only when it is a file on a disk: a console, a pipe or a device is never
// waited on.
HANDLE open_disk_file(const char* path) {
    const std::wstring wide = windows_wide(path);
    // All three sharing flags are given so that a file another program holds open for writing, or
    // may rename or delete, can still be opened, as far as that program's own sharing allows.
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // The cause is saved first, because the attribute query that follows can replace the
        // thread's last error.
        const DWORD failure = GetLastError();
        // A directory cannot be opened so: it is no regular file, as on Linux.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool directory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        errno = directory ? EINVAL : windows_errno(failure);
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // Opening by name also succeeds for devices and pipes, so the kind is checked on the open
    // handle. The handle is closed before errno is set, so that closing cannot disturb it.
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}
}  // namespace

bool find_first_file(const char* pattern, file_search& search, std::string& name_out) {
    search = file_search{};
    const char* separator = last_separator(pattern);
    const std::string directory = separator == nullptr ? std::string() : std::string(pattern, separator + 1);
    const char* name_pattern = separator == nullptr ? pattern : separator + 1;

    WIN32_FIND_DATAW found{};
    const std::wstring listing = windows_wide((directory + "*").c_str());
    const HANDLE finding =
        FindFirstFileExW(listing.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (finding == INVALID_HANDLE_VALUE) return false;
    do {
        const std::string name = windows_utf8(found.cFileName);
        if (name[0] != '.' && ordinary_attributes(found.dwFileAttributes) && name_matches(name_pattern, name.c_str()))
            search.names.push_back(name);
    } while (FindNextFileW(finding, &found) != 0);
    FindClose(finding);
    // The system's listing order depends on the file system. Sorting by bytes makes it fixed, with
    // "B" before "a".
    std::sort(search.names.begin(), search.names.end());
    return find_next_file(search, name_out);
}

bool ordinary_file_exists(const char* path) {
    const char* separator = last_separator(path);
    const char* name = separator == nullptr ? path : separator + 1;
    // A path ending in a separator, such as "songs/", has an empty name and is refused before the
    // system is asked; so are "." and "..".
    if (name[0] == '\0' || name[0] == '.') return false;
    return ordinary_attributes(GetFileAttributesW(windows_wide(path).c_str()));
}

// A path that begins with a separator or a drive letter and colon is returned unchanged; any other
// is put behind the current directory. If that directory cannot be read, the path comes back as
// given, so the result may still be relative.
std::string absolute_path(const char* path) {
    const bool drive = is_ascii_letter(static_cast<unsigned char>(path[0])) && path[1] == ':';
    if (path[0] == '/' || path[0] == '\\' || drive) return path;
    // With no buffer the call returns the size including the closing null; the second returns the
    // length without it. For "C:\work" these are 8 and 7. A second result not below the first
    // means the directory changed to a longer one in between.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return path;
    std::wstring directory(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, directory.data());
    if (written == 0 || written >= length) return path;
    directory.resize(written);
    std::string absolute = windows_utf8(directory.c_str());
    // A drive's root, "C:\", already ends in its separator; other directories do not.
    if (absolute.back() != '\\' && absolute.back() != '/') absolute += '\\';
    return absolute + path;
}

int open_for_reading(const char* path) {
    const HANDLE handle = open_disk_file(path);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    // On success the descriptor owns the handle, and close_file releases both. On failure the
    // handle is still ours and must be closed here. Binary mode keeps the run-time from
    // translating line ends.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

const char* system_error_text(int error) { return windows_errno_text(error); }

bool regular_file_readable(const char* path) {
    const HANDLE handle = open_disk_file(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

// Lengths above 32 bits are capped: a file of 5 GiB reports 0xFFFFFFFF. A failed query gives 0,
// the same as an empty file.
std::uint32_t file_length(int handle) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(handle)), &size) == 0 || size.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart) > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                   : static_cast<std::uint32_t>(size.QuadPart);
}

// A positioned read of a file opened for plain reads moves its position:
// the position is put back afterwards.
int read_fully(int descriptor, const std::uint64_t* offset, void* buffer, std::size_t count, std::size_t& count_read) {
    // The result is an errno value, 0 for success, and errno itself is not set here. Success with
    // fewer bytes than asked means that the file ended.
    count_read = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return EBADF;
    LARGE_INTEGER position{};
    if (offset != nullptr && SetFilePointerEx(handle, {}, &position, FILE_CURRENT) == 0)
        return windows_errno(GetLastError());
    auto* into = static_cast<unsigned char*>(buffer);
    int error = 0;
    while (count_read < count) {
        // ReadFile counts in 32 bits, so each request is held to 1 GiB and the loop fetches the
        // rest.
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count - count_read, 1u << 30));
        DWORD got = 0;
        OVERLAPPED at{};
        if (offset != nullptr) {
            const std::uint64_t where = *offset + count_read;
            // The offset travels as two 32-bit halves: 0x100000010 becomes 0x10 here and 1 in the
            // high half.
            at.Offset = static_cast<DWORD>(where);
            at.OffsetHigh = static_cast<DWORD>(where >> 32);
        }
        if (ReadFile(handle, into + count_read, asked, &got, offset != nullptr ? &at : nullptr) == 0) {
            const DWORD failure = GetLastError();
            // A positioned read at the end of the file fails with this code, while a plain read
            // there succeeds with no bytes; both end the loop without an error.
            if (failure == ERROR_HANDLE_EOF) break;
            error = windows_errno(failure);
            break;
        }
        if (got == 0) break;
        count_read += got;
    }
    if (offset != nullptr) SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    // After a failure nothing counts as read, although the buffer may already hold bytes from
    // earlier rounds.
    if (error != 0) count_read = 0;
    return error;
}

void close_file(int handle) { _close(handle); }

namespace {
// For an absolute name the directory number is not looked at. Otherwise the directory's path
// already ends in its separator, or is empty, so the name is simply appended.
std::string path_in(int directory, const char* name, bool& known) {
    const bool drive = is_ascii_letter(static_cast<unsigned char>(name[0])) && name[1] == ':';
    if (name[0] == '/' || name[0] == '\\' || drive) {
        known = true;
        return name;
    }
    std::string path;
    known = windows_directory_path(directory, path);
    return path + name;
}

// The volume and the file's number on it, which every name of the file shares.
bool identity_of(const std::string& path, file_identity& identity) {
    // An empty path stands for the current directory. The backup flag is needed for opening a
    // directory, and asking only for attributes avoids needing the right to read the contents.
    const HANDLE handle = CreateFileW(windows_wide(path.empty() ? "." : path.c_str()).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity.device = information.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}
}  // namespace

bool identity_at(int directory, const char* name, file_identity& identity) {
    bool known = false;
    const std::string path = path_in(directory, name, known);
    return known && identity_of(path, identity);
}

// Identifies a name by its folder's identity and its last part, so the file itself need not exist,
// unlike in identity_at.
bool place_at(int directory, const char* name, file_identity& place, std::string& name_there) {
    bool known = false;
    const std::string path = path_in(directory, name, known);
    if (!known) return false;
    const std::size_t separator = path.find_last_of("/\\");
    // The separator stays on the folder, so "/x" gives "/" and not an empty path, which
    // identity_of would take as the current directory.
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    if (!identity_of(folder, place)) return false;
    name_there = separator == std::string::npos ? path : path.substr(separator + 1);
    return true;
}
