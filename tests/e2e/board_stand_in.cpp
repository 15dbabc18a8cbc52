/*
 * Starts a door as a bulletin board would and holds the caller's end of the line. The constructor
 * writes the drop file first, because the door's options name its path, and then launches the door
 * on a pseudo-terminal or on one end of a loopback TCP pair. On the socket path the child puts its
 * descriptors in place between fork and exec, while the parent gives up its copies of what the
 * door uses. What remains is the door's pid, the caller's end, the error pipe and an exit notice.
 * Those serve hang-up, reaping and the clean-up in the destructor, which rely on the wait status
 * being kept once it is known.
 */
#include "board_stand_in.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

void set_non_blocking(int descriptor) { fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK); }

// A connected pair of TCP sockets on loopback, the board's end accepted
// from a listening socket of its own as a board's telnet server does.
void connect_on_loopback(int& caller, int& board, int buffer) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so tests running side by side do not collide;
    // getsockname then reads the chosen port back into address for connect.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener);
        fail("listening on loopback");
    }
    // This socket stays blocking until the connection stands. The kernel completes the handshake
    // for a listening socket before accept is called, so one thread can connect first and accept
    // afterwards.
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before the connection, so that the window offered is this small.
    if (caller >= 0 && buffer > 0) setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (caller < 0 || connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(listener);
        fail("connecting on loopback");
    }
    board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (board < 0) fail("accept");
    // The size belongs to the socket and not to the descriptor, so it also holds for the copy the
    // door inherits.
    if (buffer > 0) setsockopt(board, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    // The caller's end alone becomes non-blocking. The door shares the status flags of the board's
    // end, so setting the flag there would change how the door's own reads and writes behave.
    set_non_blocking(caller);
    // Keys and screens go out at once, as boards and terminals send them:
    // without this, small writes wait for the other side's delayed
    // acknowledgement (40 ms), longer than the waits allow for quiet.
    const int on = 1;
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(board, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

std::string default_drop_name(drop_file_kind kind) {
    return kind == drop_file_kind::door_sys ? "DOOR.SYS" : "door32.sys";
}

// Puts the board's options before the test's own arguments. A stdio_socket launch with a door32
// drop file and idle_seconds 60 gives --door, the path, --stdio, --idle, 60, then
// launch.arguments. A door32_socket launch gets no option for its connection, as the drop file
// tells the door where the socket is.
std::vector<std::string> door_options(const door_launch& launch, const std::string& drop_path) {
    if (!launch.board_options) return launch.arguments;
    std::vector<std::string> options;
    if (launch.drop != drop_file_kind::none) options.insert(options.end(), {"--door", drop_path});
    if (launch.connection == door_connection::stdio_socket || launch.connection == door_connection::stdio_terminal) {
        options.emplace_back("--stdio");
    }
    if (launch.connection == door_connection::telnet_stdio) options.emplace_back("--telnet");
    if (!launch.app_dir.empty()) options.insert(options.end(), {"--app-dir", launch.app_dir});
    if (launch.idle_seconds) options.insert(options.end(), {"--idle", std::to_string(*launch.idle_seconds)});
    options.insert(options.end(), launch.arguments.begin(), launch.arguments.end());
    return options;
}

// The raw system call needs no wrapper in the C library. Where the headers lack its number or the
// kernel refuses it, the result is -1, and a test has to learn of the door's end through reap()
// instead.
int open_exit_notice(pid_t pid) {
#ifdef SYS_pidfd_open
    const long descriptor = syscall(SYS_pidfd_open, pid, 0);
    if (descriptor >= 0) {
        fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(descriptor);
    }
#endif
    return -1;
}
}  // namespace

std::string door32_sys_text(const drop_file_fields& fields, const std::string& line_end) {
    // The order is the format: a door finds a field by its line number, so the handle has to stay
    // second.
    const std::string lines[] = {
        std::to_string(fields.comm_type),
        std::to_string(fields.handle),
        "115200",            // baud rate
        "Stand-in BBS 1.0",  // software and version
        std::to_string(fields.user_number),
        fields.real_name,
        fields.alias,
        "10",  // security level
        std::to_string(fields.minutes_left),
        std::to_string(fields.emulation),
        std::to_string(fields.node),
    };
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    return text;
}

std::string door_sys_text(const drop_file_fields& fields, const std::string& line_end) {
    // An index is one less than the line's number in the file. A line left empty is still written
    // with its line end, since dropping it would shift the fields after it.
    std::vector<std::string> lines(52);
    lines[0] = "COM0:";                                    // 1 comm port, COM0: for none
    lines[1] = "115200";                                   // 2 baud rate
    lines[2] = "8";                                        // 3 parity
    lines[3] = std::to_string(fields.node);                // 4 node number
    lines[4] = "115200";                                   // 5 DTE rate
    lines[5] = lines[6] = lines[7] = lines[8] = "Y";       // 6-9 screen, printer, bell, alarm
    lines[9] = fields.real_name;                           // 10 user's real name
    lines[10] = "Springfield, CA";                         // 11 calling from
    lines[11] = lines[12] = "555-123-4567";                // 12-13 telephones
    lines[13] = "";                                        // 14 password, not given to doors
    lines[14] = "10";                                      // 15 security level
    lines[15] = "3";                                       // 16 times on
    lines[16] = "12/24/26";                                // 17 last call
    // The same allowance appears twice: 60 minutes gives 3600 here and 60 on the next line.
    lines[17] = std::to_string(fields.minutes_left * 60);  // 18 seconds left
    lines[18] = std::to_string(fields.minutes_left);       // 19 minutes left
    lines[19] = "GR";                                      // 20 graphics
    lines[20] = std::to_string(fields.screen_rows);        // 21 page length
    lines[21] = "N";                                       // 22 expert mode
    lines[22] = "1,2";                                     // 23 conferences
    lines[23] = "1";                                       // 24 conference left
    lines[24] = "12/31/99";                                // 25 expiry
    lines[25] = std::to_string(fields.user_number);        // 26 user record number
    lines[26] = "Z";                                       // 27 protocol
    lines[27] = lines[28] = "0";                           // 28-29 uploads, downloads
    lines[29] = "0";                                       // 30 kilobytes today
    lines[30] = "9999";                                    // 31 daily limit
    lines[31] = "01/01/80";                                // 32 birthday
    lines[32] = lines[33] = "/sbbs/data/";                 // 33-34 directories
    lines[34] = "Sysop";                                   // 35 sysop's name
    lines[35] = fields.alias;                              // 36 alias
    lines[36] = "00:00";                                   // 37 event time
    lines[37] = lines[38] = "Y";                           // 38-39 error correction, ANSI
    lines[39] = "Y";                                       // 40 record locking
    lines[40] = "7";                                       // 41 default colour
    lines[41] = "0";                                       // 42 time credits
    lines[42] = "12/24/26";                                // 43 last new-files scan
    lines[43] = lines[44] = "10:00";                       // 44-45 this call, last call
    lines[45] = "9999";                                    // 46 daily files
    lines[46] = lines[47] = lines[48] = "0";               // 47-49 files and kilobytes
    lines[49] = "";                                        // 50 comment
    lines[50] = lines[51] = "0";                           // 51-52 doors opened, messages
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    return text;
}

board_stand_in::board_stand_in(const door_launch& launch) {
    const std::string directory = launch.working_directory.empty() ? "." : launch.working_directory;
    if (launch.drop != drop_file_kind::none) {
        drop_path =
            directory + "/" + (launch.drop_file_name.empty() ? default_drop_name(launch.drop) : launch.drop_file_name);
        // A drop_file_text that is set but empty still counts as given and produces an empty file.
        std::string text = launch.drop_file_text.value_or(
            launch.drop == drop_file_kind::door_sys ? door_sys_text(launch.fields) : door32_sys_text(launch.fields));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the door can open it.
        std::ofstream(drop_path, std::ios::binary) << text;
    }
    arguments = door_options(launch, drop_path);

    if (launch.connection == door_connection::stdio_terminal) {
        telnet = false;
        door_launch on_terminal = launch;
        on_terminal.arguments = arguments;
        terminal = std::make_unique<pty_child>(on_terminal, launch.terminal_columns, launch.terminal_rows);
        pid = terminal->pid();
        // This descriptor still belongs to terminal, which is why hang_up() and the destructor do
        // not close it themselves.
        caller_fd = terminal->master();
        pidfd = open_exit_notice(pid);
        return;
    }
    int board_end = -1;
    connect_on_loopback(caller_fd, board_end, launch.line_buffer);
    // A constructor that throws gets no destructor call, so both ends have to be closed here.
    try {
        start_on_socket(launch, board_end);
    } catch (...) {
        close(board_end);
        close(caller_fd);
        throw;
    }
    // The door has its own copy by now. If this one stayed open, the caller would not see the end
    // of the line when the door exits.
    close(board_end);
}

void board_stand_in::start_on_socket(const door_launch& launch, int connection) {
    telnet = launch.connection != door_connection::stdio_socket;
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) fail("pipe");
    const bool on_handle = launch.connection == door_connection::door32_socket;
    const int handle = launch.fields.handle;
    int stand_in_file = -1;
    if (on_handle && launch.handle == handle_target::regular_file) {
        stand_in_file = open((launch.working_directory + "/not-a-socket").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (stand_in_file < 0) fail("the stand-in file");
    }

    door_launch child_launch = launch;
    child_launch.arguments = arguments;
    child_launch.kept_descriptor = on_handle && launch.handle != handle_target::closed ? handle : -1;
    const int error_end = errors[1];
    const handle_target target = launch.handle;
    // The captures are plain values and the body makes nothing but system calls, as befits a child
    // between fork and exec. A failed step ends the child with _exit and status 127, so the
    // parent's exit handlers and buffers are not run a second time.
    child_launch.in_child = [connection, error_end, on_handle, handle, target, stand_in_file] {
        // Makes the door the leader of a new session and process group numbered by its pid, which
        // lets the destructor and session_left() address the group as -pid.
        setsid();
        // Standard error comes first: if the pipe's end happened to have the number in handle, the
        // dup2 calls below would overwrite it.
        if (dup2(error_end, 2) < 0) _exit(127);
        if (on_handle) {
            if (target == handle_target::socket && dup2(connection, handle) < 0) _exit(127);
            if (target == handle_target::regular_file && dup2(stand_in_file, handle) < 0) _exit(127);
            // Here the line is reached through the handle, so standard input and output lead to
            // /dev/null and stray output there does not reach the caller.
            const int nothing = open("/dev/null", O_RDWR);
            if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(nothing, 1) < 0) _exit(127);
        } else if (dup2(connection, 0) < 0 || dup2(connection, 1) < 0) {
            _exit(127);
        }
    };
    // Built before the fork, so that its preparation happens in the parent.
    const prepared_exec exec(child_launch);
    pid = fork();
    if (pid < 0) {
        close(errors[0]);
        close(errors[1]);
        if (stand_in_file >= 0) close(stand_in_file);
        fail("fork");
    }
    if (pid == 0) exec.run();
    // While the parent held the write end, reading error_fd would never come to an end of file.
    close(errors[1]);
    if (stand_in_file >= 0) close(stand_in_file);
    error_fd = errors[0];
    set_non_blocking(error_fd);
    // Until reap() collects the door its pid cannot be reused, so the notice is sure to refer to
    // this process.
    pidfd = open_exit_notice(pid);
}

