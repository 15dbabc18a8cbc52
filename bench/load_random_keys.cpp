// 100,000 random keys through the real program in a pseudo-terminal, with
// its memory watched. The keys are typed into the forms, where the program
// takes them back to back: printable characters, code-page-437 and other
// UTF-8 characters, Backspace, control codes, cursor and function keys with
// and without modifiers, Alt with letters, mouse reports. Each field gets a
// random run of them and then Enter; each completed form's file must be
// there, and the menu picks a random role for the next form. At the end the
// peak memory (VmHWM) must be within 10 % of its value after the first
// thousand keys, and the program must quit through its closing screen.
//
//   load_random_keys [keys [runs [first seed [program]]]]
// Each run takes the next seed.
#include <sys/stat.h>

#include <random>

#include "bench_support.h"

using namespace bench;

namespace {
constexpr int fields_of_role[7] = {0, 21, 20, 21, 22, 22, 12};
const char* const file_of_role[7] = {nullptr,        "QUARNANS.APP", "QUARNVGA.APP", "QUARNCOD.APP",
                                     "QUARNCUR.APP", "QUARNMUS.APP", "QUARNDIS.APP"};

// Keys that terminals send as sequences, each taken whole.
// clang-format off
const std::string_view sequences[] = {
    "\x1b[A",    "\x1b[B",    "\x1b[C",    "\x1b[D",     "\x1b[H",     "\x1b[F",    "\x1bOH",    "\x1bOF",
    "\x1b[1~",   "\x1b[2~",   "\x1b[3~",   "\x1b[4~",    "\x1b[5~",    "\x1b[6~",   "\x1bOP",    "\x1bOQ",
    "\x1bOR",    "\x1bOS",    "\x1b[15~",  "\x1b[17~",   "\x1b[18~",   "\x1b[19~",  "\x1b[20~",  "\x1b[21~",
    "\x1b[23~",  "\x1b[24~",  "\x1b[1;5A", "\x1b[1;2B",  "\x1b[1;3C",  "\x1b[5;5~", "\x1b[15;2~", "\x1b[Z",
    "\x1b[[A",   "\x1b[11^",  "\x1b[2$",   "\x1b[1;8P",  "\x1bO5P",    "\x1b" "m",   "\x1b" "x",   "\x1b" "1",
};
// clang-format on
// Characters typed as UTF-8: some in code page 437, some not.
const std::string_view characters[] = {"\xC3\xA4",     "\xC3\xB6",     "\xC3\xBC",        "\xC3\xA9",
                                       "\xC3\xB1",     "\xE2\x96\x91", "\xE2\x96\x92",    "\xE2\x96\x93",
                                       "\xE2\x96\x88", "\xE2\x82\xAC", "\xE2\x86\x92",    "\xE2\x98\xBA",
                                       "\xC2\xA3",     "\xCE\xB1",     "\xF0\x9F\x98\x80"};

// One random key, never Enter, line feed or a lone Escape: those steer the
// program and are sent on purpose.
std::string random_key(std::mt19937& random) {
    const int kind = static_cast<int>(random() % 100);
    if (kind < 70) return std::string(1, static_cast<char>(0x20 + random() % 95));
    if (kind < 78) return std::string(characters[random() % std::size(characters)]);
    if (kind < 84) return random() % 2 ? "\x7f" : "\x08";
    if (kind < 94) return std::string(sequences[random() % std::size(sequences)]);
    if (kind < 97) {
        char code = 0;
        do code = static_cast<char>(random() % 32);
        while (code == '\r' || code == '\n' || code == '\x1b');
        return std::string(1, code);
    }
    std::string mouse = "\x1b[M";
    for (int i = 0; i < 3; ++i) mouse.push_back(static_cast<char>(0x20 + random() % 0x5F));
    return mouse;
}

struct memory {
    long rss_kib;
    long peak_kib;
};

memory memory_of(pid_t pid) { return {status_field(pid, "VmRSS"), status_field(pid, "VmHWM")}; }

long file_size(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

program_in_pty* running = nullptr;

// One run's figures; `failure` says what went wrong, empty when nothing did.
struct run_figures {
    std::string failure;
    long keys = 0;
    int forms = 0;
    double seconds = 0;
    memory after_first_thousand{}, at_end{};
};

run_figures fail(run_figures figures, const char* what) {
    figures.failure = what;
    std::printf("FAILED after %ld keys: %s; the program is %s\n", figures.keys, what,
                running->describe_state().c_str());
    std::ofstream("/tmp/quarn-load-failure.out", std::ios::binary) << running->output;
    std::printf("the end of its output is in /tmp/quarn-load-failure.out\n");
    return figures;
}

run_figures one_run(const std::string& program, long key_budget, unsigned seed) {
    const scratch_directory directory;
    std::mt19937 random(seed);
    const auto start = steady::now();
    program_in_pty run({program}, directory.path(), terminal_environment());
    run.keep_reads = false;
    run.output_limit = 262144;
    running = &run;
    run_figures figures;
    auto send = [&](std::string_view key) {
        ++figures.keys;
        return run.type(key);
    };
    if (!run.settle(60000ms) || !send("A") || !run.settle(60000ms)) return fail(figures, "no menu after the title");

    bool thousand_seen = false;
    while (figures.keys < key_budget) {
        const int role = 1 + static_cast<int>(random() % 6);
        for (int move = 1; move < role; ++move)
            if (!send("\x1b[B") || !run.settle(60000ms)) return fail(figures, "the menu stopped answering");
        if (!send("\r")) return fail(figures, "the program ended in the menu");
        for (int field = 0; field < fields_of_role[role]; ++field) {
            const long run_length = static_cast<long>(random() % 1001);
            for (long i = 0; i < run_length; ++i)
                if (!send(random_key(random))) return fail(figures, "the program ended in a form");
            if (!send("\r")) return fail(figures, "the program ended in a form");
            if (!thousand_seen && figures.keys >= 1000) {
                if (!run.settle(60000ms)) return fail(figures, "the program did not settle");
                figures.after_first_thousand = memory_of(run.pid);
                thousand_seen = true;
            }
        }
        if (!run.settle(60000ms)) return fail(figures, "no menu after a form");
        const std::string file = directory.file_path(file_of_role[role]);
        if (file_size(file) <= 0) return fail(figures, "a completed form left no application file");
        ++figures.forms;
    }
    figures.at_end = memory_of(run.pid);
    figures.seconds = std::chrono::duration<double>(steady::now() - start).count();
    if (!send("q")) return fail(figures, "the program ended before the quit key");
    if (!run.wait_end(30000ms) || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        return fail(figures, "the program did not end with status 0 after the quit key");
    return figures;
}
}  // namespace

int main(int argc, char** argv) {
    const long key_budget = argc > 1 ? std::atol(argv[1]) : 100000;
    const int count = argc > 2 ? std::atoi(argv[2]) : 3;
    const unsigned first_seed = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 20240611u;
    const std::string program = argc > 4 ? argv[4] : QUARN_APPGEN_PATH;
    std::printf("%s, before the runs\n", machine_load().c_str());
    std::vector<double> keys, forms, seconds, first_peak, end_peak, end_rss, growth;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = first_seed + static_cast<unsigned>(i);
        const run_figures run = one_run(program, key_budget, seed);
        if (!run.failure.empty()) return 1;
        std::printf("seed %u: %ld keys, %d forms, %.1f s, VmHWM %ld KiB after 1000 keys, %ld KiB at the end\n", seed,
                    run.keys, run.forms, run.seconds, run.after_first_thousand.peak_kib, run.at_end.peak_kib);
        keys.push_back(static_cast<double>(run.keys));
        forms.push_back(run.forms);
        seconds.push_back(run.seconds);
        first_peak.push_back(static_cast<double>(run.after_first_thousand.peak_kib));
        end_peak.push_back(static_cast<double>(run.at_end.peak_kib));
        end_rss.push_back(static_cast<double>(run.at_end.rss_kib));
        growth.push_back(static_cast<double>(run.at_end.peak_kib) /
                         static_cast<double>(run.after_first_thousand.peak_kib));
    }
    std::printf("%s, after %d runs (min / median / max)\n", machine_load().c_str(), count);
    std::printf("keys typed %s, forms completed %s, time %s s\n", describe(spread_of(keys), "%.0f").c_str(),
                describe(spread_of(forms), "%.0f").c_str(), describe(spread_of(seconds)).c_str());
    std::printf("peak memory (VmHWM) after the first 1000 keys %s KiB, at the end %s KiB (VmRSS %s KiB)\n",
                describe(spread_of(first_peak), "%.0f").c_str(), describe(spread_of(end_peak), "%.0f").c_str(),
                describe(spread_of(end_rss), "%.0f").c_str());
    const spread ratio = spread_of(growth);
    std::printf("peak memory at the end / after 1000 keys %s (limit 1.10)\n", describe(ratio, "%.3f").c_str());
    return ratio.max <= 1.10 ? 0 : 1;
}
