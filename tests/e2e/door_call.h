// One caller on a door: the board stand-in starts the door, the caller's
// terminal (telnet on the line where the door speaks it, an ANSI-BBS screen
// reading code page 437) shows what it sends, and keys go back as the
// terminal sends them. The waits are deterministic as in the terminal
// session: the door is "waiting for a key" when its main thread is blocked
// waiting for input for at least two seconds (its inactivity limit draws
// near no faster with the default limit) or without a timeout, and nothing
// more is on the line.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bbs_screen.h"
#include "board_stand_in.h"
#include "key_wait.h"
#include "screen_view.h"
#include "telnet_caller.h"
#include "utf8_caller_screen.h"

struct door_call_options {
    door_launch launch;
    // The caller's screen; on a telnet line its size goes by NAWS unless
    // telnet.window says otherwise.
    int columns = 80;
    int rows = 25;
    bbs_terminal_answers answers{std::string(cterm_device_attributes), true};
    telnet_caller_options telnet{window_size{80, 25}};
    // The terminal's answers to queries reach the door this much later, as
    // over a line with a long round trip.
    std::chrono::milliseconds answer_delay{0};
    // The caller's terminal reads UTF-8 (libvterm) instead of code page 437;
    // `answers` then mean nothing: it answers as libvterm does.
    bool utf8_terminal = false;
};

// A small environment of a board started from a sysop's UTF-8 terminal
// (which the door must not take for its caller's): TERM, COLORTERM, LANG,
// PATH, HOME, and the sanitizer options of the test run if any are set.
std::map<std::string, std::string> board_environment(const std::string& home);

class door_call : public screen_view {
public:
    explicit door_call(const door_call_options& options);
    ~door_call() override;
    door_call(const door_call&) = delete;
    door_call& operator=(const door_call&) = delete;

    // Keys as the terminal sends them (0xFF doubled on a telnet line).
    void send(std::string_view keys);
    // Bytes put on the line as they are (telnet commands of the test's own).
    void send_raw(std::string_view bytes);
    // Keys one byte at a time with a gap between them, as over a slow line.
    void send_slowly(std::string_view keys, std::chrono::milliseconds gap);

    [[nodiscard]] testing::AssertionResult wait_for_input_wait(std::chrono::milliseconds timeout = std::chrono::seconds{
                                                                   20});
    [[nodiscard]] testing::AssertionResult wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds{20});
    // Reads the line until the condition holds.
    [[nodiscard]] testing::AssertionResult wait_until(const std::function<bool()>& condition,
                                                      std::chrono::milliseconds timeout, const std::string& what);

    // The caller hangs up; the time from here to the door's end is kept.
    // What is on the line is read first, unless the caller is one who reads
    // nothing (reading a full line would let a door blocked in a write go on).
    enum class first { read_the_line, read_nothing };
    void hang_up(first before = first::read_the_line);
    // Sends a signal to the door, as the board does; the time from here to
    // the door's end is kept.
    void signal(int number, first before = first::read_the_line);

    pid_t pid() const { return board->door(); }
    bool ended() const { return exit_status_.has_value() || signal_.has_value(); }
    std::optional<int> exit_status() const { return exit_status_; }
    std::optional<int> end_signal() const { return signal_; }
    // From hang_up() or signal() to the door's end, once both have happened.
    std::optional<std::chrono::microseconds> end_after_hang_up() const { return end_after_hang_up_; }
    const rusage& usage() const { return usage_; }  // once ended
    bool session_left() const { return board->session_left(); }

    // Everything on the line from the door, as it came, and its data (the
    // telnet commands taken out).
    const std::string& line_bytes() const { return line_bytes_; }
    const std::string& data_bytes() const { return data_bytes_; }
    // The data as it came, in the pieces each drain of the line found.
    const std::vector<std::string>& data_reads() const { return data_reads_; }
    const std::string& standard_error() const { return standard_error_; }
    bool line_closed_by_door() const { return line_closed; }
    // The ANSI-BBS screen (not for a UTF-8 caller).
    const bbs_screen& screen() const { return *screen_; }
    const telnet_caller& telnet() const { return *telnet_; }
    telnet_caller& telnet() { return *telnet_; }
    const board_stand_in& board_side() const { return *board; }

    int columns() const override { return view_->columns(); }
    int rows() const override { return view_->rows(); }
    char32_t glyph(int column, int row) const override { return view_->glyph(column, row); }
    int foreground(int column, int row) const override { return view_->foreground(column, row); }
    int background(int column, int row) const override { return view_->background(column, row); }
    int cursor_column() const override { return view_->cursor_column(); }
    int cursor_row() const override { return view_->cursor_row(); }
    bool cursor_visible() const override { return view_->cursor_visible(); }
    std::string describe_cell(int column, int row) const override { return view_->describe_cell(column, row); }
    std::string screen_dump() const override;
    bool was_shown(std::string_view text) const override { return view_->was_shown(text); }

private:
    bool read_available();  // drains the line and standard error; true if anything came
    void wait_for_news(std::chrono::steady_clock::time_point deadline);
    void write_line(std::string_view bytes);
    bool reap(bool block);
    void note_stimulus();
    void send_due_answers();

    std::unique_ptr<board_stand_in> board;
    std::unique_ptr<telnet_caller> telnet_;
    std::unique_ptr<bbs_screen> screen_;
    std::unique_ptr<utf8_caller_screen> utf8_screen_;
    const screen_view* view_ = nullptr;  // whichever of the two the caller has
    std::string line_bytes_;
    std::string data_bytes_;
    std::vector<std::string> data_reads_;
    std::string standard_error_;
    bool line_closed = false;
    std::optional<int> exit_status_;
    std::optional<int> signal_;
    rusage usage_{};
    std::optional<std::chrono::steady_clock::time_point> hung_up_at;
    std::optional<std::chrono::microseconds> end_after_hang_up_;
    std::chrono::milliseconds answer_delay;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> delayed_answers;
    key_wait key_waits;
};
