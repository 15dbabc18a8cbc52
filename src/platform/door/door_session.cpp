#include "platform/door/door_session.h"
#include "platform/door/caller_names.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/door/drop_file.h"
#include "platform/system/call_log.h"

namespace {

// A board that gives more time than this gives no limit worth keeping.
constexpr std::chrono::minutes longest_time_left{7 * 24 * 60};

// Only the caller can read what they wrote, and the board's group.
constexpr mode_t caller_directory_mode = 0750;

std::string reason(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// DIR itself is the sysop's: made when missing, followed where it links.
bool open_app_directory(const std::string& app_dir, int& parent, std::string& error) {
    if (mkdir(app_dir.c_str(), caller_directory_mode) != 0 && errno != EEXIST) {
        error = reason("cannot make the application directory", app_dir);
        return false;
    }
    parent = open(app_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) return true;
    error = reason("cannot open the application directory", app_dir);
    return false;
}

// The caller's directory below DIR is ours: never a link. The umask may
// have narrowed a new one; an old one is put right. It is kept open in
// `held` for the whole call, so that the files land in it whatever becomes
// of its path.
bool settle_caller_directory(int parent, const std::string& name, const std::string& path, int& held,
                             std::string& error) {
    const int directory = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0) {
        error = reason("cannot open the caller's directory", path);
        return false;
    }
    struct stat status;
    if (fstat(directory, &status) == 0 && status.st_uid == geteuid() &&
        (status.st_mode & 07777) != caller_directory_mode)
        fchmod(directory, caller_directory_mode);
    held = directory;
    return true;
}

// A caller's directory that their later calls share.
bool make_caller_directory(const std::string& app_dir, const std::string& name, int& held, std::string& error) {
    int parent = -1;
    if (!open_app_directory(app_dir, parent, error)) return false;
    const std::string path = app_dir + "/" + name;
    if (mkdirat(parent, name.c_str(), caller_directory_mode) != 0 && errno != EEXIST) {
        error = reason("cannot make the caller's directory", path);
        close(parent);
        return false;
    }
    const bool settled = settle_caller_directory(parent, name, path, held, error);
    close(parent);
    return settled;
}

// Names tried after a taken one: "-2" up to this.
constexpr int last_name_suffix = 999;

// A directory of this connection alone: never one that was there before,
// so that no later caller's files can replace this one's. Gives the name
// it was made under.
bool make_connection_directory(const std::string& app_dir, const std::string& base, std::string& name, int& held,
                               std::string& error) {
    int parent = -1;
    if (!open_app_directory(app_dir, parent, error)) return false;
    for (int suffix = 1; suffix <= last_name_suffix; ++suffix) {
        name = suffix == 1 ? base : base + "-" + std::to_string(suffix);
        if (mkdirat(parent, name.c_str(), caller_directory_mode) == 0) {
            const bool settled = settle_caller_directory(parent, name, app_dir + "/" + name, held, error);
            close(parent);
            return settled;
        }
        if (errno != EEXIST) break;
    }
    error = reason("cannot make the caller's directory", app_dir + "/" + name);
    close(parent);
    return false;
}

// The caller's line must be a connected stream socket: anything else (a
// listening socket, a datagram one, one never connected, a file) would be
// written to in vain or end the call as a hang-up at the first byte. Empty
// when it is one; otherwise what it is instead.
std::string not_a_connected_stream(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) return "is not an open socket";
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return "is not an open socket";
    if (type != SOCK_STREAM) return "is not a stream socket (a datagram or packet socket)";
    int listening = 0;
    size = sizeof listening;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0)
        return "is a listening socket, not a caller's connection";
    sockaddr_storage peer{};
    socklen_t peer_size = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0)
        return "is a socket connected to no caller";
    return {};
}

// Standard input as the caller's line of --telnet or --stdio: a pipe or a
// terminal is the board's, but a socket must be the caller's connection (a
// listening one is what a socket unit without Accept=yes, or
// systemd-socket-activate without --accept, hands over). Empty when usable.
std::string standard_input_refusal() {
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
    const std::string what = not_a_connected_stream(STDIN_FILENO);
    if (what.empty()) return {};
    return "standard input " + what +
           ": start the program for each connection (inetd's nowait, a socket unit's "
           "Accept=yes, systemd-socket-activate --accept)";
}

// The address with every byte a path cannot safely hold as '_'.
std::string safe_for_path(std::string_view text) {
    std::string safe;
    for (const char character : text)
        safe.push_back(kept_in_caller_name(static_cast<unsigned char>(character)) ? character : '_');
    return safe;
}

}  // namespace

line_peer peer_of(int descriptor) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    char text[INET6_ADDRSTRLEN] = "";
    line_peer peer;
    if (address.ss_family == AF_INET) {
        const auto& ip4 = reinterpret_cast<const sockaddr_in&>(address);
        if (!inet_ntop(AF_INET, &ip4.sin_addr, text, sizeof text)) return {};
        peer.port = ntohs(ip4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& ip6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&ip6.sin6_addr)) {
            if (!inet_ntop(AF_INET, &ip6.sin6_addr.s6_addr[12], text, sizeof text)) return {};
        } else if (!inet_ntop(AF_INET6, &ip6.sin6_addr, text, sizeof text)) {
            return {};
        }
        peer.port = ntohs(ip6.sin6_port);
    } else {
        return {};
    }
    peer.address = text;
    return peer;
}

