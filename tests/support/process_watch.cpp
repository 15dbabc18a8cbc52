#include "support/process_watch.h"

#include <sys/syscall.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
// The system calls a wait for a key or a pause blocks in. Their numbers
// differ between architectures, so they come from the system's own table;
// some calls exist only on some architectures (arm64 has no poll, 32-bit
// ones add a variant with 64-bit times).
enum class blocking_call { poll, ppoll, read };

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
    {SYS_read, blocking_call::read},  // read(fd, buffer, count)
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
    }
    return false;
}

bool in_pause(pid_t pid) {
    blocking_call call{};
    unsigned long long arguments[3];
    return blocked_call(pid, call, arguments) && call == blocking_call::ppoll && arguments[2] != 0;
}

char process_state(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return 0;
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}
