#include "platform/system/text_file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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

std::string part_prefix(const path_parts& parts) { return "." + parts.name + part_infix; }

std::string in_directory(const path_parts& parts, const std::string& name) { return parts.directory + "/" + name; }

void forget(text_file& file) {
    file.open = false;
    file.path.clear();
    file.text.clear();
    file.keep_mode = false;
}

// What the name is when it is not a regular file.
int kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return text_file_symbolic_link;
    if (S_ISFIFO(mode)) return text_file_fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return text_file_device;
    if (S_ISDIR(mode)) return EISDIR;
    return text_file_not_regular;
}

// Part files of this name that a killed program left behind.
void remove_stray_parts(const path_parts& parts) {
    DIR* listing = opendir(parts.directory.c_str());
    if (listing == nullptr) return;
    const std::string prefix = part_prefix(parts);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + part_suffix_length || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat status;
        if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            now - status.st_mtime < stray_part_age.count())
            continue;
        unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

// A new part file beside the name. Its descriptor, or -1 with errno set.
int create_part(const path_parts& parts, mode_t mode, std::string& part_path) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = part_prefix(parts);
        for (std::size_t i = 0; i < part_suffix_length; ++i) name.push_back(letters[pick(random)]);
        part_path = in_directory(parts, name);
        const int descriptor =
            open(part_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

// The renamed name must reach the disk too: sync its directory. File systems
// that cannot sync a directory say EINVAL, and have nothing to sync.
int sync_directory(const path_parts& parts) {
    const int directory = open(parts.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return 0;  // not even readable: nothing we can do, the rename stands
    const int error = fsync(directory) == 0 || errno == EINVAL ? 0 : errno;
    close(directory);
    return error;
}

// Whether a file can be made beside the name: one is made and removed.
int try_part(const path_parts& parts) {
    std::string part_path;
    const int part = create_part(parts, 0600, part_path);
    if (part < 0) return errno;
    close(part);
    unlink(part_path.c_str());
    return 0;
}

// The text under a new name beside the file, synced, then renamed over it.
int put_in_place(const text_file& file) {
    const path_parts parts = split(file.path);
    std::string part_path;
    const int part = create_part(parts, file.mode, part_path);
    if (part < 0) return errno;
    int error = write_all(part, file.text.data(), file.text.size());
    // The umask may have narrowed what the earlier file allowed.
    if (error == 0 && file.keep_mode && fchmod(part, file.mode & 07777) != 0) error = errno;
    if (error == 0 && fsync(part) != 0) error = errno;
    if (close(part) != 0 && error == 0) error = errno;
    if (error == 0 && rename(part_path.c_str(), file.path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(part_path.c_str());
        return error;
    }
    return sync_directory(parts);
}
}  // namespace

namespace {
// What a name that could not be opened is, when that is why.
int refusal(const char* path, int error) {
    struct stat status;
    if ((error == ELOOP || error == ENXIO || error == EWOULDBLOCK) && lstat(path, &status) == 0 &&
        !S_ISREG(status.st_mode))
        return kind_of(status.st_mode);
    return error;
}

// Opens the name for writing, without creating, emptying, following or
// waiting on it, and tells what it is: 0 with its status for a regular file
// that may be written, ENOENT when there is nothing under the name, or why it
// is refused.
int look_at_name(const char* path, int extra_flags, struct stat& status) {
    const int descriptor = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags, 0644);
    if (descriptor < 0) return refusal(path, errno);
    int error = 0;
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = kind_of(status.st_mode);
    close(descriptor);
    return error;
}
}  // namespace

int text_file_create(text_file& file, const char* path) {
    text_file_abandon(file);
    struct stat status;
    int error = look_at_name(path, 0, status);
    const bool earlier = error == 0;
    if (error != 0 && error != ENOENT) return error;
    const path_parts parts = split(path);
    if ((error = try_part(parts)) != 0) return error;
    if (!earlier && file.empty_file_at_start) {
        // O_EXCL: a file that another program has made meanwhile is left as it is.
        error = look_at_name(path, O_CREAT | O_EXCL, status);
        if (error == EEXIST) error = look_at_name(path, 0, status);
        if (error != 0) return error;
    }
    remove_stray_parts(parts);
    file.open = true;
    file.path = path;
    file.keep_mode = earlier;
    file.mode = earlier ? status.st_mode : 0644;
    return 0;
}

const char* text_file_reason(int result) {
    switch (result) {
    case text_file_symbolic_link: return "Is a symbolic link";
    case text_file_fifo: return "Is a FIFO";
    case text_file_device: return "Is a device";
    case text_file_not_regular: return "Not a regular file";
    default: return std::strerror(result);
    }
}

bool text_file_is_open(const text_file& file) { return file.open; }

void text_file_print(text_file& file, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::vector<char> formatted(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::vsnprintf(formatted.data(), formatted.size(), format, arguments);
    va_end(arguments);
    for (std::size_t i = 0; i + 1 < formatted.size(); ++i) {  // the text without its terminating zero
        if (formatted[i] == '\n') file.text.push_back('\r');
        file.text.push_back(formatted[i]);
    }
}

int text_file_finish(text_file& file) {
    if (!text_file_is_open(file)) return EBADF;
    const int error = put_in_place(file);
    forget(file);
    return error;
}

void text_file_abandon(text_file& file) {
    if (!text_file_is_open(file)) return;
    forget(file);
}
