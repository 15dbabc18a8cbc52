/*
 * Runs the program on a pseudo-terminal and drives it as a user would. Output read from the master
 * side goes into the transcript and through the emulated screen, whose replies to the program's
 * queries are written back to it. Sending keys and waiting for the exit keep reading that output,
 * because a program blocked on a full terminal would neither take keys nor end.
 * run_without_terminal() stands apart: it starts the program on pipes and gathers its two output
 * streams until they close or time runs out.
 */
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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/process_watch.h"

namespace {
using clock_type = std::chrono::steady_clock;

// Pause between two looks at what the program is doing.
constexpr std::chrono::milliseconds look_interval{1};
// The longest single wait for the pty to become readable or writable.
constexpr std::chrono::milliseconds poll_slice{10};
// How long output may still trickle in after the program has ended.
constexpr std::chrono::milliseconds drain_after_exit{2000};

// Environment variables of the test run handed on to the child, so that a
// sanitizer build is run with the options the test run was given.
constexpr const char* passed_on_variables[] = {
    "ASAN_OPTIONS",   // address sanitizer settings
    "UBSAN_OPTIONS",  // undefined-behaviour sanitizer settings
    "LSAN_OPTIONS",   // leak sanitizer settings
};

// Neither value being set means that reap() has not collected an end yet.
std::string describe_status(std::optional<int> exit_status, std::optional<int> signal) {
    if (exit_status) return "exit status " + std::to_string(*exit_status);
    if (signal) return std::string("signal ") + strsignal(*signal);
    return "still running";
}

int poll_milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// Measured on the steady clock, so a change of the system time cannot stretch or cut a timeout.
std::chrono::milliseconds elapsed_since(clock_type::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
}
}  // namespace

// A fixed set, so the test run's own TERM or LANG does not decide what the program draws;
// sanitizer options are added only where they are set.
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

// The callback writes through process, which is created after the base class, so the screen must
// not produce an answer before construction is complete.
terminal_session::terminal_session(const session_options& options)
    // Answers to the program's queries (cursor position reports and the
    // like) go back to it as a real terminal's would.
    : vterm_screen(options.columns, options.rows, {.alternate_screen = true},
                   [this](std::string_view bytes) { answer(bytes); }),
      process(std::make_unique<pty_child>(options, options.columns, options.rows)) {}

