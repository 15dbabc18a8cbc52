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
// move back to the cursor and any change of its visibility. Once with the
// 16 colours, once with truecolor.
//   screen_frames [runs [program]]
#include <cmath>
#include <vterm.h>

#include "bench_support.h"

using namespace bench;

namespace {
constexpr int rows = 25;
constexpr int columns = 80;
constexpr double closing_nominal_s = 6.06;  // its 606 pauses of 10 ms
const std::string typed_word = "quarnartists";

struct shown_cell {
    char32_t glyph;
    int foreground;  // palette index; -1 the terminal's default
    int background;
};

struct shown_screen {
    shown_cell cells[rows][columns];
    int cursor_row, cursor_column;  // 0-based
    bool cursor_visible;
    int pen_foreground, pen_background;
};

int colour_index(const VTermColor& colour, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return 1000 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

bool blank(char32_t glyph) { return glyph == 0 || glyph == U' ' || glyph == U'\u00A0'; }
bool full_block(char32_t glyph) { return glyph == U'\u2588'; }

bool look_alike(const shown_cell& a, const shown_cell& b) {
    const char32_t glyph_a = a.glyph == 0 ? U' ' : a.glyph;
    const char32_t glyph_b = b.glyph == 0 ? U' ' : b.glyph;
    if (glyph_a != glyph_b) return false;
    return (blank(glyph_a) || a.foreground == b.foreground) && (full_block(glyph_a) || a.background == b.background);
}

int utf8_length(char32_t glyph) {
    if (glyph < 0x80) return 1;
    if (glyph < 0x800) return 2;
    if (glyph < 0x10000) return 3;
    return 4;
}

int digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

class emulator {
public:
    emulator() : terminal_(vterm_new(rows, columns)) {
        vterm_set_utf8(terminal_, 1);
        screen_ = vterm_obtain_screen(terminal_);
        callbacks_.settermprop = &emulator::set_property;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~emulator() { vterm_free(terminal_); }
    emulator(const emulator&) = delete;
    emulator& operator=(const emulator&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

    void snapshot(shown_screen& into) const {
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                into.cells[row][column] = {cell.chars[0], colour_index(cell.fg, false), colour_index(cell.bg, true)};
            }
        }
        VTermState* state = vterm_obtain_state(terminal_);
        VTermPos cursor{};
        vterm_state_get_cursorpos(state, &cursor);
        into.cursor_row = cursor.row;
        into.cursor_column = cursor.col;
        into.cursor_visible = cursor_visible_;
        VTermValue value{};
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
        into.pen_foreground = colour_index(value.color, false);
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
        into.pen_background = colour_index(value.color, true);
    }

private:
    static int set_property(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_CURSORVISIBLE) static_cast<emulator*>(user)->cursor_visible_ = value->boolean != 0;
        return 1;
    }

    VTerm* terminal_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
};

// The length of a colour's SGR parameter: "31", "97" or "44" for one of the
// 16 colours (and "39" or "49" for the terminal's own), "38;2;r;g;b" for
// one given as red, green and blue.
std::size_t colour_parameter_length(int colour) {
    if (colour < 1000) return 2;
    const int rgb = colour - 1000;
    return static_cast<std::size_t>(5 + digits(rgb >> 16 & 0xFF) + 1 + digits(rgb >> 8 & 0xFF) + 1 + digits(rgb & 0xFF));
}

// The cheapest way from one place to another on the screen (row -1: the
// terminal's cursor is not known).
int move_cost(const shown_screen& after, int from_row, int from_column, int row, int column) {
    if (from_row == row && from_column == column) return 0;
    int best = 3 + digits(row + 1) + (column > 0 ? 1 + digits(column + 1) : 0);  // ESC [ r ; c H
    if (from_row != row) return best;
    if (column == 0) best = std::min(best, 1);  // CR
    if (column > from_column) {
        const int distance = column - from_column;
        best = std::min(best, distance == 1 ? 3 : 3 + digits(distance));  // ESC [ n C
        if (distance <= 4) {
            int redraw = 0;
            for (int gap = from_column; gap < column; ++gap) redraw += utf8_length(after.cells[row][gap].glyph);
            best = std::min(best, redraw);
        }
    } else {
        best = std::min(best, 3 + digits(column + 1));  // ESC [ n G
    }
    return best;
}

std::size_t minimum_bytes(const shown_screen& before, const shown_screen& after) {
    std::size_t cost = 0;
    int row = before.cursor_row, column = before.cursor_column;
    int foreground = before.pen_foreground, background = before.pen_background;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const shown_cell& cell = after.cells[r][c];
            if (look_alike(before.cells[r][c], cell)) continue;
            cost += static_cast<std::size_t>(move_cost(after, row, column, r, c));
            const bool change_foreground = !blank(cell.glyph) && cell.foreground != foreground;
            const bool change_background = !full_block(cell.glyph) && cell.background != background;
            if (change_foreground || change_background) {
                cost += 3;  // ESC [ ... m
                if (change_foreground) cost += colour_parameter_length(cell.foreground);
                if (change_background) cost += colour_parameter_length(cell.background);
                if (change_foreground && change_background) cost += 1;  // ;
            }
            if (change_foreground) foreground = cell.foreground;
            if (change_background) background = cell.background;
            cost += static_cast<std::size_t>(utf8_length(cell.glyph));
            row = c + 1 < columns ? r : -1;
            column = c + 1;
        }
    }
    if (after.cursor_visible)
        cost += static_cast<std::size_t>(move_cost(after, row, column, after.cursor_row, after.cursor_column));
    if (after.cursor_visible != before.cursor_visible) cost += 6;
    return cost;
}

