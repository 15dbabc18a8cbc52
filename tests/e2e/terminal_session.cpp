#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cp437_glyphs.h"
#include "support/process_watch.h"
#include "support/vga_colours.h"

namespace {
using clock_type = std::chrono::steady_clock;

// Pause between two looks at what the program is doing.
constexpr std::chrono::milliseconds look_interval{1};
// The longest single wait for the pty to become readable or writable.
constexpr std::chrono::milliseconds poll_slice{10};
// How long output may still trickle in after the program has ended.
constexpr std::chrono::milliseconds drain_after_exit{2000};

// PC colour number of each ANSI colour index 0..15.
constexpr int pc_of_ansi[16] = {
    0,   // ANSI black
    4,   // ANSI red
    2,   // ANSI green
    6,   // ANSI yellow: PC brown
    1,   // ANSI blue
    5,   // ANSI magenta
    3,   // ANSI cyan
    7,   // ANSI white: PC light grey
    8,   // ANSI bright black: PC dark grey
    12,  // ANSI bright red
    10,  // ANSI bright green
    14,  // ANSI bright yellow: PC yellow
    9,   // ANSI bright blue
    13,  // ANSI bright magenta
    11,  // ANSI bright cyan
    15,  // ANSI bright white
};

// Environment variables of the test run handed on to the child, so that a
// sanitizer build is run with the options the test run was given.
constexpr const char* passed_on_variables[] = {
    "ASAN_OPTIONS",   // address sanitizer settings
    "UBSAN_OPTIONS",  // undefined-behaviour sanitizer settings
    "LSAN_OPTIONS",   // leak sanitizer settings
};

std::string describe_colour(const VTermColor& colour) {
    char text[40];
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        std::snprintf(text, sizeof text, "ansi %d", colour.indexed.idx);
    } else {
        std::snprintf(text, sizeof text, "rgb %02X%02X%02X", colour.rgb.red, colour.rgb.green,
                      colour.rgb.blue);
    }
    return text;
}

std::string describe_status(std::optional<int> exit_status, std::optional<int> signal) {
    if (exit_status) return "exit status " + std::to_string(*exit_status);
    if (signal) return std::string("signal ") + strsignal(*signal);
    return "still running";
}

int poll_milliseconds(std::chrono::milliseconds duration) {
    return static_cast<int>(duration.count());
}

std::chrono::milliseconds elapsed_since(clock_type::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
}
}  // namespace

std::map<std::string, std::string> terminal_environment(const std::string& home) {
    std::map<std::string, std::string> environment = {
        {"TERM", "xterm-256color"},
        {"LANG", "C.UTF-8"},
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", home},
    };
    for (const char* name : passed_on_variables) {
        if (const char* value = std::getenv(name)) environment[name] = value;
    }
    return environment;
}

int pc_colour(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        return colour.indexed.idx < 16 ? pc_of_ansi[colour.indexed.idx] : -1;
    }
    for (int number = 0; number < 16; ++number) {
        if (rgb_value(colour.rgb.red, colour.rgb.green, colour.rgb.blue) == vga_rgb[number]) return number;
    }
    return -1;
}

terminal_session::terminal_session(const session_options& options)
    : columns_(options.columns), rows_(options.rows) {
    terminal = vterm_new(rows_, columns_);
    vterm_set_utf8(terminal, 1);
    screen = vterm_obtain_screen(terminal);
    static const VTermScreenCallbacks callbacks = {
        .damage = &terminal_session::on_damage,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &terminal_session::on_settermprop,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    latest_row_texts.resize(static_cast<size_t>(rows_));
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_CELL);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    // Answers to the program's queries (cursor position reports and the
    // like) go back to it as a real terminal's would.
    vterm_output_set_callback(terminal, &terminal_session::on_terminal_reply, this);

    try {
        process = std::make_unique<pty_child>(options, columns_, rows_);
    } catch (...) {
        vterm_free(terminal);
        throw;
    }
}

terminal_session::~terminal_session() { vterm_free(terminal); }

int terminal_session::on_damage(VTermRect rectangle, void* user) {
    auto* session = static_cast<terminal_session*>(user);
    for (int row = rectangle.start_row; row < rectangle.end_row && row < session->rows_; ++row) {
        std::string text = session->row_text(row + 1);
        std::string& latest = session->latest_row_texts[static_cast<size_t>(row)];
        if (text == latest) continue;
        latest = text;
        session->shown_row_texts.push_back(std::move(text));
    }
    return 1;
}