std::string connection_directory_name(std::time_t started, std::string_view peer_address) {
    std::tm utc{};
    gmtime_r(&started, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string name = stamp;
    if (!peer_address.empty()) name += "-" + safe_for_path(peer_address);
    return name;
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
    plan.line.charset = request.charset;
    plan.line.telnet = request.telnet;
    const std::string app_dir = request.app_dir ? request.app_dir : ".";
    if (!request.drop_file) {
        // A stand-alone line (inetd, a socket unit): nothing tells one
        // caller from the next but the connection itself.
        error = standard_input_refusal();
        if (!error.empty()) return false;
        plan.peer = peer_of(plan.line.input);
        std::string name;
        if (!make_connection_directory(app_dir, connection_directory_name(std::time(nullptr), plan.peer.address), name,
                                       plan.app_directory_descriptor, error))
            return false;
        plan.app_directory = app_dir + "/" + name;
        return true;
    }
    drop_file drop;
    if (!drop_file_load(request.drop_file, drop, error)) return false;
    if (drop.minutes_left <= 0) {
        error = "the drop file gives the caller no time left";
        return false;
    }
    plan.node = drop.node;
    plan.user_number = drop.user_number;
    plan.alias = drop.alias;
    plan.line.time_limited = true;
    plan.line.time_left = std::chrono::minutes(std::min(drop.minutes_left, longest_time_left.count()));
    if (request.stdio || request.telnet) {
        // The caller is standard input and output, whatever the file says:
        // --stdio (the board does telnet or SSH) or --telnet (we do).
        error = standard_input_refusal();
        if (!error.empty()) return false;
    } else if (drop.comm == drop_comm::serial) {
        error = drop.kind == drop_file_kind::door32_sys
                    ? "DOOR32.SYS names a serial line (comm type 1), which this door cannot serve; use --stdio"
                    : "DOOR.SYS names a serial port, which this door cannot serve; use --stdio";
        return false;
    } else if (drop.comm == drop_comm::local) {
        plan.local = true;
    } else {
        if (const std::string what = not_a_connected_stream(drop.handle); !what.empty()) {
            error = "DOOR32.SYS comm handle " + std::to_string(drop.handle) + " " + what;
            return false;
        }
        plan.line.input = drop.handle;
        plan.line.output = drop.handle;
        plan.line.telnet = true;
    }
    if (!plan.local) plan.peer = peer_of(plan.line.input);
    const std::string name = caller_directory_name(drop.user_number, drop.alias);
    if (!make_caller_directory(app_dir, name, plan.app_directory_descriptor, error)) return false;
    plan.app_directory = app_dir + "/" + name;
    return true;
}

std::string call_beginning_event(const door_plan& plan) {
    const auto known = [](long number) { return number > 0 ? std::to_string(number) : std::string("-"); };
    std::string peer = "-";
    if (!plan.peer.address.empty()) {
        const bool ipv6 = plan.peer.address.find(':') != std::string::npos;
        peer = (ipv6 ? "[" + plan.peer.address + "]" : plan.peer.address) + ":" + std::to_string(plan.peer.port);
    }
    const char* line = plan.local ? "console" : plan.line.telnet ? "telnet" : "stdio";
    const std::string alias = plan.alias.empty() ? "-" : "\"" + call_log_text(plan.alias) + "\"";
    const std::string directory = plan.app_directory.empty() ? "." : plan.app_directory;
    return "call begins: node " + known(plan.node) + ", user " + known(plan.user_number) + ", alias " + alias +
           ", peer " + peer + ", " + line + ", directory " + call_log_text(directory);
}

std::string call_ending_event(int wait_status, std::chrono::seconds lasted, std::chrono::seconds stall_limit) {
    std::string how;
    if (wait_status < 0) {
        how = "could not run";
    } else if (WIFSIGNALED(wait_status)) {
        const int number = WTERMSIG(wait_status);
        const char* name = sigabbrev_np(number);
        const std::string signal = name ? std::string("SIG") + name : "signal " + std::to_string(number);
        how = number == SIGHUP ? "hang-up (" + signal + ")" : "signal " + signal;
    } else {
        switch (WEXITSTATUS(wait_status)) {
        case 0:
            how = "quit";
            break;
        case 1:
            how = "could not run (exit status 1)";
            break;
        case exit_carrier_lost:
            how = "hang-up";
            break;
        case exit_line_stalled:
            how = "stalled line (it took nothing for " + std::to_string(stall_limit.count()) + " s)";
            break;
        case exit_time_limit:
            how = "time limit";
            break;
        case exit_inactivity:
            how = "inactivity limit";
            break;
        case exit_frozen_quit:
            how = "quit behind the too-small notice (Ctrl+C)";
            break;
        default:
            how = "exit status " + std::to_string(WEXITSTATUS(wait_status));
            break;
        }
    }
    return "call ends: " + how + ", lasted " + std::to_string(lasted.count()) + " s";
}
