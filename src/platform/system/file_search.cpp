/*
 * Finds and opens files by path on a POSIX system, mending the case of names that do not exist as
 * written. Searching, testing and opening first pass their path through the same case resolution;
 * a search then collects and sorts its matches at once and hands them out one by one. Reads share
 * one loop, with or without an offset. The identity functions at the end take names exactly as
 * written, relative to a directory descriptor.
 */
#include "platform/system/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/pc_codes/ascii.h"
#include "platform/system/name_pattern.h"
#include "platform/system/system_files.h"

namespace {
bool same_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (ascii_upper(*a) != ascii_upper(*b)) return false;
    // Equal only when both ended together; a mere prefix does not match.
    return *a == *b;
}

bool is_ordinary(const std::string& path, const char* name) {
    if (name[0] == '.') return false;
    struct stat status;
    // stat follows links, so a link to a regular file counts and one that leads nowhere does not.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The name in the directory that equals wanted ignoring case, first in byte
// order; empty when there is none.
std::string find_in_directory(const std::string& directory, const std::string& wanted) {
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return {};
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (!same_ignoring_case(entry->d_name, wanted.c_str())) continue;
        // readdir promises no order, so the smallest name is kept: "README" wins over "Readme"
        // whichever is listed first.
        if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    }
    closedir(listing);
    return found;
}

// The path with each component spelled as it exists on disk, as far as it
// can be found; the rest is kept as written.
std::string resolve_path_case(const char* path) {
    std::string resolved;
    const char* at = path;
    while (*at != '\0') {
        if (*at == '/') {
            // Slashes are copied one by one, so at each component the resolved part is empty or
            // ends in "/" and the name can simply be appended.
            resolved.push_back(*at++);
            continue;
        }
        const char* end = std::strchr(at, '/');
        if (end == nullptr) end = at + std::strlen(at);
        const std::string component(at, end);
        struct stat status;
        // The exact spelling wins, and the directory is read only when it is missing. lstat lets a
        // link that leads nowhere count as present.
        if (component != "." && component != ".." && lstat((resolved + component).c_str(), &status) != 0) {
            const std::string found = find_in_directory(resolved, component);
            if (found.empty()) return resolved + at;  // the rest cannot be found
            resolved += found;
        } else {
            resolved += component;
        }
        at = end;
    }
    return resolved;
}
}  // namespace

// Splits the pattern after its last "/" and mends the case of the directory part only. The search
// is reset first, so after a failure find_next_file has nothing to give either.
bool find_first_file(const char* pattern, file_search& search, std::string& name_out) {
    search = file_search{};
    const char* slash = std::strrchr(pattern, '/');
    const std::string directory_part = slash == nullptr ? std::string() : std::string(pattern, slash + 1);
    const char* name_pattern = slash == nullptr ? pattern : slash + 1;
    const std::string directory = resolve_path_case(directory_part.c_str());

    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return false;
    while (const dirent* entry = readdir(listing)) {
        // The pattern is tried first, so only matching names cost a stat.
        if (name_matches(name_pattern, entry->d_name) && is_ordinary(directory + entry->d_name, entry->d_name))
            search.names.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::sort(search.names.begin(), search.names.end());
    return find_next_file(search, name_out);
}

bool ordinary_file_exists(const char* path) {
    const std::string resolved = resolve_path_case(path);
    const std::size_t slash = resolved.rfind('/');
    const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    // A path ending in "/" leaves an empty name and is no file.
    return !name.empty() && is_ordinary(resolved, name.c_str());
}

std::string absolute_path(const char* path) {
    if (path[0] == '/') return path;
    // With a null buffer getcwd allocates the text itself, so it is released with free.
    const std::unique_ptr<char, decltype(&std::free)> directory(getcwd(nullptr, 0), &std::free);
    if (directory == nullptr) return path;  // a directory since removed: the path as it was given
    std::string absolute = directory.get();
    // In the root directory the slash is already there; a second one would give "//name".
    if (absolute.back() != '/') absolute += '/';
    return absolute + path;
}

int open_for_reading(const char* path) {
    const std::string resolved = resolve_path_case(path);
    // Non-blocking: opening a FIFO or a terminal must not wait for a writer.
    const int handle = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat status;
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(handle);
        // Set after close, which may change errno itself; open_failure_reason turns this value
        // into its own wording.
        errno = EINVAL;
        return -1;
    }
    return handle;
}

const char* system_error_text(int error) { return std::strerror(error); }

bool regular_file_readable(const char* path) {
    const int handle = open_for_reading(path);
    if (handle < 0) return false;
    close(handle);
    return true;
}

std::uint32_t file_length(int handle) {
    struct stat status;
    // A failed fstat gives 0 as well, so the caller cannot tell it from an empty file.
    if (fstat(handle, &status) != 0 || status.st_size < 0) return 0;
    return static_cast<std::uint64_t>(status.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                    : static_cast<std::uint32_t>(status.st_size);
}

// Again after an interruption; pread for a read at an offset.
int read_fully(int handle, const std::uint64_t* offset, void* buffer, std::size_t count, std::size_t& count_read) {
    count_read = 0;
    auto* into = static_cast<unsigned char*>(buffer);
    // One read may return fewer bytes than asked, so it repeats until the count is reached or the
    // file ends. With a count of 0 a single empty read is made.
    do {
        const ssize_t got = offset == nullptr ? read(handle, into + count_read, count - count_read)
                                              : pread(handle, into + count_read, count - count_read,
                                                      static_cast<off_t>(*offset + count_read));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Bytes already read are disowned on an error, though a sequential read has moved the
            // file's position past them.
            count_read = 0;
            return errno;
        }
        // The end of the file is no error: the result is 0 with a short count.
        if (got == 0) break;
        count_read += static_cast<std::size_t>(got);
    } while (count_read < count);
    return 0;
}

void close_file(int handle) { close(handle); }

namespace {
file_identity identity_of(const struct stat& status) {
    // Inode numbers are unique only within one file system, hence the device beside it.
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The directory part of a name ("." for a bare one, "/" for one at the root).
std::string directory_part(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/name" the cut would leave an empty string, so the root is named outright.
    return slash == 0 ? "/" : name.substr(0, slash);
}

// As many links as the system follows in one path.
constexpr int longest_link_chain = 40;
}  // namespace

bool identity_at(int directory, const char* name, file_identity& identity) {
    struct stat status;
    if (fstatat(directory, name, &status, 0) != 0) return false;
    identity = identity_of(status);
    return true;
}

bool place_at(int directory, const char* name, file_identity& place, std::string& name_there) {
    std::string path = name;
    // Links are followed by hand because the final name may not exist, and stat would then fail
    // without telling where the chain led.
    for (int hop = 0; hop < longest_link_chain; ++hop) {
        struct stat status;
        if (fstatat(directory, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) break;
        char target[4096];
        const ssize_t length = readlinkat(directory, path.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        // readlinkat writes no terminating zero, so the length bounds the text.
        const std::string leads_to(target, static_cast<std::size_t>(length));
        // A relative target counts from the link's own directory: "out/log" leading to
        // "../new.txt" becomes "out/../new.txt".
        path = leads_to.front() == '/' ? leads_to : directory_part(path) + "/" + leads_to;
    }
    struct stat status;
    if (fstatat(directory, directory_part(path).c_str(), &status, 0) != 0 || !S_ISDIR(status.st_mode)) return false;
    place = identity_of(status);
    const std::size_t slash = path.rfind('/');
    name_there = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}