// Writes may be partial, so the loop goes on with the rest. Errors other than EAGAIN and EINTR
// drop the remainder silently, whereas send() reports a test failure.
void terminal_session::answer(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(process->master(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EAGAIN && errno != EINTR) return;
            pollfd wait_writable{process->master(), POLLOUT, 0};
            poll(&wait_writable, 1, poll_milliseconds(poll_slice));
            continue;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// Drains all that is pending and tells whether there was anything. It relies on the master being
// non-blocking: otherwise the last read would hang instead of giving EAGAIN.
bool terminal_session::read_available() {
    bool any = false;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(process->master(), buffer, sizeof buffer);
        if (count > 0) {
            transcript_.append(buffer, static_cast<size_t>(count));
            feed(std::string_view(buffer, static_cast<size_t>(count)));
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // nothing pending (EAGAIN), or the program's side is closed (EIO)
    }
    return any;
}

// Once the end is known, the process is not asked again, since its status can be collected only
// once. The status is then decoded into an exit status or a signal.
bool terminal_session::reap(bool block) {
    if (ended()) return true;
    const std::optional<int> status = process->reap(block);
    if (!status) return false;
    if (WIFEXITED(*status)) exit_status_ = WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) signal_ = WTERMSIG(*status);
    return true;
}

void terminal_session::note_stimulus() {
    // After the program has been reaped, its pid may belong to another process.
    if (!ended()) key_waits.note_stimulus(pid());
}

// Hands key_waits the means to read output, notice an end and look for a wait on a key. The
// description is a callback too, so its text shows the screen at the moment it is called.
testing::AssertionResult terminal_session::wait_for_input_wait(std::chrono::milliseconds timeout) {
    return key_waits.wait(
        {"the program", pid(), [this] { return process->master(); }, [this] { return read_available(); },
         [this] { return reap(false); }, [this] { return waits_for_key(pid()); },
         [this] { return describe_status(exit_status_, signal_) + "; the screen:\n" + screen_dump(); }},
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
        // Serves as the pause between two looks, cut short when output arrives.
        poll(&output, 1, poll_milliseconds(look_interval));
    }
    // Read what is left, until the pty reports that its other side is closed.
    const auto drain_start = clock_type::now();
    // The limit matters when another process still holds the terminal open and no hangup comes;
    // running into it still counts as success.
    while (elapsed_since(drain_start) < drain_after_exit) {
        pollfd output{process->master(), POLLIN, 0};
        poll(&output, 1, poll_milliseconds(poll_slice));
        // Reading comes before the hangup check because a hangup can be reported while output is
        // still unread.
        if (read_available()) continue;
        if ((output.revents & (POLLHUP | POLLERR)) != 0) break;
    }
    return testing::AssertionSuccess();
}

void terminal_session::send(std::string_view bytes) {
    // Noted before the first byte goes out, since the program may react as soon as it arrives.
    note_stimulus();
    while (!bytes.empty()) {
        const ssize_t written = write(process->master(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                ADD_FAILURE() << "writing keys to the terminal failed: " << strerror(errno);
                return;
            }
            // Makes room for the program's output: if it is blocked writing, it will not read the
            // keys this loop is trying to deliver.
            read_available();
            pollfd writable{process->master(), POLLOUT, 0};
            poll(&writable, 1, poll_milliseconds(poll_slice));
            continue;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void terminal_session::resize(int columns, int rows) {
    // Output drawn for the old size is fed in first; then the emulated screen changes before the
    // program is told, so its redraw meets the new size.
    read_available();
    note_stimulus();
    vterm_screen::resize(columns, rows);
    if (!process->resize(columns, rows)) ADD_FAILURE() << "resizing the terminal failed: " << strerror(errno);
}

std::string terminal_session::screen_dump() const {
    return rows_dump() + cursor_summary() + "; " + describe_status(exit_status_, signal_) + "\n";
}

// The last matching sequence wins, and nothing is returned if the mode was never touched. For mode
// 25, ESC [?1049;25h gives true and a later ESC [?25l turns that to false.
std::optional<bool> terminal_session::last_private_mode(int mode) const {
    std::optional<bool> setting;
    const std::string_view output = transcript_;
    for (size_t at = output.find("\x1b[?"); at != std::string_view::npos; at = output.find("\x1b[?", at + 1)) {
        // CSI ? Pm h sets, CSI ? Pm l resets the modes listed in Pm.
        size_t end = at + 3;
        while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';')) {
            ++end;
        }
        // Passes over a sequence cut off at the end of the transcript or one with another final
        // byte.
        if (end >= output.size() || (output[end] != 'h' && output[end] != 'l')) continue;
        std::istringstream parameters(std::string(output.substr(at + 3, end - at - 3)));
        std::string parameter;
        while (std::getline(parameters, parameter, ';')) {
            // An empty parameter, as in ESC [?;25h, is skipped because stoi throws on empty text.
            if (!parameter.empty() && std::stoi(parameter) == mode) setting = output[end] == 'h';
        }
    }
    return setting;
}

// One timeout covers both the reading and the wait for the end. When it runs out, the program is
// killed and the output gathered so far is returned without an exit status.
plain_run_result run_without_terminal(const session_options& options, std::chrono::milliseconds timeout,
                                      const std::string& output_file) {
    plain_run_result result;
    int output_pipe[2];
    int error_pipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the program; the copies made by dup2 on
    // 1 and 2 do not inherit the flag.
    if (pipe2(output_pipe, O_CLOEXEC) != 0 || pipe2(error_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + strerror(errno));
    }
    const prepared_exec exec(options);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error(std::string("fork failed: ") + strerror(errno));
    if (child == 0) {
        setsid();  // no controlling terminal to fall back on
        const int nothing = open("/dev/null", O_RDONLY);
        // Opened without O_CREAT, so the file must already exist. Standard output then bypasses
        // the pipe, and result.standard_output stays empty.
        const int output = output_file.empty() ? output_pipe[1] : open(output_file.c_str(), O_WRONLY);
        if (nothing < 0 || output < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 || dup2(error_pipe[1], 2) < 0) {
            // _exit leaves without running the test process's exit handlers or flushing its copied
            // stdio buffers.
            _exit(127);
        }
        exec.run();
    }
    // While the parent held a write end, reading would never meet the end of the stream and the
    // loop would last until the timeout.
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
                // poll ignores a negative descriptor and sets its revents to 0, so a finished
                // stream drops out while the other goes on.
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
    // The program may close its streams and still run on; waitpid returns 0 for as long as it
    // does.
    while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && elapsed_since(start) < timeout) {
        std::this_thread::sleep_for(look_interval);
    }
    if (reaped == 0) {
        kill(child, SIGKILL);
        // Collects the killed child, so that no zombie is left behind.
        waitpid(child, &status, 0);
        return result;
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}
