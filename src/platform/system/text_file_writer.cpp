#include "platform/system/system_files.h"
#include "platform/system/text_file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "platform/system/descriptor_write.h"

namespace {
// The finished text is written first to ".NAME.part-XXXXXX" beside the name.
constexpr const char part_infix[] = ".part-";
constexpr std::size_t part_suffix_length = 6;
// A part file this old belongs to no program still writing it: writing one
// takes a moment, even with the sync.
constexpr std::chrono::seconds stray_part_age{60};

struct path_parts {
    std::string directory;  // "." for a bare name
    std::string name;
};

path_parts split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string part_prefix(const std::string& name) { return "." + name + part_infix; }

// What the name is when it is not a regular file.
int kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return text_file_symbolic_link;
    if (S_ISFIFO(mode)) return text_file_fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return text_file_device;
    if (S_ISDIR(mode)) return EISDIR;
    return text_file_not_regular;
}

// Part files of this name that a killed program left behind.
void remove_stray_parts(int directory, const std::string& name) {
    const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* listing = fdopendir(listed);
    if (listing == nullptr) {
        close(listed);
        return;
    }
    const std::string prefix = part_prefix(name);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const std::string entry_name = entry->d_name;
        if (entry_name.size() != prefix.size() + part_suffix_length ||
            entry_name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat status;
        if (fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            now - status.st_mtime < stray_part_age.count())
            continue;
        unlinkat(directory, entry->d_name, 0);
    }
    closedir(listing);
}

// A new part file beside the name. Its descriptor, or -1 with errno set.
int create_part(int directory, const std::string& name, mode_t mode, std::string& part_name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        part_name = part_prefix(name);
        for (std::size_t i = 0; i < part_suffix_length; ++i) part_name.push_back(letters[pick(random)]);
        const int descriptor =
            openat(directory, part_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The renamed name must reach the disk too: sync its directory. File systems
// that cannot sync a directory say EINVAL, and have nothing to sync; a
// directory opened without read access cannot be synced, and the rename
// stands all the same.
int sync_directory(int directory) {
    if (fsync(directory) == 0 || errno == EINVAL || errno == EBADF) return 0;
    return errno;
}

// Whether a file can be made beside the name: one is made and removed.
int try_part(int directory, const std::string& name) {
    std::string part_name;
    const int part = create_part(directory, name, 0600, part_name);
    if (part < 0) return errno;
    close(part);
    unlinkat(directory, part_name.c_str(), 0);
    return 0;
}

}  // namespace

// The text under a new name beside the file, synced, then renamed over it.
int text_file_put_in_place(const text_file& file) {
    std::string part_name;
    const int part = create_part(file.directory, file.name, file.mode, part_name);
    if (part < 0) return errno;
    int error = write_all(part, file.text.data(), file.text.size());
    // The umask may have narrowed what the earlier file allowed.
    if (error == 0 && file.keep_mode && fchmod(part, file.mode & 07777) != 0) error = errno;
    if (error == 0 && fsync(part) != 0) error = errno;
    if (close(part) != 0 && error == 0) error = errno;
    if (error == 0 && renameat(file.directory, part_name.c_str(), file.directory, file.name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlinkat(file.directory, part_name.c_str(), 0);
        return error;
    }
    return sync_directory(file.directory);
}

void text_file_release_directory(int directory) { close(directory); }

namespace {
// What a name that could not be opened is, when that is why.
int refusal(int directory, const char* name, int error) {
    struct stat status;
    if ((error == ELOOP || error == ENXIO || error == EWOULDBLOCK) &&
        fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode))
        return kind_of(status.st_mode);
    return error;
}

// Opens the name for writing, without creating, emptying, following or
// waiting on it, and tells what it is: 0 with its status for a regular file
// that may be written, ENOENT when there is nothing under the name, or why it
// is refused.
int look_at_name(int directory, const char* name, int extra_flags, struct stat& status) {
    const int descriptor =
        openat(directory, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags, 0644);
    if (descriptor < 0) return refusal(directory, name, errno);
    int error = 0;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = kind_of(status.st_mode);
    close(descriptor);
    return error;
}

// The file's own hold on its directory, taken before anything is looked at.
int hold_directory(int directory) {
    if (directory == AT_FDCWD) return text_file_open_directory(".");
    return fcntl(directory, F_DUPFD_CLOEXEC, 0);
}
}  // namespace

int text_file_open_directory(const char* path, bool follow_link) {
    const int flags = O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    const int directory = open(path, O_RDONLY | flags);
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
    // A directory one may write in but not list still takes files by name.
    if (directory < 0 && errno == EACCES) return open(path, O_PATH | flags);
#endif
    return directory;
}

int text_file_create(text_file& file, const char* path) {
    const path_parts parts = split(path);
    const int directory = text_file_open_directory(parts.directory.c_str());
    if (directory < 0) {
        text_file_abandon(file);
        return errno;
    }
    const int result = text_file_create_at(file, directory, parts.name.c_str());
    close(directory);
    return result;
}

int text_file_create_at(text_file& file, int directory, const char* name) {
    text_file_abandon(file);
    const int held = hold_directory(directory);
    if (held < 0) return errno;
    struct stat status;
    int error = look_at_name(held, name, 0, status);
    const bool earlier = error == 0;
    if (error == 0 || error == ENOENT) error = try_part(held, name);
    if (error == 0 && !earlier && file.empty_file_at_start) {
        // O_EXCL: a file that another program has made meanwhile is left as it is.
        error = look_at_name(held, name, O_CREAT | O_EXCL, status);
        if (error == EEXIST) error = look_at_name(held, name, 0, status);
    }
    if (error != 0) {
        close(held);
        return error;
    }
    remove_stray_parts(held, name);
    file.open = true;
    file.directory = held;
    file.name = name;
    file.keep_mode = earlier;
    file.mode = earlier ? status.st_mode : 0644;
    return 0;
}
