#include "support/process_watch.h"

#include <sys/syscall.h>
#include <sys/types.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
// The system calls a wait for a key or a pause blocks in. Their numbers
// differ between architectures, so they come from the system's own table;
// some calls exist only on some architectures (arm64 has no poll, 32-bit
// ones add a variant with 64-bit times).
enum class blocking_call { poll, ppoll, read, write };

struct known_call {
    long number;
    blocking_call call;
};

constexpr known_call known_calls[] = {
#ifdef SYS_poll
    {SYS_poll, blocking_call::poll},  // poll(fds, nfds, timeout)
#endif
    {SYS_ppoll, blocking_call::ppoll},  // ppoll(fds, nfds, timeout pointer, mask)
#ifdef SYS_ppoll_time64
    {SYS_ppoll_time64, blocking_call::ppoll},  // the same, with a 64-bit time
#endif
    {SYS_read, blocking_call::read},    // read(fd, buffer, count)
    {SYS_write, blocking_call::write},  // write(fd, buffer, count)
};

// The call the process's main thread is blocked in, with its first three
// arguments; false while it runs or when there is no such process.
bool blocked_call(pid_t pid, blocking_call& call, unsigned long long (&arguments)[3]) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string texts[3];
    if (!(file >> number >> texts[0] >> texts[1] >> texts[2])) return false;  // "running", or gone
    for (int index = 0; index < 3; ++index) arguments[index] = std::strtoull(texts[index].c_str(), nullptr, 16);
    for (const known_call& known : known_calls) {
        if (known.number != number) continue;
        call = known.call;
        return true;
    }
    return false;
}
}  // namespace

bool waits_for_key(pid_t pid) {
    blocking_call call{};
    unsigned long long arguments[3];
    if (!blocked_call(pid, call, arguments)) return false;
    switch (call) {
    case blocking_call::poll:  // a negative timeout waits for ever
        return static_cast<std::int32_t>(arguments[2] & 0xFFFFFFFFu) < 0;
    case blocking_call::ppoll:  // no timeout pointer, no timeout
        return arguments[2] == 0;
    case blocking_call::read:  // a blocking read of standard input
        return arguments[0] == 0;
    case blocking_call::write:
        return false;
    }
    return false;
}

namespace {
// The call the main thread is blocked in with all six arguments; -1 while it
// runs or when there is no such process.
long blocked_call_number(pid_t pid, unsigned long long (&arguments)[6]) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(file >> number)) return -1;
    for (unsigned long long& argument : arguments) {
        std::string text;
        if (!(file >> text)) return -1;
        argument = std::strtoull(text.c_str(), nullptr, 16);
    }
    return number;
}

// The timeout a blocked ppoll() was given, read from the process's memory
// (allowed to its parent and to root); nothing if it cannot be read.
bool read_timeout_ms(pid_t pid, unsigned long long address, long long& milliseconds) {
    const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) return false;
    timespec timeout{};
    const bool read_whole =
        pread(memory, &timeout, sizeof timeout, static_cast<off_t>(address)) == static_cast<ssize_t>(sizeof timeout);
    close(memory);
    if (!read_whole) return false;
    milliseconds = static_cast<long long>(timeout.tv_sec) * 1000 + timeout.tv_nsec / 1000000;
    return true;
}
}  // namespace

bool waits_to_write(pid_t pid) {
    unsigned long long arguments[6];
    const long number = blocked_call_number(pid, arguments);
    if (number == SYS_write || number == SYS_sendto || number == SYS_sendmsg) return true;
#ifdef SYS_poll
    const bool polling = number == SYS_poll || number == SYS_ppoll;
#else
    const bool polling = number == SYS_ppoll;
#endif
    if (!polling || arguments[1] == 0 || arguments[1] > 64) return false;
    const int memory = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) return false;
    pollfd watched[64];
    const auto size = static_cast<std::size_t>(arguments[1]) * sizeof(pollfd);
    const bool read_whole =
        pread(memory, watched, size, static_cast<off_t>(arguments[0])) == static_cast<ssize_t>(size);
    close(memory);
    if (!read_whole) return false;
    for (std::size_t index = 0; index < arguments[1]; ++index) {
        if (watched[index].fd >= 0 && (watched[index].events & POLLOUT) != 0) return true;
    }
    return false;
}

bool waits_for_input(pid_t pid, long shortest_wait_ms) {
    unsigned long long arguments[6];
    const long number = blocked_call_number(pid, arguments);
    if (number < 0) return false;
    const auto long_enough = [shortest_wait_ms](long long milliseconds) {
        return milliseconds < 0 || milliseconds >= shortest_wait_ms;
    };
    if (number == SYS_read) return true;
#ifdef SYS_poll
    if (number == SYS_poll) return long_enough(static_cast<std::int32_t>(arguments[2] & 0xFFFFFFFFu));
#endif
#ifdef SYS_epoll_wait
    if (number == SYS_epoll_wait) return long_enough(static_cast<std::int32_t>(arguments[3] & 0xFFFFFFFFu));
#endif
    if (number == SYS_epoll_pwait) return long_enough(static_cast<std::int32_t>(arguments[3] & 0xFFFFFFFFu));
    if (number == SYS_ppoll) {
        if (arguments[2] == 0) return true;
        long long milliseconds = 0;
        return read_timeout_ms(pid, arguments[2], milliseconds) && long_enough(milliseconds);
    }
    return false;
}

bool in_pause(pid_t pid) {
    blocking_call call{};
    unsigned long long arguments[3];
    return blocked_call(pid, call, arguments) && call == blocking_call::ppoll && arguments[2] != 0;
}

bool blocked_in_write(pid_t pid, int fd, unsigned long long& count) {
    blocking_call call{};
    unsigned long long arguments[3];
    if (!blocked_call(pid, call, arguments) || call != blocking_call::write ||
        arguments[0] != static_cast<unsigned long long>(fd))
        return false;
    count = arguments[2];
    return true;
}

char process_state(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return 0;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}
