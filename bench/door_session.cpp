// door_session [runs [hang-ups [program]]]: what one caller's session costs in the
// door edition, against the terminal edition on the same road in the same
// run. The road: the title, the menu, the distribution site's form typed
// (twelve fields), the menu again, and quit through the closing screen. The
// door runs on a socket by DOOR32.SYS, the caller a SyncTERM-like terminal
// (DOORWAY mode, NAWS 80 x 25) through the tests' board stand-in; the
// terminal edition in a pseudo-terminal of 80 x 25, read by libvterm.
// Figures: the bytes that reach the caller (telnet included) and the
// terminal; peak memory (VmHWM) and processor time at the menu after the
// form; then, over separate calls, the time from a hang-up (the line closed,
// or SIGHUP) mid-form to the door's end. And the door's screen bytes (the
// telnet commands taken out) against their erase-aware minimum
// (screen_minimum.h), read by libvterm as a CP437 terminal reads them, for
// a CTerm caller (ED, EL, ECH, REP) and for a plain ANSI-BBS one (ED, EL).
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/pc_codes/cp437_glyphs.h"
#include "screen_minimum.h"
#include "door_call.h"
#include "terminal_session.h"

namespace {
using namespace std::chrono_literals;

// The program run as the door and as the terminal edition.
std::string program_path = QUARN_APPGEN_PATH;

// Each field's keys as a CP437 terminal sends them (é is 0x82), Enter a CR.
const std::vector<std::string> cp437_fields = {"caf\x82 hut",
                                               "zed",
                                               "jos\x82 n\xA4"
                                               "ez",
                                               "springfield",
                                               "ca",
                                               "5551234567",
                                               "renegade",
                                               "2",
                                               "1.2 gb",
                                               "quarn",
                                               "",
                                               ""};
// The same typed on a UTF-8 terminal.
std::vector<std::string> utf8_from_cp437(const std::vector<std::string>& fields) {
    std::vector<std::string> converted;
    for (const std::string& field : fields) {
        std::string utf8;
        for (const char code : field) {
            const auto byte = static_cast<std::uint8_t>(code);
            if (byte < 0x80)
                utf8 += code;
            else
                utf8 += cp437_utf8(byte);
        }
        converted.push_back(utf8);
    }
    return converted;
}
const std::vector<std::string> utf8_fields = utf8_from_cp437(cp437_fields);

struct session_figures {
    double bytes = 0;
    double screen_bytes = 0;   // the door's data, telnet taken out
    double minimum_bytes = 0;  // their erase-aware minimum
    double memory_kib = 0;     // VmHWM at the menu after the form
    double cpu_ms = 0;         // to the menu after the form
};

// A field's letters go one at a time, 30 ms apart, as a caller types (and
// so that each letter's echo comes in a read of its own for the minimum);
// other keys at once.
template <typename session_type>
bool keys_then_wait(session_type& session, const std::string& keys, bool typed = false) {
    if constexpr (requires { session.send_slowly(keys, 30ms); }) {
        if (typed) {
            session.send_slowly(keys, 30ms);
        } else {
            session.send(keys);
        }
    } else {
        session.send(keys);
    }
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
        if (!keys_then_wait(session, field + "\r", true)) return false;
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
    options.launch.program = program_path;
    options.launch.environment = plain_environment(node.path());
    options.launch.working_directory = node.path();
    options.launch.app_dir = node.path() + "/applications";
    return options;
}

// What a CP437 terminal shows for the line's bytes, as UTF-8 for libvterm:
// control sequences as they are, every byte from 0x20 up its glyph.
std::string cp437_as_utf8(const std::string& bytes, bool& in_sequence) {
    std::string out;
    for (const char byte_char : bytes) {
        const auto byte = static_cast<std::uint8_t>(byte_char);
        if (in_sequence) {
            out += byte_char;
            if (byte >= 0x40 && byte != '[') in_sequence = false;
        } else if (byte == 0x1B) {
            out += byte_char;
            in_sequence = true;
        } else if (byte < 0x20) {
            out += byte_char;
        } else {
            out += cp437_utf8(byte);
        }
    }
    return out;
}

// The door's data read by read into libvterm: the bytes, and the sum of
// each read's erase-aware minimum.
void screen_minimum(const door_call& call, bool cterm, session_figures& figures) {
    const bench::line_costs costs{.one_byte_glyphs = true,
                                  .bold_bright = true,
                                  .column_moves = false,
                                  .erase_display = true,
                                  .erase_line = true,
                                  .erase_characters = cterm,
                                  .repeat = cterm};
    bench::emulator terminal(true);
    static bench::shown_screen before, after;
    terminal.snapshot(before);
    bool in_sequence = false;
    for (const std::string& read : call.data_reads()) {
        terminal.feed(cp437_as_utf8(read, in_sequence));
        terminal.snapshot(after);
        figures.screen_bytes += static_cast<double>(read.size());
        figures.minimum_bytes += static_cast<double>(bench::minimum_bytes(costs, before, after));
        before = after;
    }
}

bool door_road(session_figures& figures, bool cterm = true) {
    scratch_directory node;
    door_call_options options = door_options(node);
    if (!cterm) options.answers.device_attributes.clear();
    door_call call(options);
    if (!road(call, cterm ? std::string("\0\x48", 2) : std::string("\x1b[A"), cp437_fields, figures)) return false;
    figures.bytes = static_cast<double>(call.line_bytes().size());
    screen_minimum(call, cterm, figures);
    return call.exit_status() == 0;
}

bool terminal_road(session_figures& figures) {
    scratch_directory directory;
    session_options options;
    options.program = program_path;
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
    if (argc > 3) program_path = argv[3];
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
    std::vector<double> cterm_sent, cterm_minimum, cterm_ratio, plain_sent, plain_minimum, plain_ratio;
    for (int run = 0; run < runs; ++run) {
        session_figures cterm, plain;
        if (!door_road(cterm, true) || !door_road(plain, false)) {
            std::fprintf(stderr, "run %d did not finish its road\n", run + 1);
            return 1;
        }
        cterm_sent.push_back(cterm.screen_bytes);
        cterm_minimum.push_back(cterm.minimum_bytes);
        cterm_ratio.push_back(cterm.screen_bytes / cterm.minimum_bytes);
        plain_sent.push_back(plain.screen_bytes);
        plain_minimum.push_back(plain.minimum_bytes);
        plain_ratio.push_back(plain.screen_bytes / plain.minimum_bytes);
    }
    std::printf("| the door's session, screen bytes | sent | erase-aware minimum | ratio |\n");
    std::printf("| CTerm caller (ED, EL, ECH, REP) | %s | %s | %s |\n",
                bench::describe(bench::spread_of(cterm_sent), "%.0f").c_str(),
                bench::describe(bench::spread_of(cterm_minimum), "%.0f").c_str(),
                bench::describe(bench::spread_of(cterm_ratio), "%.3f").c_str());
    std::printf("| plain ANSI-BBS caller (ED, EL) | %s | %s | %s |\n",
                bench::describe(bench::spread_of(plain_sent), "%.0f").c_str(),
                bench::describe(bench::spread_of(plain_minimum), "%.0f").c_str(),
                bench::describe(bench::spread_of(plain_ratio), "%.3f").c_str());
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
