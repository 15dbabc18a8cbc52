#include "platform/audio/library_output.h"
#include "platform/audio/library_line.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/system/descriptor_write.h"

// Present only in a sanitizer build: where the sanitizers write their
// reports, which must not vanish into the pipe.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));  // NOLINT(bugprone-reserved-identifier)

namespace {
constexpr std::size_t kept_lines = 8;  // what is written out after a library's exit()
constexpr std::size_t read_size = 4096;

struct capture {
    std::mutex lock;
    bool running = false;
    int saved = -1;     // the real standard error; -1 when it was closed
    int read_end = -1;  // non-blocking: read only under the lock, by either thread
    int stop_pipe[2] = {-1, -1};
    bool forward = false;  // the real standard error is not our terminal
    bool broken = false;   // a write to it failed (its reader has gone): nothing more goes there
    std::thread reader;
    std::string partial;  // a line not ended yet
    std::deque<std::string> lines;
    std::string recent;  // the last whole line since forget_recent
    bool discarded = false;
    bool exit_hook = false;
};

// Never destroyed: a library may still log from its own thread while the
// process ends.
capture& state() {
    static capture* held = new capture;
    return *held;
}

void keep_line(capture& c, std::string_view text) {
    std::string line = library_line_cleaned(text);
    if (line.empty()) return;
    c.recent = line;
    c.lines.push_back(std::move(line));
    if (c.lines.size() > kept_lines) c.lines.pop_front();
}

void take_bytes(capture& c, const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\n') {
            keep_line(c, c.partial);
            c.partial.clear();
        } else if (bytes[i] != '\r' && c.partial.size() < library_line_limit) {
            c.partial += bytes[i];
        }
    }
}

// Passes bytes on to the real standard error when they go there. One that
// fails (a pipe whose reader has gone, a full disk) ends the forwarding:
// what the program shows matters more than where libraries talk.
void forward(capture& c, const char* bytes, std::size_t length) {
    if (!c.forward || c.broken) return;
    if (write_all(c.saved, bytes, length) != 0) c.broken = true;
}

