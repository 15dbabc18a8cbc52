// What the robustness tests share: files laid out for the program (a short
// song, a silent driver description), run as the unprivileged user where
// permission bits must count, and looks at the program's terminal from the
// side of the pty that the program holds.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "appgen_screens.h"
#include "support/process_watch.h"
#include "support/scratch_directory.h"
#include "support/test_songs.h"
#include "terminal_session.h"

namespace robustness {

// A song of one beat.
inline std::string short_song() { return song_of_beats(1); }

// Our driver's description: plays without sound, taking the song's time.
inline const std::string silent_driver = "QUARN MIDI DRIVER 1.00\noutput = silent\n";

// A BLASTER text the driver takes.
inline const std::string good_blaster = "A220 I5 D1 H5 P330 T6";

inline void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644,
                       bool unprivileged_owner = true) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) throw std::runtime_error("cannot write " + path);
    }
    if (unprivileged_owner && chown(path.c_str(), unprivileged_user, unprivileged_group) != 0)
        throw std::runtime_error("chown " + path + ": " + strerror(errno));
    if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod " + path + ": " + strerror(errno));
}

// The file's bytes, or nothing when it does not exist.
inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The program in a directory of its own, as the unprivileged user.
inline session_options unprivileged_options(const scratch_directory& directory) {
    directory.give_to_unprivileged_user();
    session_options options = appgen_options(directory, {});
    options.as_unprivileged_user = true;
    return options;
}

// The terminal the program holds, opened from outside: its modes can be
// read, and written to as another program sharing it would.
class program_terminal {
public:
    explicit program_terminal(pid_t pid)
        : fd(open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd < 0) throw std::runtime_error(std::string("cannot open the program's terminal: ") + strerror(errno));
    }
    ~program_terminal() { close_terminal(); }
    program_terminal(const program_terminal&) = delete;
    program_terminal& operator=(const program_terminal&) = delete;

    termios modes() const {
        termios current{};
        if (tcgetattr(fd, &current) != 0) throw std::runtime_error(std::string("tcgetattr: ") + strerror(errno));
        return current;
    }
    void write_text(const std::string& bytes) const {
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("writing to the program's terminal failed");
    }
    void close_terminal() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

// The modes a new pseudo-terminal starts with: the ones the program found.
inline termios fresh_terminal_modes() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("posix_openpt failed");
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios modes{};
    const bool read_ok = slave >= 0 && tcgetattr(slave, &modes) == 0;
    if (slave >= 0) close(slave);
    close(master);
    if (!read_ok) throw std::runtime_error("cannot read a fresh terminal's modes");
    return modes;
}

// The terminal's line discipline as the shell expects it back.
inline testing::AssertionResult modes_handed_back(const termios& found) {
    const termios expected = fresh_terminal_modes();
    if (found.c_iflag == expected.c_iflag && found.c_oflag == expected.c_oflag && found.c_cflag == expected.c_cflag &&
        found.c_lflag == expected.c_lflag && found.c_cc[VMIN] == expected.c_cc[VMIN] &&
        found.c_cc[VTIME] == expected.c_cc[VTIME])
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << std::hex << "modes iflag " << found.c_iflag << " oflag " << found.c_oflag
                                       << " cflag " << found.c_cflag << " lflag " << found.c_lflag << ", expected "
                                       << expected.c_iflag << " " << expected.c_oflag << " " << expected.c_cflag << " "
                                       << expected.c_lflag;
}

// How the program ended, seen without reaping it (the session reaps it
// later in wait_for_exit): the signal that ended it, or its exit status.
struct program_ending {
    std::optional<int> signal_number;
    std::optional<int> exit_status;
};

inline std::ostream& operator<<(std::ostream& out, const program_ending& ending) {
    if (ending.signal_number) return out << "ended by signal " << sigabbrev_np(*ending.signal_number);
    if (ending.exit_status) return out << "exit status " << *ending.exit_status;
    return out << "still running";
}

inline program_ending await_ending(pid_t pid, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < limit) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            if (info.si_code == CLD_EXITED) return {std::nullopt, info.si_status};
            return {info.si_status, std::nullopt};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    return {};
}

// The master side of the pseudo-terminal of the session that runs now (the
// newest one this process holds). Its modes are those of the program's
// side, and stay readable after the program has ended.
inline int session_master_fd() {
    int found = -1;
    for (int fd = 3; fd < 1024; ++fd) {
        char target[64] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && (std::string(target) == "/dev/ptmx" || std::string(target) == "/dev/pts/ptmx")) found = fd;
    }
    if (found < 0) throw std::runtime_error("no pseudo-terminal master is open");
    return found;
}

inline termios session_terminal_modes() {
    termios modes{};
    if (tcgetattr(session_master_fd(), &modes) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + strerror(errno));
    return modes;
}

// Waits (without reading the terminal) until the program is in a pause.
inline testing::AssertionResult until_in_pause(pid_t pid, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < limit) {
        if (in_pause(pid)) return testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::microseconds{200});
    }
    return testing::AssertionFailure() << "the program was never seen in a pause";
}

// A small tmpfs of its own, mounted over a directory while it lives: a disk
// that fills, or runs out of inodes. Mounting needs root; a test skips
// where it is not allowed.
class small_file_system {
public:
    small_file_system(const std::string& path, const char* options) : path_(path) {
        mounted_ = mount("quarn-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    }
    ~small_file_system() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    small_file_system(const small_file_system&) = delete;
    small_file_system& operator=(const small_file_system&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_;
};

}  // namespace robustness