bool terminal_session::was_shown(std::string_view text) const {
    for (const std::string& row : shown_row_texts) {
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

int terminal_session::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<terminal_session*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        session->cursor_visible_ = value->boolean != 0;
        break;
    case VTERM_PROP_CURSORSHAPE:
        session->cursor_shape_ = value->number;
        break;
    case VTERM_PROP_ALTSCREEN:
        session->alternate_screen_active_ = value->boolean != 0;
        if (value->boolean) session->alternate_screen_ever_used_ = true;
        break;
    default:
        break;
    }
    return 1;
}

void terminal_session::on_terminal_reply(const char* bytes, size_t length, void* user) {
    auto* session = static_cast<terminal_session*>(user);
    while (length > 0) {
        const ssize_t written = write(session->process->master(), bytes, length);
        if (written < 0) {
            if (errno != EAGAIN && errno != EINTR) return;
            pollfd wait_writable{session->process->master(), POLLOUT, 0};
            poll(&wait_writable, 1, poll_milliseconds(poll_slice));
            continue;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

bool terminal_session::read_available() {
    bool any = false;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(process->master(), buffer, sizeof buffer);
        if (count > 0) {
            transcript_.append(buffer, static_cast<size_t>(count));
            vterm_input_write(terminal, buffer, static_cast<size_t>(count));
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // nothing pending (EAGAIN), or the program's side is closed (EIO)
    }
    if (any) vterm_screen_flush_damage(screen);
    return any;
}

bool terminal_session::reap(bool block) {
    if (ended()) return true;
    const std::optional<int> status = process->reap(block);
    if (!status) return false;
    if (WIFEXITED(*status)) exit_status_ = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) signal_ = WTERMSIG(*status);
    return true;
}

void terminal_session::note_stimulus() {
    if (!ended()) key_waits.note_stimulus(pid());
}

testing::AssertionResult terminal_session::wait_for_input_wait(std::chrono::milliseconds timeout) {
    return key_waits.wait({"the program", pid(), [this] { return process->master(); },
                           [this] { return read_available(); }, [this] { return reap(false); },
                           [this] { return waits_for_key(pid()); },
                           [this] {
                               return describe_status(exit_status_, signal_) + "; the screen:\n" + screen_dump();
                           }},
                          timeout);
}

testing::AssertionResult terminal_session::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto start = clock_type::now();
    while (!reap(false)) {
        read_available();
        if (elapsed_since(start) > timeout) {
            return testing::AssertionFailure()
                   << "the program did not end within " << timeout.count() << " ms; the screen:\n"
                   << screen_dump();
        }
        pollfd output{process->master(), POLLIN, 0};
        poll(&output, 1, poll_milliseconds(look_interval));
    }
    // Read what is left, until the pty reports that its other side is closed.
    const auto drain_start = clock_type::now();
    while (elapsed_since(drain_start) < drain_after_exit) {
        pollfd output{process->master(), POLLIN, 0};
        poll(&output, 1, poll_milliseconds(poll_slice));
        if (read_available()) continue;
        if ((output.revents & (POLLHUP | POLLERR)) != 0) break;
    }
    return testing::AssertionSuccess();
}

void terminal_session::send(std::string_view bytes) {
    note_stimulus();
    while (!bytes.empty()) {
        const ssize_t written = write(process->master(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                ADD_FAILURE() << "writing keys to the terminal failed: " << strerror(errno);
                return;
            }
            read_available();
            pollfd writable{process->master(), POLLOUT, 0};
            poll(&writable, 1, poll_milliseconds(poll_slice));
            continue;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void terminal_session::resize(int columns, int rows) {
    read_available();
    note_stimulus();
    columns_ = columns;
    rows_ = rows;
    latest_row_texts.assign(static_cast<size_t>(rows), std::string());
    vterm_set_size(terminal, rows, columns);
    if (!process->resize(columns, rows)) ADD_FAILURE() << "resizing the terminal failed: " << strerror(errno);
}

VTermPos terminal_session::position(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) {
        throw std::out_of_range("no cell at column " + std::to_string(column) + ", row " +
                                std::to_string(row));
    }
    return VTermPos{row - 1, column - 1};
}

VTermScreenCell terminal_session::cell(int column, int row) const {
    VTermScreenCell result{};
    vterm_screen_get_cell(screen, position(column, row), &result);
    return result;
}

char32_t cell_glyph(const VTermScreenCell& cell) {
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

int cell_foreground(const VTermScreenCell& cell) { return pc_colour(cell.attrs.reverse ? cell.bg : cell.fg); }

int cell_background(const VTermScreenCell& cell) { return pc_colour(cell.attrs.reverse ? cell.fg : cell.bg); }

char32_t terminal_session::glyph(int column, int row) const { return cell_glyph(cell(column, row)); }

int terminal_session::foreground(int column, int row) const { return cell_foreground(cell(column, row)); }

int terminal_session::background(int column, int row) const { return cell_background(cell(column, row)); }

std::string terminal_session::screen_dump() const {
    std::ostringstream dump;
    for (int row = 1; row <= rows_; ++row) {
        dump << (row < 10 ? " " : "") << row << "|" << row_text(row) << "|\n";
    }
    dump << "cursor at column " << cursor_column() << ", row " << cursor_row()
         << (cursor_visible_ ? ", visible" : ", hidden")
         << (alternate_screen_active_ ? "; alternate screen active" : "") << "; "
         << describe_status(exit_status_, signal_) << "\n";
    return dump.str();
}

std::string terminal_session::describe_cell(int column, int row) const {
    const VTermScreenCell found = cell(column, row);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(glyph(column, row)));
    std::ostringstream description;
    description << "column " << column << ", row " << row << ": " << code << " '"
                << utf8_from_unicode(glyph(column, row)) << "' fg " << describe_colour(found.fg)
                << ", bg " << describe_colour(found.bg) << (found.attrs.bold ? ", bold" : "")
                << (found.attrs.reverse ? ", reverse" : "");
    return description.str();
}

int terminal_session::cursor_column() const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &cursor);
    return cursor.col + 1;
}

int terminal_session::cursor_row() const {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &cursor);
    return cursor.row + 1;
}