// Sent bytes against their minimum, over a stretch of output.
struct bytes_count {
    std::size_t sent = 0, minimum = 0, reads = 0;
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
        count.minimum += minimum_bytes(before, after);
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
void measure(const char* colours, const std::vector<std::string>& environment, int count,
             const std::string& program, const scratch_directory& directory) {
    std::vector<double> title, title_min, menu, menu_min, form, form_min, keys, keys_min, key_mean, key_min_mean;
    std::vector<double> closing, closing_min, closing_reads, closing_wall, closing_ratio, step_median, closing_cpu;
    std::vector<double> closing_floor, closing_over_floor;
    std::vector<double> per_key_all, per_key_min_all;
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

        const closing_run end = closing_screen(program, directory, environment);
        closing.push_back(static_cast<double>(end.closing.sent));
        closing_min.push_back(static_cast<double>(end.closing.minimum));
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
    std::printf("closing screen: %s reads of output, median read %s B\n", describe(spread_of(closing_reads), "%.0f").c_str(),
                describe(spread_of(step_median), "%.0f").c_str());
    std::printf("closing screen wall time: %s s against %.2f s of pauses, ratio %s\n",
                describe(spread_of(closing_wall), "%.3f").c_str(), closing_nominal_s,
                describe(spread_of(closing_ratio), "%.4f").c_str());
    std::vector<double> closing_share;
    for (std::size_t i = 0; i < closing_cpu.size(); ++i) closing_share.push_back(closing_cpu[i] / (10 * closing_wall[i]));
    std::printf("closing screen processor time: %s ms, %s %% of a core over its wall time\n",
                describe(spread_of(closing_cpu)).c_str(), describe(spread_of(closing_share), "%.2f").c_str());
    std::printf("closing screen processor time against its floor (606 wake-ups of 10 ms writing its bytes): %s ms, "
                "ratio %s\n",
                describe(spread_of(closing_floor)).c_str(), describe(spread_of(closing_over_floor), "%.2f").c_str());
    std::printf("%s\n", bytes_line(("typing \"" + typed_word + "\", all keys").c_str(), keys, keys_min).c_str());
    std::printf("typing: per key %s B, minimum %s B (each of %zu keys)\n", describe(spread_of(per_key_all), "%.0f").c_str(),
                describe(spread_of(per_key_min_all), "%.0f").c_str(), per_key_all.size());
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
