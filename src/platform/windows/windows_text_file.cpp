// The application files' writer on Windows: the same promises as on Linux.
// The finished text goes to ".NAME.part-XXXXXX" beside the name, is flushed
// to the disk, then moved over the name in one step (MoveFileExW with
// replace), so that the name never holds a part of a text. A name that is a
// link or a junction (a reparse point), a device or a pipe is refused
// without being followed or opened for writing. The directory a file is
// made in is held open from the file's creation to its end, without letting
// it be renamed or removed meanwhile (no FILE_SHARE_DELETE), so that the
// text lands in the directory first opened.
#include "platform/system/file_search.h"
#include "platform/system/system_files.h"
#include "platform/system/text_file_writer.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

namespace {
constexpr const char part_infix[] = ".part-";
constexpr std::size_t part_suffix_length = 6;
// A part file this old belongs to no program still writing it.
constexpr long long stray_part_age_seconds = 60;

struct path_parts {
    std::string directory;  // ends in its separator; empty for a bare name
    std::string name;
};

path_parts split(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {"", path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

std::string part_prefix(const path_parts& parts) { return "." + parts.name + part_infix; }

// The directories held open, by descriptor: the program's own numbers, from
// first_directory on, for the handle and the path it was opened by.
struct held_directory {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string path;  // ends in its separator; empty for the current directory
};
constexpr int first_directory = 1000;
std::mutex held_lock;
std::vector<held_directory> held;

int hold(HANDLE handle, std::string path) {
    const std::lock_guard<std::mutex> locked(held_lock);
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].handle == INVALID_HANDLE_VALUE) {
            held[i] = {handle, std::move(path)};
            return first_directory + static_cast<int>(i);
        }
    }
    held.push_back({handle, std::move(path)});
    return first_directory + static_cast<int>(held.size()) - 1;
}

bool held_path(int directory, std::string& path) {
    const std::lock_guard<std::mutex> locked(held_lock);
    const int index = directory - first_directory;
    if (index < 0 || index >= static_cast<int>(held.size()) ||
        held[static_cast<std::size_t>(index)].handle == INVALID_HANDLE_VALUE)
        return false;
    path = held[static_cast<std::size_t>(index)].path;
    return true;
}

}  // namespace

bool windows_directory_path(int directory, std::string& path) {
    if (directory == AT_FDCWD) {
        path.clear();
        return true;
    }
    return held_path(directory, path);
}

