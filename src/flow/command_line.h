// The program's arguments: none to run in the terminal; the door's options
// (--door, --stdio, --telnet, --app-dir, --idle, --doorway) to run for a
// board's caller; the group's (--log, --on-application) with either; or one
// of the answers given without a terminal: those every packaged program
// gives (--help, --version), and the reviewer's reader (--applications DIR
// [--json], --show FILE).
#pragma once

#include <optional>
#include <string_view>

struct program_options {
    const char* door_file = nullptr;  // --door FILE: the board's drop file
    bool stdio = false;               // --stdio: the caller is standard input and output
    bool telnet = false;              // --telnet: speak telnet on the line
    const char* app_dir = nullptr;    // --app-dir DIR: where the applications go
    long idle_seconds = 300;          // --idle SECONDS: the inactivity limit
    bool doorway = false;             // --doorway: DOORWAY mode whatever the terminal
    // --charset utf8|cp437: what the caller's terminal reads, whatever the
    // start-up probe finds.
    enum class charset { probed, utf8, cp437 } caller_charset = charset::probed;
    const char* log_file = nullptr;        // --log FILE: the log of calls
    const char* on_application = nullptr;  // --on-application COMMAND: told of each application
};

// The door's options make a door run; --app-dir alone only moves the files.
bool door_requested(const program_options& options);

// The inactivity limit's range, in seconds.
constexpr long idle_seconds_least = 1;
constexpr long idle_seconds_most = 24L * 60 * 60;

// Handles the arguments before the terminal is taken. Nothing when the
// program is to run, with `options` filled in; otherwise it has printed its
// answer (the usage text, the version, or a one-line usage error on standard
// error) and gives the exit status: 0 for an answer, 1 when it could not be
// written, 2 for a usage error.
std::optional<int> command_line_answer(int argc, const char* const* argv, program_options& options);

// Where the answers are written: standard output unless an edition names a
// writer of its own (a console that takes its text in another form). The
// writer gives false when the text could not be written, errno saying why.
using answer_writer = bool (*)(std::string_view text);
void command_line_answer_writer(answer_writer writer);