// Reads what the pipe holds now; the caller holds the lock.
void read_pipe(capture& c) {
    char buffer[read_size];
    for (;;) {
        const ssize_t count = read(c.read_end, buffer, sizeof buffer);
        if (count > 0) {
            take_bytes(c, buffer, static_cast<std::size_t>(count));
            forward(c, buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // empty for now, or every writer has gone
        }
    }
}

void reader_loop(capture* c) {
    for (;;) {
        pollfd watched[2] = {{c->read_end, POLLIN, 0}, {c->stop_pipe[0], POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        {
            const std::lock_guard<std::mutex> held(c->lock);
            read_pipe(*c);
        }
        if (watched[1].revents != 0) return;
        if ((watched[0].revents & POLLIN) == 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
    }
}

// The device number of the terminal behind a character device: the real
// one also through /dev/tty or /dev/console, whose own number names no
// terminal in particular.
// ioctl's request is an unsigned long in glibc and an int in other C
// libraries (the page's), and TIOCGDEV an unsigned number in both.
template <typename request>
request ioctl_request_type(int (*)(int, request, ...));
using ioctl_request = decltype(ioctl_request_type(&ioctl));

dev_t terminal_device(int fd, const struct stat& status) {
    unsigned int real = 0;
    if (ioctl(fd, static_cast<ioctl_request>(TIOCGDEV), &real) == 0)
        return static_cast<dev_t>(makedev(real >> 20, real & 0xFFFFF));  // the kernel's own encoding
    return status.st_rdev;
}

// Whether `one` reaches what `other` reaches: the same file, or the same
// terminal by any of its names.
bool same_file(int one, int other) {
    struct stat a {};
    struct stat b {};
    if (fstat(one, &a) != 0 || fstat(other, &b) != 0) return false;
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return terminal_device(one, a) == terminal_device(other, b);
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void close_if_open(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void report_sanitizer_findings_to(int fd) {
    if (__sanitizer_set_report_fd != nullptr)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

// At exit, after the terminal has been handed back (registered before the
// terminal's own exit hook, so it runs after it): what libraries said last,
// unless the program ended in its own way or it went to standard error
// already.
void write_out_at_exit() {
    library_output_capture_stop();
    capture& c = state();
    const std::lock_guard<std::mutex> held(c.lock);
    if (c.discarded || c.forward || c.broken) return;
    for (const std::string& line : c.lines) {
        write_all(STDERR_FILENO, line.data(), line.size());
        write_all(STDERR_FILENO, "\n", 1);
    }
    c.lines.clear();
}

// The reader takes no signal: they stay with the main thread, as before.
std::thread start_reader(capture& c) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread reader;
    try {
        reader = std::thread(reader_loop, &c);
    } catch (const std::system_error&) {
        // No thread to be had: standard error stays as it was.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return reader;
}

// GLib's log interfaces, declared here as GLib declares them: the program
// does not build against GLib, which comes only with FluidSynth.
using glib_log_function = void (*)(const char* domain, int level, const char* message, void* data);
using glib_set_default_handler = glib_log_function (*)(glib_log_function handler, void* data);
struct glib_log_field {
    const char* key;
    const void* value;
    long length;  // -1: a zero-terminated text
};
using glib_writer_function = int (*)(int level, const glib_log_field* fields, std::size_t count, void* data);
using glib_set_writer = void (*)(glib_writer_function writer, void* data, void (*free_data)(void*));
constexpr int glib_quiet_levels = 1 << 6 | 1 << 7;  // G_LOG_LEVEL_INFO, G_LOG_LEVEL_DEBUG
constexpr int glib_writer_handled = 1;              // G_LOG_WRITER_HANDLED

void glib_message(const char* domain, int level, const char* message, void*) {
    if ((level & glib_quiet_levels) != 0 || message == nullptr) return;
    library_output_note(domain == nullptr ? std::string(message) : std::string(domain) + ": " + message);
}

int glib_structured_message(int level, const glib_log_field* fields, std::size_t count, void*) {
    const char* domain = nullptr;
    std::string message;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view key = fields[i].key;
        const auto* value = static_cast<const char*>(fields[i].value);
        if (value == nullptr) continue;
        if (key == "MESSAGE")
            message = fields[i].length < 0 ? std::string(value)
                                           : std::string(value, static_cast<std::size_t>(fields[i].length));
        else if (key == "GLIB_DOMAIN" && fields[i].length < 0)
            domain = value;
    }
    glib_message(domain, level, message.c_str(), nullptr);
    return glib_writer_handled;
}
}  // namespace

void library_output_capture_start() {
    capture& c = state();
    const std::lock_guard<std::mutex> held(c.lock);
    if (c.running) return;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return;
    if (pipe2(c.stop_pipe, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return;
    }
    std::fflush(stderr);
    c.saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    c.forward = c.saved >= 0 && !same_file(c.saved, STDOUT_FILENO);
    c.read_end = output[0];
    fcntl(c.read_end, F_SETFL, fcntl(c.read_end, F_GETFL) | O_NONBLOCK);
    c.reader = start_reader(c);
    if (!c.reader.joinable() || dup2(output[1], STDERR_FILENO) < 0) {
        if (c.reader.joinable()) {
            write_all(c.stop_pipe[1], "", 1);
            c.reader.join();
        }
        close(output[1]);
        close_if_open(c.read_end);
        close_if_open(c.stop_pipe[0]);
        close_if_open(c.stop_pipe[1]);
        close_if_open(c.saved);
        return;
    }
    close(output[1]);
    if (c.saved >= 0) report_sanitizer_findings_to(c.saved);
    c.running = true;
    c.discarded = false;
    c.broken = false;
    if (!c.exit_hook) c.exit_hook = std::atexit(write_out_at_exit) == 0;
}

void library_output_capture_stop() {
    capture& c = state();
    std::unique_lock<std::mutex> held(c.lock);
    if (!c.running) return;
    std::fflush(stderr);
    if (c.saved >= 0) {
        dup2(c.saved, STDERR_FILENO);
    } else {
        close(STDERR_FILENO);
    }
    report_sanitizer_findings_to(STDERR_FILENO);
    write_all(c.stop_pipe[1], "", 1);
    held.unlock();
    c.reader.join();
    held.lock();
    read_pipe(c);
    if (!c.partial.empty()) {
        keep_line(c, c.partial);
        c.partial.clear();
    }
    close_if_open(c.read_end);
    close_if_open(c.stop_pipe[0]);
    close_if_open(c.stop_pipe[1]);
    close_if_open(c.saved);
    c.running = false;
}

void library_output_note(std::string_view message) {
    capture& c = state();
    const std::lock_guard<std::mutex> held(c.lock);
    if (c.running) {
        forward(c, message.data(), message.size());
        forward(c, "\n", 1);
    }
    keep_line(c, message);
}

std::string library_output_recent() {
    capture& c = state();
    const std::lock_guard<std::mutex> held(c.lock);
    if (c.running) read_pipe(c);
    const std::string unfinished = library_line_cleaned(c.partial);
    return unfinished.empty() ? c.recent : unfinished;
}

void library_output_forget_recent() {
    capture& c = state();
    const std::lock_guard<std::mutex> held(c.lock);
    if (c.running) read_pipe(c);
    c.recent.clear();
    c.partial.clear();
}

void library_output_discard() {
    capture& c = state();
    const std::lock_guard<std::mutex> held(c.lock);
    c.discarded = true;
    c.lines.clear();
}

void library_output_take_glib_log(void* library_handle) {
    static bool taken = false;
    if (taken || library_handle == nullptr) return;
    const auto set_default =
        reinterpret_cast<glib_set_default_handler>(dlsym(library_handle, "g_log_set_default_handler"));
    const auto set_writer = reinterpret_cast<glib_set_writer>(dlsym(library_handle, "g_log_set_writer_func"));
    if (set_default == nullptr) return;  // a FluidSynth built without GLib
    taken = true;
    set_default(glib_message, nullptr);
    // Only one writer can ever be set in a process, and only the program sets it.
    if (set_writer != nullptr) set_writer(glib_structured_message, nullptr, nullptr);
}
