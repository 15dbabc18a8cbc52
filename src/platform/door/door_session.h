// How a door run is set up from its options: the drop file read, the line
// chosen (an inherited socket, standard input and output, or the sysop's
// console), and the directory the caller's applications go to. Every
// refusal is one line for standard error.
#pragma once

#include <string>
#include <string_view>

#include "platform/door/line_console.h"

struct door_request {
    const char* drop_file = nullptr;  // --door FILE
    bool stdio = false;               // --stdio
    bool telnet = false;              // --telnet: telnet on standard input and output
    const char* app_dir = nullptr;    // --app-dir DIR; the current directory without it
    bool doorway = false;             // --doorway
    long idle_seconds = 300;          // --idle SECONDS
};

struct door_plan {
    bool local = false;       // the sysop at the console: the terminal edition
    line_options line;        // the caller's line otherwise
    std::string app_directory;  // where the application files go ("" for the current directory)
};

// The longest alias kept in a directory name.
constexpr std::size_t alias_name_limit = 32;

// "<user number>-<alias>", the alias made safe for a path: letters, digits,
// '-', '_' and '.' kept, every other byte '_', no leading dot, no "..", at
// most alias_name_limit bytes; an empty alias is "caller".
std::string caller_directory_name(long user_number, std::string_view alias);

// The directory --app-dir names, for the terminal edition: made when it is
// missing (as the umask allows), and refused when it is no directory.
bool prepare_app_directory(const char* path, std::string& error);

// Reads the drop file, checks the line and makes the caller's directory
// (mode 0750). False with `error` set when the door cannot run.
bool door_prepare(const door_request& request, door_plan& plan, std::string& error);
