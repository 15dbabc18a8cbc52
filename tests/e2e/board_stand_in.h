// A bulletin board's side of a door, for the end-to-end tests: it accepts
// the caller's connection on loopback, writes the drop file (DOOR32.SYS or
// DOOR.SYS, as boards document them) into the node's directory and starts
// the door the way one of the boards does:
//   door32_socket   the socket inherited at the handle that line 2 of
//                   DOOR32.SYS names (comm type 2); the door speaks telnet
//   stdio_socket    --stdio, the socket on standard input and output; the
//                   board has done telnet or SSH, so the line is plain
//   stdio_terminal  --stdio on a pseudo-terminal of the caller's size, as a
//                   board runs its standard-I/O doors; a plain line too
//   telnet_stdio    --telnet, the socket on standard input and output, as
//                   inetd or a systemd socket with Accept=yes hands it over
// The door runs in a session of its own, its standard error into a pipe
// (on the terminal for stdio_terminal).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "support/pty_launcher.h"

enum class door_connection { door32_socket, stdio_socket, stdio_terminal, telnet_stdio };
enum class drop_file_kind { door32, door_sys, none };

// What a board knows of its caller, as the drop files carry it.
struct drop_file_fields {
    int comm_type = 2;  // DOOR32.SYS: 0 local, 1 serial, 2 telnet
    int handle = 7;     // DOOR32.SYS line 2: the socket's descriptor in the door
    int user_number = 1;
    std::string real_name = "Jo Tester";
    std::string alias = "tester";
    int minutes_left = 60;
    int emulation = 1;  // DOOR32.SYS: 1 ANSI
    int node = 1;
    int screen_rows = 25;  // DOOR.SYS line 21, page length
};

// The 11 lines of DOOR32.SYS, each ending in line_end.
std::string door32_sys_text(const drop_file_fields& fields, const std::string& line_end = "\r\n");
// The 52 lines of DOOR.SYS, each ending in line_end.
std::string door_sys_text(const drop_file_fields& fields, const std::string& line_end = "\r\n");

// Where the descriptor of DOOR32.SYS's line 2 leads in the door.
enum class handle_target {
    socket,        // the caller's connection
    regular_file,  // a file of the node's directory: not a socket
    closed,        // nothing is open there
};

struct door_launch : program_launch {
    // program, arguments (after the door's own options), environment,
    // working directory (the node's directory, where the drop file goes)
    // and user come from program_launch.
    door_connection connection = door_connection::door32_socket;
    drop_file_kind drop = drop_file_kind::door32;
    drop_file_fields fields;
    std::optional<std::string> drop_file_text;  // written instead of the fields' file
    std::string drop_file_name;                 // empty: door32.sys or DOOR.SYS
    handle_target handle = handle_target::socket;
    int terminal_columns = 80;  // the pseudo-terminal of stdio_terminal
    int terminal_rows = 25;
    std::string app_dir;              // empty: no --app-dir
    std::optional<int> idle_seconds;  // --idle
    // The caller's receive buffer and the door's send buffer in bytes (0:
    // the system's, which grows as it needs): small ones stand for a line
    // that stalls.
    int line_buffer = 0;
    // False: the arguments are the door's whole command line, as a unit
    // file gives it, and the board adds no options of its own.
    bool board_options = true;
};

class board_stand_in {
public:
    // Connects the caller, writes the drop file and starts the door; throws
    // std::runtime_error when a step fails.
    explicit board_stand_in(const door_launch& launch);
    ~board_stand_in();  // kills the door if it still runs, and reaps it
    board_stand_in(const board_stand_in&) = delete;
    board_stand_in& operator=(const board_stand_in&) = delete;

    pid_t door() const { return pid; }
    // The caller's end of the line (non-blocking), -1 once hung up.
    int caller() const { return caller_fd; }
    // The door's standard error (non-blocking), -1 where it is the terminal.
    int door_errors() const { return error_fd; }
    bool telnet_line() const { return telnet; }
    const std::string& drop_file_path() const { return drop_path; }
    const std::vector<std::string>& door_arguments() const { return arguments; }

    // The caller goes: the line is closed at the caller's end.
    void hang_up();
    // The door's wait status once it has ended (waiting when asked), with its
    // resource use; nothing while it runs.
    std::optional<int> reap(bool block, rusage* usage = nullptr);
    // A descriptor that becomes readable when the door ends, -1 if the
    // system has none.
    int exit_notice() const { return pidfd; }
    // Whether any process of the door's session is left.
    bool session_left() const;

private:
    void start_on_socket(const door_launch& launch, int connection);

    pid_t pid = -1;
    int caller_fd = -1;
    int error_fd = -1;
    int pidfd = -1;
    bool telnet = true;
    std::optional<int> status;
    std::unique_ptr<pty_child> terminal;  // stdio_terminal only
    std::string drop_path;
    std::vector<std::string> arguments;
};