// A door that has already ended is just collected; one still running is killed first, so the
// blocking reap cannot wait on a door that never quits.
board_stand_in::~board_stand_in() {
    if (!reap(false)) {
        kill(pid, SIGKILL);
        reap(true);
    }
    // The check on pid matters because kill takes 0 as the sender's own process group.
    if (pid > 0) kill(-pid, SIGKILL);  // anything left of its session
    if (!terminal && caller_fd >= 0) close(caller_fd);
    if (error_fd >= 0) close(error_fd);
    if (pidfd >= 0) close(pidfd);
}

void board_stand_in::hang_up() {
    if (terminal) {
        terminal->close_master();
    } else if (caller_fd >= 0) {
        close(caller_fd);
    }
    // Keeps the destructor from closing the same number again, which by then might belong to
    // another descriptor.
    caller_fd = -1;
}

// The kernel hands out a wait status once, so it is stored and later calls return it, leaving
// usage untouched. An exit status of 0 still counts as ended, since the optional then holds a
// value.
std::optional<int> board_stand_in::reap(bool block, rusage* usage) {
    if (status) return status;
    if (terminal) {
        status = terminal->reap(block, usage);
        return status;
    }
    int wait_status = 0;
    pid_t result;
    do {
        result = wait4(pid, &wait_status, block ? 0 : WNOHANG, usage);
    } while (result < 0 && errno == EINTR);
    // With WNOHANG a running door gives 0, which differs from pid, so status stays empty.
    if (result == pid) status = wait_status;
    return status;
}

// Signal 0 tests for existence without sending anything. An error other than ESRCH, such as EPERM
// for a door run as another user, still means a process is there. A door that has ended but is not
// yet reaped counts too, so reap it before asking.
bool board_stand_in::session_left() const { return kill(-pid, 0) == 0 || errno != ESRCH; }
