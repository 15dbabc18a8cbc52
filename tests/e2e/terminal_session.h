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
#include "screen_view.h"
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

class terminal_session : public screen_view {
public:
    explicit terminal_session(const session_options& options);
    ~terminal_session();
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;

    // Write bytes to the program's terminal as typed keys.
    void send(std::string_view bytes);

    // Until the program waits for a key with all its output shown.
    [[nodiscard]] testing::AssertionResult wait_for_input_wait(
        std::chrono::milliseconds timeout = std::chrono::seconds{20});
    // Until the program has ended; its output is read to the end.
    [[nodiscard]] testing::AssertionResult wait_for_exit(
        std::chrono::milliseconds timeout = std::chrono::seconds{20});

    // Resize the pty (the kernel sends SIGWINCH) and the screen model.
    void resize(int columns, int rows);

    pid_t pid() const { return process->pid(); }
    bool ended() const { return exit_status_.has_value() || signal_.has_value(); }
    std::optional<int> exit_status() const { return exit_status_; }
    std::optional<int> ending_signal() const { return signal_; }  // the signal that ended it, if one did

    // The cells as screen_view reads them, and libvterm's own.
    char32_t glyph(int column, int row) const override;
    int foreground(int column, int row) const override;
    int background(int column, int row) const override;
    VTermScreenCell cell(int column, int row) const;
    std::string screen_dump() const override;
    std::string describe_cell(int column, int row) const override;

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    int cursor_column() const override;
    int cursor_row() const override;
    bool cursor_visible() const override { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
    bool alternate_screen_active() const { return alternate_screen_active_; }
    bool alternate_screen_ever_used() const { return alternate_screen_ever_used_; }
    // The last setting of a DEC private mode (for example 7, autowrap) in
    // the output; nothing if the program never set it.
    std::optional<bool> last_private_mode(int mode) const;
    bool was_shown(std::string_view text) const override;
    // Everything the program wrote to the terminal, byte for byte.
    const std::string& transcript() const { return transcript_; }

private:
    static int on_damage(VTermRect rectangle, void* user);
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
    static void on_terminal_reply(const char* bytes, size_t length, void* user);

    bool read_available();  // drains the pty into the screen; true if anything came
    void note_stimulus();
    bool reap(bool block);
    VTermPos position(int column, int row) const;

    std::unique_ptr<pty_child> process;
    int columns_;
    int rows_;
    VTerm* terminal = nullptr;
    VTermScreen* screen = nullptr;
    bool cursor_visible_ = true;
    int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool alternate_screen_active_ = false;
    bool alternate_screen_ever_used_ = false;
    std::optional<int> exit_status_;
    std::optional<int> signal_;
    std::string transcript_;
    std::vector<std::string> latest_row_texts;  // per row, as last looked at
    std::vector<std::string> shown_row_texts;   // every row text there has been
    key_wait key_waits;
};

// Maps a libvterm colour back to the PC colour number 0..15: an ANSI index
// 0..15 (in ANSI order) or one of the 16 VGA RGB values; -1 for anything
// else, the terminal's default colours included.
int pc_colour(const VTermColor& colour);

// What screen_view reads of a libvterm cell: its character (a blank for an
// empty cell) and its colours as PC colours, reverse video undone.
char32_t cell_glyph(const VTermScreenCell& cell);
int cell_foreground(const VTermScreenCell& cell);
int cell_background(const VTermScreenCell& cell);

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
