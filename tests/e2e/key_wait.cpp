#include "key_wait.h"

#include <poll.h>

#include <fstream>
#include <thread>

namespace {
using clock_type = std::chrono::steady_clock;

// How long the output must stay silent, with the program still blocked on
// its key wait, before the screen counts as complete. What the program wrote
// before it blocked is there for the poll below at once (a poll that finds a
// pseudo-terminal's master empty has the kernel finish handing over what is
// on its way first), so this only covers a write racing the look.
constexpr std::chrono::milliseconds quiet_period{2};
// Pause between two looks at what the program is doing.
constexpr std::chrono::milliseconds look_interval{1};
}  // namespace

long long voluntary_switches(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    }
    return -1;
}

void key_wait::note_stimulus(pid_t pid) {
    if (stimulus_pending) return;
    stimulus_pending = true;
    switches_before_stimulus = voluntary_switches(pid);
}

testing::AssertionResult key_wait::wait(const session_steps& session, std::chrono::milliseconds timeout) {
    const auto start = clock_type::now();
    for (;;) {
        session.read_available();
        if (session.reap()) {
            session.read_available();
            return testing::AssertionFailure()
                   << session.name << " ended instead of waiting for a key; " << session.state();
        }
        if (clock_type::now() - start > timeout) {
            return testing::AssertionFailure() << session.name << " did not wait for a key within " << timeout.count()
                                               << " ms; " << session.state();
        }
        const bool woken = !stimulus_pending || voluntary_switches(session.pid) > switches_before_stimulus;
        if (!woken || !session.blocked_for_a_key()) {
            std::this_thread::sleep_for(look_interval);
            continue;
        }
        const int output = session.output();
        pollfd watched{output, POLLIN, 0};
        const bool more = output >= 0 && poll(&watched, 1, static_cast<int>(quiet_period.count())) > 0;
        if (!more && session.blocked_for_a_key() && !session.read_available()) {
            stimulus_pending = false;
            return testing::AssertionSuccess();
        }
    }
}
