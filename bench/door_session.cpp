// door_session [runs [hang-ups]]: what one caller's session costs in the
// door edition, against the terminal edition on the same road in the same
// run. The road: the title, the menu, the distribution site's form typed
// (twelve fields), the menu again, and quit through the closing screen. The
// door runs on a socket by DOOR32.SYS, the caller a SyncTERM-like terminal
// (DOORWAY mode, NAWS 80 x 25) through the tests' board stand-in; the
// terminal edition in a pseudo-terminal of 80 x 25, read by libvterm.
// Figures: the bytes that reach the caller (telnet included) and the
// terminal; peak memory (VmHWM) and processor time at the menu after the
// form; then, over separate calls, the time from a hang-up (the line closed,
// or SIGHUP) mid-form to the door's end.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door_call.h"
#include "terminal_session.h"

namespace {
using namespace std::chrono_literals;

// Each field's keys as a CP437 terminal sends them (é is 0x82), Enter a CR.
const std::vector<std::string> cp437_fields = {
    "caf\x82 hut", "zed", "jos\x82 n\xA4" "ez", "springfield", "ca", "5551234567", "renegade", "2", "1.2 gb",
    "quarn", "", ""};
// The same typed on a UTF-8 terminal.
const std::vector<std::string> utf8_fields = {
    "caf\xC3\xA9 hut", "zed", "jos\xC3\xA9 n\xC3\xB1" "ez", "springfield", "ca", "5551234567", "renegade", "2",
    "1.2 gb", "quarn", "", ""};

struct session_figures {
    double bytes = 0;
    double memory_kib = 0;  // VmHWM at the menu after the form
    double cpu_ms = 0;      // to the menu after the form
};

template <typename session_type>
bool keys_then_wait(session_type& session, const std::string& keys) {
    session.send(keys);
    const testing::AssertionResult waited = session.wait_for_input_wait(60s);
    if (!waited) std::fprintf(stderr, "%s\n", waited.message());
    return static_cast<bool>(waited);
}

// The door keeps its closing screen up until the caller's next key.
bool leave_closing_screen(door_call& call) {
    if (!keys_then_wait(call, "q")) return false;
    call.send(" ");
    return true;
}

bool leave_closing_screen(terminal_session& session) {
    session.send("q");
    return true;
}

template <typename session_type>
bool road(session_type& session, const std::string& up, const std::vector<std::string>& fields,
          session_figures& figures) {
    if (!session.wait_for_input_wait(60s)) return false;
    for (const std::string& keys : {std::string("A"), up, std::string("\r")}) {
        if (!keys_then_wait(session, keys)) return false;
    }
    for (const std::string& field : fields) {
        if (!keys_then_wait(session, field + "\r")) return false;
    }
    figures.memory_kib = static_cast<double>(bench::status_field(session.pid(), "VmHWM"));
    figures.cpu_ms = bench::cpu_ns(session.pid()) / 1e6;
    return leave_closing_screen(session) && static_cast<bool>(session.wait_for_exit(60s));
}

std::map<std::string, std::string> plain_environment(const std::string& home) {
    return {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}, {"HOME", home}};
}

door_call_options door_options(const scratch_directory& node) {
    door_call_options options;
    options.launch.program = QUARN_APPGEN_PATH;
    options.launch.environment = plain_environment(node.path());
    options.launch.working_directory = node.path();
    options.launch.app_dir = node.path() + "/applications";
    return options;
}

bool door_road(session_figures& figures) {
    scratch_directory node;
    door_call call(door_options(node));
    if (!road(call, std::string("\0\x48", 2), cp437_fields, figures)) return false;
    figures.bytes = static_cast<double>(call.line_bytes().size());
    return call.exit_status() == 0;
}

bool terminal_road(session_figures& figures) {
    scratch_directory directory;
    session_options options;
    options.program = QUARN_APPGEN_PATH;
    options.environment = plain_environment(directory.path());
    options.working_directory = directory.path();
    terminal_session session(options);
    if (!road(session, "\x1b[A", utf8_fields, figures)) return false;
    figures.bytes = static_cast<double>(session.transcript().size());
    return session.exit_status() == 0;
}

// Milliseconds from the hang-up to the door's end, or a negative number.
double hang_up_ms(bool by_signal) {
    scratch_directory node;
    door_call call(door_options(node));
    if (!call.wait_for_input_wait(60s)) return -1;
    for (const std::string& keys : {std::string("A"), std::string("\r"), std::string("ab")}) {
        if (!keys_then_wait(call, keys)) return -1;
    }
    if (by_signal) {
        call.signal(SIGHUP);
    } else {
        call.hang_up();
    }
    if (!call.wait_for_exit(10s) || !call.end_after_hang_up()) return -1;
    return static_cast<double>(call.end_after_hang_up()->count()) / 1000.0;
}

void print_row(const char* what, const std::vector<double>& door, const std::vector<double>& terminal,
               const char* format) {
    std::vector<double> ratios;
    for (std::size_t index = 0; index < door.size() && index < terminal.size(); ++index) {
        ratios.push_back(door[index] / terminal[index]);
    }
    std::printf("| %s | %s | %s | %s |\n", what, bench::describe(bench::spread_of(door), format).c_str(),
                bench::describe(bench::spread_of(terminal), format).c_str(),
                bench::describe(bench::spread_of(ratios), "%.3f").c_str());
}
}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const int hang_ups = argc > 2 ? std::atoi(argv[2]) : 20;
    std::printf("%s\n", bench::machine_load().c_str());
    std::vector<double> door_bytes, terminal_bytes, door_memory, terminal_memory, door_cpu, terminal_cpu;
    for (int run = 0; run < runs; ++run) {
        session_figures door, terminal;
        if (!door_road(door) || !terminal_road(terminal)) {
            std::fprintf(stderr, "run %d did not finish its road\n", run + 1);
            return 1;
        }
        door_bytes.push_back(door.bytes);
        terminal_bytes.push_back(terminal.bytes);
        door_memory.push_back(door.memory_kib);
        terminal_memory.push_back(terminal.memory_kib);
        door_cpu.push_back(door.cpu_ms);
        terminal_cpu.push_back(terminal.cpu_ms);
    }
    std::vector<double> closed, hung_up;
    for (int call = 0; call < hang_ups; ++call) {
        const double by_line = hang_up_ms(false);
        const double by_signal = hang_up_ms(true);
        if (by_line < 0 || by_signal < 0) {
            std::fprintf(stderr, "hang-up %d: the door did not end\n", call + 1);
            return 1;
        }
        closed.push_back(by_line);
        hung_up.push_back(by_signal);
    }
    std::printf("%d runs of the road, %d hang-ups of each kind\n\n", runs, hang_ups);
    std::printf("| what | door | terminal edition | ratio |\n|---|---|---|---|\n");
    print_row("bytes of the session", door_bytes, terminal_bytes, "%.0f");
    print_row("peak memory (VmHWM, KiB) at the menu after the form", door_memory, terminal_memory, "%.0f");
    print_row("processor time (ms) to the menu after the form", door_cpu, terminal_cpu, "%.1f");
    std::printf("\n| hang-up mid-form | to the door's end (ms) |\n|---|---|\n");
    std::printf("| the line closed | %s |\n", bench::describe(bench::spread_of(closed), "%.2f").c_str());
    std::printf("| SIGHUP | %s |\n", bench::describe(bench::spread_of(hung_up), "%.2f").c_str());
    std::printf("%s\n", bench::machine_load().c_str());
    return 0;
}
