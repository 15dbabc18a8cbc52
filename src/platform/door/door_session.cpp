#include "platform/door/door_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/door/drop_file.h"

namespace {

// A board that gives more time than this gives no limit worth keeping.
constexpr std::chrono::minutes longest_time_left{7 * 24 * 60};

// Only the caller can read what they wrote, and the board's group.
constexpr mode_t caller_directory_mode = 0750;

bool kept_in_name(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_' || byte == '.';
}

std::string reason(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// DIR itself is the sysop's: made when missing, followed where it links.
// The caller's directory below it is ours: never a link.
bool make_caller_directory(const std::string& app_dir, const std::string& name, std::string& error) {
    if (mkdir(app_dir.c_str(), caller_directory_mode) != 0 && errno != EEXIST) {
        error = reason("cannot make the application directory", app_dir);
        return false;
    }
    const int parent = open(app_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        error = reason("cannot open the application directory", app_dir);
        return false;
    }
    const std::string path = app_dir + "/" + name;
    bool made = mkdirat(parent, name.c_str(), caller_directory_mode) == 0;
    if (!made && errno != EEXIST) {
        error = reason("cannot make the caller's directory", path);
        close(parent);
        return false;
    }
    const int directory = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(parent);
    if (directory < 0) {
        error = reason("cannot open the caller's directory", path);
        return false;
    }
    // The umask may have narrowed a new directory; an old one is put right.
    struct stat status;
    if (fstat(directory, &status) == 0 && status.st_uid == geteuid() &&
        (status.st_mode & 07777) != caller_directory_mode)
        fchmod(directory, caller_directory_mode);
    close(directory);
    return true;
}

bool is_socket(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

std::string caller_directory_name(long user_number, std::string_view alias) {
    std::string safe;
    for (const char character : alias) {
        if (safe.size() == alias_name_limit) break;
        const auto byte = static_cast<unsigned char>(character);
        char kept = kept_in_name(byte) ? character : '_';
        // No leading dot and no "..": a dot only after something else.
        if (kept == '.' && (safe.empty() || safe.back() == '.')) kept = '_';
        safe.push_back(kept);
    }
    if (safe.empty()) safe = "caller";
    return std::to_string(user_number) + "-" + safe;
}

bool prepare_app_directory(const char* path, std::string& error) {
    if (mkdir(path, 0777) != 0 && errno != EEXIST) {
        error = reason("cannot make the application directory", path);
        return false;
    }
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = std::string("the application directory ") + path + " is not a directory";
        return false;
    }
    return true;
}

bool door_prepare(const door_request& request, door_plan& plan, std::string& error) {
    plan = door_plan{};
    plan.line.idle_limit = std::chrono::seconds(request.idle_seconds);
    plan.line.doorway = request.doorway;
    plan.line.telnet = request.telnet;
    const std::string app_dir = request.app_dir ? request.app_dir : ".";
    if (!request.drop_file) {
        // A stand-alone line: no caller to tell apart, the files go to DIR.
        if (request.app_dir && !make_caller_directory(app_dir, ".", error)) return false;
        plan.app_directory = request.app_dir ? app_dir : "";
        return true;
    }
    drop_file drop;
    if (!drop_file_load(request.drop_file, drop, error)) return false;
    if (drop.minutes_left <= 0) {
        error = "the drop file gives the caller no time left";
        return false;
    }
    plan.line.time_limited = true;
    plan.line.time_left = std::chrono::minutes(std::min(drop.minutes_left, longest_time_left.count()));
    if (request.stdio || request.telnet) {
        // The caller is standard input and output, whatever the file says:
        // --stdio (the board does telnet or SSH) or --telnet (we do).
    } else if (drop.comm == drop_comm::serial) {
        error = drop.kind == drop_file_kind::door32_sys
                    ? "DOOR32.SYS names a serial line (comm type 1), which this door cannot serve; use --stdio"
                    : "DOOR.SYS names a serial port, which this door cannot serve; use --stdio";
        return false;
    } else if (drop.comm == drop_comm::local) {
        plan.local = true;
    } else {
        if (!is_socket(drop.handle)) {
            error = "DOOR32.SYS comm handle " + std::to_string(drop.handle) + " is not an open socket";
            return false;
        }
        plan.line.input = drop.handle;
        plan.line.output = drop.handle;
        plan.line.telnet = true;
    }
    const std::string name = caller_directory_name(drop.user_number, drop.alias);
    if (!make_caller_directory(app_dir, name, error)) return false;
    plan.app_directory = app_dir + "/" + name;
    return true;
}
