// A board's caller as the console: the display and the keyboard on the
// caller's line (an inherited socket, or standard input and output), in
// code page 437 and ANSI-BBS, speaking telnet where the line is raw. The
// session's limits live here too: the caller's time on the board and the
// inactivity limit each end it with a notice, a caller who hangs up ends it
// at once, and no wait (a write to a full line included) outlasts them or
// the stall limit.
#pragma once

#include <chrono>
#include <string>

#include "platform/console_io.h"

// What the caller's terminal reads and sends: as the start-up probe finds
// (UTF-8 where a character moved its cursor one column, and it is no
// CTerm; code page 437 otherwise), or as the sysop says.
enum class line_charset { automatic, utf8, cp437 };

struct line_options {
    int input = 0;  // descriptors of the caller's line (the same socket twice for a door)
    int output = 1;
    bool telnet = false;   // the line is raw telnet: negotiate, filter, escape
    bool doorway = false;  // DOORWAY mode even where the terminal does not name itself a CTerm
    line_charset charset = line_charset::automatic;
    std::chrono::seconds idle_limit{300};
    bool time_limited = false;
    std::chrono::seconds time_left{0};
    // How many times faster than real time the caller's time runs out: 1,
    // but in the test program (QUARN_TEST_BOARD_SPEED), since a drop file
    // gives no less than a minute. The warning still counts the caller's own
    // seconds.
    int time_speed = 1;
    // A line that takes nothing for this long while the program has bytes
    // for it ends the call: its caller reads nothing any more (shorter in
    // the test program, QUARN_TEST_STALL_LIMIT).
    std::chrono::seconds stall_limit{60};
    // A call whose end is logged by the process that watches it ends a
    // stalled line with a status of its own, so that the log can tell it
    // from a hang-up; the board is still told a hang-up.
    bool stall_told_apart = false;
};

// The exit statuses of the session's own endings.
// End of file or a failed write on the line, or a line that took nothing
// for the stall limit (then with a line on standard error saying so).
constexpr int exit_carrier_lost = 3;
constexpr int exit_time_limit = 4;
constexpr int exit_inactivity = 5;
constexpr int exit_frozen_quit = 130;  // Ctrl+C while the caller's screen was too small
// Only between a logged call and the process that logs it: a line that took
// nothing for the stall limit (the board then gets exit_carrier_lost).
constexpr int exit_line_stalled = 6;

// How long the probe waits for the terminal's answers at the start.
constexpr std::chrono::milliseconds line_probe_limit{1500};

// Takes the line: raw modes when it is a terminal, the signal handlers, the
// telnet negotiation and the probe of the caller's terminal (its size, and
// whether it knows DOORWAY; the round trip sets the Escape wait). Fails with
// a one-line reason, having sent nothing.
bool line_open(const line_options& options, std::string& error);

console_display& line_display();
key_source& line_keys();
pause_clock& line_clock();

// Gives the caller up to `limit` to press a key (keys typed before the call
// do not count); true when one came. A hang-up or a signal ends the program
// as in any wait.
bool line_wait_key(std::chrono::milliseconds limit);

// The program's own ending: the caller's terminal handed back (colours
// reset, cursor shown, DOORWAY off) and the line's modes restored.
void line_close();
