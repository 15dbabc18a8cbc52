// What the libraries behind the music say. While the program holds the
// terminal, standard error is a pipe that a thread of ours reads, so that
// nothing a library prints lands on the screen (and scrolls the real
// terminal out of step with the cell model); FluidSynth's and GLib's log
// messages are handed here directly. The last line said can then name the
// cause of a failure (music/failure_causes.h).
//
// When standard error was not the terminal the program holds (a log file,
// another terminal; the program's terminal under another name, /dev/tty,
// is the terminal), what is read goes on to it as well. A library that
// ends the program with exit() finds the terminal handed back at exit, and
// what was said last is written to the real standard error after it.
#pragma once

#include <string>
#include <string_view>

// Standard error into the pipe (when the terminal is taken); back as it was,
// with everything still in the pipe read (when it is handed back).
void library_output_capture_start();
void library_output_capture_stop();

// A message from a library's log handler, as one line.
void library_output_note(std::string_view message);

// The last line said since library_output_forget_recent (empty if none).
std::string library_output_recent();
void library_output_forget_recent();

// The program has ended in its own way: what libraries said is not written
// out at exit.
void library_output_discard();

// GLib's log handlers, when the library just loaded (a dlopen handle) brings
// GLib with it; its messages then come here.
void library_output_take_glib_log(void* library_handle);
