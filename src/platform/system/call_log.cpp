#include "platform/system/call_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t log_mode = 0640;

struct log_state {
    int descriptor = -1;
    long id = 0;
    // Shared with the processes forked after the log was opened (the call,
    // its notices), so that the failure is said once for all of them.
    volatile int* failure_said = nullptr;
    bool failure_said_here = false;
    char path[1024] = "";
};

log_state the_log;

// Appends `text` to `out` at `used`, within `room`.
void append(char* out, std::size_t room, std::size_t& used, const char* text, std::size_t length) {
    const std::size_t taken = length < room - used ? length : room - used;
    std::memcpy(out + used, text, taken);
    used += taken;
}

void append_number(char* out, std::size_t room, std::size_t& used, unsigned long number) {
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    char ordered[24];
    for (std::size_t at = 0; at < count; ++at) ordered[at] = digits[count - 1 - at];
    append(out, room, used, ordered, count);
}

// True from the second time on.
bool failure_already_said() {
    if (the_log.failure_said) {
        if (*the_log.failure_said != 0) return true;
        *the_log.failure_said = 1;
        return false;
    }
    if (the_log.failure_said_here) return true;
    the_log.failure_said_here = true;
    return false;
}

// Says once that the log failed; async-signal-safe.
void say_failure(int error) {
    if (failure_already_said()) return;
    char message[1400];
    std::size_t used = 0;
    const char* head = "quarn-appgen: cannot write the log ";
    append(message, sizeof message, used, head, std::strlen(head));
    append(message, sizeof message, used, the_log.path, std::strlen(the_log.path));
    append(message, sizeof message, used, ": ", 2);
    const char* reason = strerrordesc_np(error);
    if (reason) append(message, sizeof message, used, reason, std::strlen(reason));
    const char* tail = "; the calls go on without it\n";
    append(message, sizeof message, used, tail, std::strlen(tail));
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, used);
}

// The whole line in `out`; gives its length.
std::size_t format_line(std::time_t when, long id, const char* event, std::size_t length, char* out, std::size_t room) {
    char stamp[21];
    call_log_stamp(when, stamp);
    std::size_t used = 0;
    append(out, room, used, stamp, 20);
    const char* name = " quarn-appgen[";
    append(out, room, used, name, std::strlen(name));
    append_number(out, room, used, static_cast<unsigned long>(id));
    append(out, room, used, "]: ", 3);
    // The line feed always fits: the event is cut before it.
    append(out, room - 1, used, event, length);
    out[used++] = '\n';
    return used;
}

}  // namespace

void call_log_open(const char* path) {
    if (the_log.descriptor >= 0) close(the_log.descriptor);
    the_log.descriptor = -1;
    the_log.failure_said = nullptr;
    the_log.failure_said_here = false;
    std::strncpy(the_log.path, path, sizeof the_log.path - 1);
    the_log.id = static_cast<long>(getpid());
    void* shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) the_log.failure_said = static_cast<volatile int*>(shared);
    // O_NONBLOCK: a FIFO without a reader is refused instead of waited for,
    // and a full one loses a line instead of holding the call.
    the_log.descriptor = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, log_mode);
    if (the_log.descriptor < 0) say_failure(errno);
}

bool call_log_active() { return the_log.descriptor >= 0; }

int call_log_descriptor() { return the_log.descriptor; }

long call_log_id() { return the_log.id; }

void call_log_event_raw(const char* event, std::size_t length) {
    if (the_log.descriptor < 0) return;
    char line[call_log_line_limit];
    const std::size_t size = format_line(std::time(nullptr), the_log.id, event, length, line, sizeof line);
    // One write: appended whole, or the failure said. A short write (a full
    // disk) is a failure too; its rest is not sent apart, which could mix.
    ssize_t written;
    do {
        written = write(the_log.descriptor, line, size);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        say_failure(errno);
    } else if (static_cast<std::size_t>(written) != size) {
        say_failure(ENOSPC);
    }
}

void call_log_event(std::string_view event) { call_log_event_raw(event.data(), event.size()); }

std::string call_log_line(std::time_t when, long id, std::string_view event) {
    char line[call_log_line_limit];
    return std::string(line, format_line(when, id, event.data(), event.size(), line, sizeof line));
}
