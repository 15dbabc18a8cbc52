// Runs a program in a pseudo-terminal and keeps what the terminal shows.
//
// The child gets a pty of a chosen size, a chosen environment and working
// directory, and optionally runs as the unprivileged user nobody. Everything
// it writes is fed to a libvterm screen, so tests read cells, colours and the
// cursor as a terminal would show them. Keys are written as the raw bytes a
// terminal sends. The waits are deterministic: the program is "waiting for a
// key" when its main thread blocks in poll() without a timeout (or in read()
// on standard input) and the pty has nothing more to read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

#include "support/pty_launcher.h"
#include "key_wait.h"
#include "vterm_screen.h"
#include "support/unprivileged_user.h"

// The program, its environment, working directory and user, and the size of
// its terminal.
struct session_options : program_launch {
    int columns = 80;
    int rows = 25;
};

// A small environment of a UTF-8 terminal: TERM, LANG, PATH, HOME, and the
// sanitizer options of the test run if any are set.
std::map<std::string, std::string> terminal_environment(const std::string& home);

class terminal_session : public vterm_screen {
public:
    explicit terminal_session(const session_options& options);
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    // Write bytes to the program's terminal as typed keys.
    void send(std::string_view bytes);

    // Until the program waits for a key with all its output shown.
    [[nodiscard]] testing::AssertionResult wait_for_input_wait(std::chrono::milliseconds timeout = std::chrono::seconds{
                                                                   20});
    // Until the program has ended; its output is read to the end.
    [[nodiscard]] testing::AssertionResult wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds{20});

    // Resize the pty (the kernel sends SIGWINCH) and the screen model.
    void resize(int columns, int rows);

    pid_t pid() const { return process->pid(); }
    bool ended() const { return exit_status_.has_value() || signal_.has_value(); }
    std::optional<int> exit_status() const { return exit_status_; }
    std::optional<int> ending_signal() const { return signal_; }  // the signal that ended it, if one did

    // The rows, the cursor and how the program stands.
    std::string screen_dump() const override;
    // The last setting of a DEC private mode (for example 7, autowrap) in
    // the output; nothing if the program never set it.
    std::optional<bool> last_private_mode(int mode) const;
    // Everything the program wrote to the terminal, byte for byte.
    const std::string& transcript() const { return transcript_; }

private:
    void answer(std::string_view bytes);  // the terminal's replies to the program's queries

    bool read_available();  // drains the pty into the screen; true if anything came
    void note_stimulus();
    bool reap(bool block);

    std::unique_ptr<pty_child> process;
    std::optional<int> exit_status_;
    std::optional<int> signal_;
    std::string transcript_;
    key_wait key_waits;
};

// Outcome of running a program without a terminal.
struct plain_run_result {
    std::optional<int> exit_status;  // nothing if it was killed or timed out
    std::string standard_output;
    std::string standard_error;
};

// Runs a program with standard input from /dev/null and standard output and
// error into pipes (standard output into output_file instead when one is
// given), in a new session without a controlling terminal.
plain_run_result run_without_terminal(const session_options& options,
                                      std::chrono::milliseconds timeout = std::chrono::seconds{20},
                                      const std::string& output_file = {});
