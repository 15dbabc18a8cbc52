// What the real program sends to its terminal, read in a pseudo-terminal
// and played into a terminal emulator (libvterm): the bytes of each screen
// from the program's own start, the bytes per key typed into a form, and the
// closing screen's wall time against its nominal pauses. The reference for
// the bytes, taken from the same output, is the changed cells' minimum:
// for each read of output, the cells whose glyph or shown colours changed,
// each costing its UTF-8 bytes, plus the shortest cursor moves between them
// (or redrawing a gap of up to 4 cells where that is shorter), the colour
// changes they need (ESC [ m around the colours' parameters: 5 bytes for
// one of the 16 colours, 8 for both, more for red, green and blue) and the
// move back to the cursor and any change of its visibility; and beside it
// the erase-aware minimum, which may also erase (ED, EL, ECH) and repeat a
// glyph (REP), as xterm-256color's terminal takes them (screen_minimum.h).
// Once with the 16 colours, once with truecolor.
//   screen_frames [runs [program]]
#include <cmath>
#include <vterm.h>

#include "bench_support.h"
#include "screen_minimum.h"

using namespace bench;

namespace {
constexpr double closing_nominal_s = 6.06;  // its 606 pauses of 10 ms
const std::string typed_word = "quarnartists";

// The terminal edition on xterm-256color: UTF-8, and ED, EL, ECH and REP.
constexpr line_costs erase_aware{};
// The same drawing changed cells only.
constexpr line_costs cells_only{
    .erase_display = false, .erase_line = false, .erase_characters = false, .repeat = false};

// Sent bytes against their minimum, over a stretch of output.
struct bytes_count {
    std::size_t sent = 0, minimum = 0, erase_minimum = 0, reads = 0;
    std::vector<double> read_sizes;
};

// Plays the reads from `first` on into the emulator, counting each.
bytes_count play(emulator& terminal, const program_in_pty& run, std::size_t first, std::size_t end) {
    bytes_count count;
    static shown_screen before, after;
    terminal.snapshot(before);
    for (std::size_t i = first; i < end; ++i) {
        const std::string& bytes = run.reads[i].bytes;
        terminal.feed(bytes);
        terminal.snapshot(after);
        count.sent += bytes.size();
        count.minimum += minimum_bytes(cells_only, before, after);
        count.erase_minimum += minimum_bytes(erase_aware, before, after);
        count.reads += 1;
        count.read_sizes.push_back(static_cast<double>(bytes.size()));
        before = after;
    }
    return count;
}

struct screens_run {
    bytes_count title, menu, form, key;
    std::vector<double> per_key, per_key_minimum;
};

// Start, title, menu, the ANSI artist's form, and a word typed into its
// first field one key at a time.
screens_run screens_and_keys(const std::string& program, const scratch_directory& directory,
                             const std::vector<std::string>& environment) {
    screens_run result;
    program_in_pty run({program}, directory.path(), terminal_environment(environment));
    emulator terminal;
    run.settle();
    result.title = play(terminal, run, 0, run.reads.size());
    std::size_t mark = run.reads.size();
    run.type(" ");
    run.settle();
    result.menu = play(terminal, run, mark, run.reads.size());
    mark = run.reads.size();
    run.type("\r");
    run.settle();
    result.form = play(terminal, run, mark, run.reads.size());
    for (char key : typed_word) {
        mark = run.reads.size();
        run.type(std::string(1, key));
        run.settle();
        const bytes_count one = play(terminal, run, mark, run.reads.size());
        result.per_key.push_back(static_cast<double>(one.sent));
        result.per_key_minimum.push_back(static_cast<double>(one.minimum));
        result.key.sent += one.sent;
        result.key.minimum += one.minimum;
        result.key.erase_minimum += one.erase_minimum;
        result.key.reads += one.reads;
    }
    run.end_with(SIGTERM);
    return result;
}

struct closing_run {
    bytes_count closing;
    double wall_s = 0;
    double processor_ms = 0;  // from the quit key to the end
};

closing_run closing_screen(const std::string& program, const scratch_directory& directory,
                           const std::vector<std::string>& environment) {
    closing_run result;
    program_in_pty run({program}, directory.path(), terminal_environment(environment));
    emulator terminal;
    run.settle();
    run.type(" ");
    run.settle();
    play(terminal, run, 0, run.reads.size());
    const std::size_t mark = run.reads.size();
    const double before_ns = cpu_ns(run.pid);
    const auto start = steady::now();
    run.type("q");
    run.wait_end(20000ms);
    result.wall_s = std::chrono::duration<double>(run.reads.back().time - start).count();
    result.processor_ms = run.reap() * 1e3 - before_ns / 1e6;
    result.closing = play(terminal, run, mark, run.reads.size());
    return result;
}

// The floor of the closing screen, run beside it: as many wake-ups as it
// pauses, 10 ms apart, each writing its bytes' share (floor.cpp).
double closing_floor_ms(const scratch_directory& directory, double bytes) {
    const long share = std::lround(bytes / (closing_nominal_s * 100));
    program_in_pty run({QUARN_FLOOR_PATH, "wakes", "606", "10", std::to_string(share)}, directory.path(),
                       terminal_environment());
    run.keep_reads = false;
    run.wait_end(20000ms);
    return run.reap() * 1e3;
}

std::string bytes_line(const char* what, const std::vector<double>& sent, const std::vector<double>& minimum) {
    std::vector<double> ratio;
    for (std::size_t i = 0; i < sent.size(); ++i) ratio.push_back(sent[i] / minimum[i]);
    return std::string(what) + ": " + describe(spread_of(sent), "%.0f") + " B, minimum " +
           describe(spread_of(minimum), "%.0f") + " B, ratio " + describe(spread_of(ratio), "%.3f");
}
// The figures of `count` runs in one colour set-up.
void measure(const char* colours, const std::vector<std::string>& environment, int count, const std::string& program,
             const scratch_directory& directory) {
    std::vector<double> title, title_min, menu, menu_min, form, form_min, keys, keys_min, key_mean, key_min_mean;
    std::vector<double> closing, closing_min, closing_reads, closing_wall, closing_ratio, step_median, closing_cpu;
    std::vector<double> closing_floor, closing_over_floor;
    std::vector<double> per_key_all, per_key_min_all;
    std::vector<double> title_erase, menu_erase, form_erase, closing_erase, keys_erase, whole, whole_erase;
    for (int i = 0; i < count; ++i) {
        const screens_run screens = screens_and_keys(program, directory, environment);
        title.push_back(static_cast<double>(screens.title.sent));
        title_min.push_back(static_cast<double>(screens.title.minimum));
        menu.push_back(static_cast<double>(screens.menu.sent));
        menu_min.push_back(static_cast<double>(screens.menu.minimum));
        form.push_back(static_cast<double>(screens.form.sent));
        form_min.push_back(static_cast<double>(screens.form.minimum));
        keys.push_back(static_cast<double>(screens.key.sent));
        keys_min.push_back(static_cast<double>(screens.key.minimum));
        key_mean.push_back(static_cast<double>(screens.key.sent) / static_cast<double>(typed_word.size()));
        key_min_mean.push_back(static_cast<double>(screens.key.minimum) / static_cast<double>(typed_word.size()));
        per_key_all.insert(per_key_all.end(), screens.per_key.begin(), screens.per_key.end());
        per_key_min_all.insert(per_key_min_all.end(), screens.per_key_minimum.begin(), screens.per_key_minimum.end());
        title_erase.push_back(static_cast<double>(screens.title.erase_minimum));
        menu_erase.push_back(static_cast<double>(screens.menu.erase_minimum));
        form_erase.push_back(static_cast<double>(screens.form.erase_minimum));
        keys_erase.push_back(static_cast<double>(screens.key.erase_minimum));

        const closing_run end = closing_screen(program, directory, environment);
        closing.push_back(static_cast<double>(end.closing.sent));
        closing_min.push_back(static_cast<double>(end.closing.minimum));
        closing_erase.push_back(static_cast<double>(end.closing.erase_minimum));
        whole.push_back(title.back() + menu.back() + form.back() + closing.back());
        whole_erase.push_back(title_erase.back() + menu_erase.back() + form_erase.back() + closing_erase.back());
        closing_reads.push_back(static_cast<double>(end.closing.reads));
        closing_wall.push_back(end.wall_s);
        closing_ratio.push_back(end.wall_s / closing_nominal_s);
        step_median.push_back(spread_of(end.closing.read_sizes).median);
        closing_cpu.push_back(end.processor_ms);
        closing_floor.push_back(closing_floor_ms(directory, static_cast<double>(end.closing.sent)));
        closing_over_floor.push_back(end.processor_ms / closing_floor.back());
    }
    std::printf("== %s, %d runs (min / median / max), %s\n", colours, count, machine_load().c_str());
    std::printf("%s\n", bytes_line("title screen, start to its key wait", title, title_min).c_str());
    std::printf("%s\n", bytes_line("menu, title key to its key wait", menu, menu_min).c_str());
    std::printf("%s\n", bytes_line("ANSI artist's form, Enter to its key wait", form, form_min).c_str());
    std::printf("%s\n", bytes_line("closing screen, q to the end", closing, closing_min).c_str());
    std::printf("against the erase-aware minimum (ED, EL, ECH, REP):\n");
    std::printf("%s\n", bytes_line("  title screen", title, title_erase).c_str());
    std::printf("%s\n", bytes_line("  menu", menu, menu_erase).c_str());
    std::printf("%s\n", bytes_line("  ANSI artist's form", form, form_erase).c_str());
    std::printf("%s\n", bytes_line("  closing screen", closing, closing_erase).c_str());
    std::printf("%s\n", bytes_line("  the four screens together", whole, whole_erase).c_str());
    std::printf("%s\n", bytes_line("  typing the word", keys, keys_erase).c_str());
    std::printf("closing screen: %s reads of output, median read %s B\n",
                describe(spread_of(closing_reads), "%.0f").c_str(), describe(spread_of(step_median), "%.0f").c_str());
    std::printf("closing screen wall time: %s s against %.2f s of pauses, ratio %s\n",
                describe(spread_of(closing_wall), "%.3f").c_str(), closing_nominal_s,
                describe(spread_of(closing_ratio), "%.4f").c_str());
    std::vector<double> closing_share;
    for (std::size_t i = 0; i < closing_cpu.size(); ++i)
        closing_share.push_back(closing_cpu[i] / (10 * closing_wall[i]));
    std::printf("closing screen processor time: %s ms, %s %% of a core over its wall time\n",
                describe(spread_of(closing_cpu)).c_str(), describe(spread_of(closing_share), "%.2f").c_str());
    std::printf(
        "closing screen processor time against its floor (606 wake-ups of 10 ms writing its bytes): %s ms, "
        "ratio %s\n",
        describe(spread_of(closing_floor)).c_str(), describe(spread_of(closing_over_floor), "%.2f").c_str());
    std::printf("%s\n", bytes_line(("typing \"" + typed_word + "\", all keys").c_str(), keys, keys_min).c_str());
    std::printf("typing: per key %s B, minimum %s B (each of %zu keys)\n",
                describe(spread_of(per_key_all), "%.0f").c_str(), describe(spread_of(per_key_min_all), "%.0f").c_str(),
                per_key_all.size());
    std::printf("typing: mean per key %s B, minimum %s B\n", describe(spread_of(key_mean), "%.1f").c_str(),
                describe(spread_of(key_min_mean), "%.1f").c_str());
}
}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string program = argc > 2 ? argv[2] : QUARN_APPGEN_PATH;
    const scratch_directory directory;
    std::printf("%s, before the runs\n", machine_load().c_str());
    measure("16 colours (TERM=xterm-256color)", {}, count, program, directory);
    measure("truecolor (COLORTERM=truecolor as well)", {"COLORTERM=truecolor"}, count, program, directory);
    return 0;
}
