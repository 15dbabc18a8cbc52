// How a door run is set up from its options: the drop file read, the line
// chosen (an inherited socket, standard input and output, or the sysop's
// console), and the directory the caller's applications go to. Every
// refusal is one line for standard error.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/door/line_console.h"

struct door_request {
    const char* drop_file = nullptr;                 // --door FILE
    bool stdio = false;                              // --stdio
    bool telnet = false;                             // --telnet: telnet on standard input and output
    const char* app_dir = nullptr;                   // --app-dir DIR; the current directory without it
    bool doorway = false;                            // --doorway
    line_charset charset = line_charset::automatic;  // --charset
    long idle_seconds = 300;                         // --idle SECONDS
};

// The far end of the caller's line, where it is a network socket.
struct line_peer {
    std::string address;  // "192.0.2.7", "2001:db8::1"; empty when the line is no such socket
    int port = 0;
};

struct door_plan {
    bool local = false;         // the sysop at the console: the terminal edition
    line_options line;          // the caller's line otherwise
    std::string app_directory;  // where the application files go ("" for the current directory)
    // That directory, open for the whole call: the caller's directory was
    // opened without following a link.
    int app_directory_descriptor = -1;
    // Who called, for the log of calls: from the drop file (0 and empty
    // without one) and the line.
    long node = 0;
    long user_number = 0;
    std::string alias;
    line_peer peer;
};

// The longest alias kept in a directory name.
constexpr std::size_t alias_name_limit = 32;

// "<user number>-<alias>", the alias made safe for a path: letters, digits,
// '-', '_' and '.' kept, every other byte '_', no leading dot, no "..", at
// most alias_name_limit bytes; an empty alias is "caller".
std::string caller_directory_name(long user_number, std::string_view alias);

// The peer of a socket descriptor (an IPv4 address mapped into IPv6 shown
// as IPv4); nothing for a descriptor that is no TCP/IP socket.
line_peer peer_of(int descriptor);

// The directory of one connection of a line that names no caller (--telnet
// or --stdio without a drop file): the start time in UTC and the peer's
// address made safe for a path, "20270104-223519-192.0.2.7" (an IPv6
// address's colons as '_'), or the time alone without a peer.
std::string connection_directory_name(std::time_t started, std::string_view peer_address);

// The directory --app-dir names, for the terminal edition: made when it is
// missing (as the umask allows), and refused when it is no directory.
bool prepare_app_directory(const char* path, std::string& error);

// Reads the drop file, checks the line and makes the caller's directory
// (mode 0750): with a drop file "<user number>-<alias>", shared by that
// caller's calls; without one, a new directory for this connection alone,
// made exclusively ("-2", "-3", ... after the name when it is taken). False
// with `error` set when the door cannot run.
bool door_prepare(const door_request& request, door_plan& plan, std::string& error);

// The log's words for a call's start: who and from where, and where the
// files go ("call begins: node 3, user 12, alias \"Ace\", peer
// 192.0.2.7:51544, telnet, directory apps/12-Ace"); '-' for what is not known.
std::string call_beginning_event(const door_plan& plan);

// The log's words for a call's end, from the wait status of the process
// that ran it ("call ends: hang-up, lasted 95 s").
std::string call_ending_event(int wait_status, std::chrono::seconds lasted, std::chrono::seconds stall_limit);