std::optional<bool> terminal_session::last_private_mode(int mode) const {
    std::optional<bool> setting;
    const std::string_view output = transcript_;
    for (size_t at = output.find("\x1b[?"); at != std::string_view::npos;
         at = output.find("\x1b[?", at + 1)) {
        // CSI ? Pm h sets, CSI ? Pm l resets the modes listed in Pm.
        size_t end = at + 3;
        while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) ||
                                       output[end] == ';')) {
            ++end;
        }
        if (end >= output.size() || (output[end] != 'h' && output[end] != 'l')) continue;
        std::istringstream parameters(std::string(output.substr(at + 3, end - at - 3)));
        std::string parameter;
        while (std::getline(parameters, parameter, ';')) {
            if (!parameter.empty() && std::stoi(parameter) == mode) setting = output[end] == 'h';
        }
    }
    return setting;
}

plain_run_result run_without_terminal(const session_options& options, std::chrono::milliseconds timeout,
                                      const std::string& output_file) {
    plain_run_result result;
    int output_pipe[2];
    int error_pipe[2];
    if (pipe2(output_pipe, O_CLOEXEC) != 0 || pipe2(error_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + strerror(errno));
    }
    const prepared_exec exec(options);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error(std::string("fork failed: ") + strerror(errno));
    if (child == 0) {
        setsid();  // no controlling terminal to fall back on
        const int nothing = open("/dev/null", O_RDONLY);
        const int output = output_file.empty() ? output_pipe[1] : open(output_file.c_str(), O_WRONLY);
        if (nothing < 0 || output < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 || dup2(error_pipe[1], 2) < 0) {
            _exit(127);
        }
        exec.run();
    }
    close(output_pipe[1]);
    close(error_pipe[1]);

    pollfd streams[2] = {{output_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
    std::string* texts[2] = {&result.standard_output, &result.standard_error};
    const auto start = clock_type::now();
    int open_streams = 2;
    while (open_streams > 0 && elapsed_since(start) < timeout) {
        if (poll(streams, 2, poll_milliseconds(poll_slice)) <= 0) continue;
        for (int index = 0; index < 2; ++index) {
            if (streams[index].fd < 0 || streams[index].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = read(streams[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[index]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close(streams[index].fd);
                streams[index].fd = -1;
                --open_streams;
            }
        }
    }
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) close(stream.fd);
    }

    int status = 0;
    pid_t reaped = 0;
    while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && elapsed_since(start) < timeout) {
        std::this_thread::sleep_for(look_interval);
    }
    if (reaped == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return result;
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}