namespace {
void let_go(int directory) {
    const std::lock_guard<std::mutex> locked(held_lock);
    const int index = directory - first_directory;
    if (index < 0 || index >= static_cast<int>(held.size())) return;
    held_directory& entry = held[static_cast<std::size_t>(index)];
    if (entry.handle != INVALID_HANDLE_VALUE) CloseHandle(entry.handle);
    entry = {};
}

// Opens the directory and holds it: a descriptor, or -1 with errno set.
int open_directory(const std::string& path, bool follow_link) {
    const std::string shown = path.empty() ? "." : path;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(windows_wide(shown.c_str()).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = windows_errno(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (!follow_link && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        const bool link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        CloseHandle(handle);
        errno = link ? ELOOP : ENOTDIR;
        return -1;
    }
    std::string held_as = path;
    if (!held_as.empty() && held_as.back() != '/' && held_as.back() != '\\') held_as += '\\';
    return hold(handle, held_as);
}

HANDLE open_name(const std::string& path, DWORD access, DWORD creation, DWORD flags) {
    return CreateFileW(windows_wide(path.c_str()).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation, flags, nullptr);
}

// What the name holds: 0 for a regular file that may be written, ENOENT for
// nothing, or why it is refused. Looked at without following a link and
// without opening a device or a pipe for writing.
int look_at_name(const std::string& path) {
    const HANDLE looked =
        open_name(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    if (looked == INVALID_HANDLE_VALUE) return windows_errno(GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD type = GetFileType(looked);
    const bool known = GetFileInformationByHandle(looked, &information) != 0;
    CloseHandle(looked);
    if (type == FILE_TYPE_CHAR) return text_file_device;
    if (type == FILE_TYPE_PIPE) return text_file_fifo;
    if (type != FILE_TYPE_DISK || !known) return text_file_not_regular;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return text_file_symbolic_link;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    // Whether it may be written: opened for writing, changing nothing.
    const HANDLE writable = open_name(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (writable == INVALID_HANDLE_VALUE) return windows_errno(GetLastError());
    CloseHandle(writable);
    return 0;
}

// Part files of this name that a killed program left behind.
void remove_stray_parts(const path_parts& parts) {
    const std::string pattern = parts.directory + part_prefix(parts) + "??????";
    WIN32_FIND_DATAW found{};
    const HANDLE finding = FindFirstFileW(windows_wide(pattern.c_str()).c_str(), &found);
    if (finding == INVALID_HANDLE_VALUE) return;
    FILETIME now_time{};
    GetSystemTimeAsFileTime(&now_time);
    const auto ticks = [](FILETIME time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    constexpr unsigned long long ticks_per_second = 10'000'000;
    const std::size_t wanted_length = part_prefix(parts).size() + part_suffix_length;
    do {
        const std::string name = windows_utf8(found.cFileName);
        if (name.size() != wanted_length) continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (ticks(now_time) < ticks(found.ftLastWriteTime) + stray_part_age_seconds * ticks_per_second) continue;
        DeleteFileW(windows_wide((parts.directory + name).c_str()).c_str());
    } while (FindNextFileW(finding, &found) != 0);
    FindClose(finding);
}

// A new part file beside the name, or INVALID_HANDLE_VALUE with the errno in
// `error`.
HANDLE create_part(const path_parts& parts, std::string& part_path, int& error) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = part_prefix(parts);
        for (std::size_t i = 0; i < part_suffix_length; ++i) name.push_back(letters[pick(random)]);
        part_path = parts.directory + name;
        const HANDLE part = open_name(part_path, GENERIC_WRITE | DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (part != INVALID_HANDLE_VALUE) return part;
        const DWORD failure = GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) {
            error = windows_errno(failure);
            return INVALID_HANDLE_VALUE;
        }
    }
    error = EEXIST;
    return INVALID_HANDLE_VALUE;
}

// Whether a file can be made beside the name: one is made and removed.
int try_part(const path_parts& parts) {
    std::string part_path;
    int error = 0;
    const HANDLE part = create_part(parts, part_path, error);
    if (part == INVALID_HANDLE_VALUE) return error;
    CloseHandle(part);
    DeleteFileW(windows_wide(part_path.c_str()).c_str());
    return 0;
}

int write_whole(HANDLE file, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 30));
        DWORD wrote = 0;
        if (WriteFile(file, text.data() + written, asked, &wrote, nullptr) == 0) return windows_errno(GetLastError());
        if (wrote == 0) return EIO;
        written += wrote;
    }
    return 0;
}

}  // namespace

// The text under a new name beside the file, flushed, then moved over it.
int text_file_put_in_place(const text_file& file) {
    path_parts parts{{}, file.name};
    if (!held_path(file.directory, parts.directory)) return EBADF;
    const std::string path = parts.directory + parts.name;
    std::string part_path;
    int error = 0;
    const HANDLE part = create_part(parts, part_path, error);
    if (part == INVALID_HANDLE_VALUE) return error;
    error = write_whole(part, file.text);
    if (error == 0 && FlushFileBuffers(part) == 0) error = windows_errno(GetLastError());
    if (CloseHandle(part) == 0 && error == 0) error = windows_errno(GetLastError());
    const std::wstring part_name = windows_wide(part_path.c_str());
    if (error == 0 && MoveFileExW(part_name.c_str(), windows_wide(path.c_str()).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
        error = windows_errno(GetLastError());
    if (error != 0) DeleteFileW(part_name.c_str());
    return error;
}

void text_file_release_directory(int directory) { let_go(directory); }

int text_file_create(text_file& file, const char* path) {
    text_file_abandon(file);
    const path_parts parts = split(path);
    const int directory = open_directory(parts.directory, true);
    if (directory < 0) return errno;
    const int result = text_file_create_at(file, directory, parts.name.c_str());
    let_go(directory);
    return result;
}

int text_file_create_at(text_file& file, int directory, const char* name) {
    text_file_abandon(file);
    path_parts parts{{}, name};
    if (!held_path(directory, parts.directory)) return EBADF;
    const std::string path = parts.directory + parts.name;
    int error = look_at_name(path);
    const bool earlier = error == 0;
    if (error != 0 && error != ENOENT) return error;
    if ((error = try_part(parts)) != 0) return error;
    if (!earlier && file.empty_file_at_start) {
        // CREATE_NEW: a file that another program has made meanwhile is left as it is.
        const HANDLE made = open_name(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (made != INVALID_HANDLE_VALUE) {
            CloseHandle(made);
        } else if (const DWORD failure = GetLastError(); failure != ERROR_FILE_EXISTS) {
            return windows_errno(failure);
        } else if ((error = look_at_name(path)) != 0) {
            return error;
        }
    }
    remove_stray_parts(parts);
    // The file holds the directory of its own until it is closed.
    const int own = open_directory(parts.directory, true);
    if (own < 0) return errno;
    file.open = true;
    file.directory = own;
    file.name = name;
    file.keep_mode = earlier;
    file.mode = 0644;
    return 0;
}

int text_file_open_directory(const char* path, bool follow_link) { return open_directory(path, follow_link); }
