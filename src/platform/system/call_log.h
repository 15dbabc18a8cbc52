// The log of calls that a sysop names with --log, as door kits keep one: a
// line for each event (a call begins, an application is completed, a
// notice command runs, the call ends), "<UTC time> quarn-appgen[<id>]:
// <event>". The id is the process that opened the log, the door as the board
// started it, so that every line of one call carries the same id. Each line
// is appended with one write(2) on a descriptor opened with O_APPEND, so the
// lines of callers at once never mix within a line. A log that cannot be
// opened or written is said once on standard error and the call goes on.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// The longest line written; a longer event is cut.
constexpr std::size_t call_log_line_limit = 2048;

// Opens the log (made mode 0640 as the umask allows when missing) for
// appending. On failure standard error says so, once, and there is no log.
void call_log_open(const char* path);

// Whether a log is open.
bool call_log_active();

// The log's descriptor for a child process's use; -1 without a log.
int call_log_descriptor();

// The id the log's lines carry.
long call_log_id();

// Appends one event. Never blocks on a pipe or FIFO and never ends the
// program: a failure is said on standard error the first time only.
void call_log_event(std::string_view event);

// The same for a forked child of a program with threads, which may make
// only async-signal-safe calls: no memory taken, no locks, no locale.
void call_log_event_raw(const char* event, std::size_t length);

// The event line, ending in a line feed: pure, for the tests.
std::string call_log_line(std::time_t when, long id, std::string_view event);

// Outside text (an alias, a path, a command's output) made fit for one log
// line: UTF-8 sequences and printable ASCII as they are, '\' and '"' and
// every other byte (controls, line ends, bytes of no UTF-8 sequence) as
// "\xNN". Writes at most `room` bytes (never cutting an escape); gives the
// length written.
std::size_t call_log_escape(const char* text, std::size_t length, char* out, std::size_t room);
std::string call_log_text(std::string_view text);
// A path as call_log_text makes it, but with the system's own separator
// shown as it is where that is a byte the escaping would change (Windows'
// backslash, which is never part of a name there).
std::string call_log_path_text(std::string_view path);

// "2027-01-04T22:35:19Z" for a time, by arithmetic alone (async-signal-safe);
// `out` takes 21 bytes with the terminating zero.
void call_log_stamp(std::time_t when, char* out);
