// The notice a sysop asks for with --on-application COMMAND: when an
// application is complete, COMMAND is started with the file's path as its
// one argument, executed directly (found on PATH when it names no
// directory), never through a shell. The call never waits for it: a watcher
// process of its own, outside the door's session, starts it, writes what it
// prints and how it ended to the log of calls (its output goes nowhere
// without a log), and kills it (its whole process group) when it runs longer
// than its time limit. The caller's line is never open in either.
#pragma once

#include <chrono>
#include <string>

// How long a notice may run before it is killed.
constexpr std::chrono::seconds notice_time_limit{60};

// What a notice's output may put in the log: lines beyond these are cut.
constexpr std::size_t notice_output_line_limit = 400;  // bytes of a line
constexpr int notice_output_lines = 50;

// Starts the watcher for one notice and returns at once (the only wait is
// for a process that ends as soon as it has forked). A command that cannot
// be found or started is said in the log.
void notice_start(const std::string& command, const std::string& file,
                  std::chrono::milliseconds limit = notice_time_limit);
