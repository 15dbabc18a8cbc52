// The fewest bytes that bring a terminal's screen from one state to the
// next, both read from an independent terminal emulator (libvterm) fed what
// the program sent: the reference the byte benchmarks hold the renderer to.
//
// The minimum is a model, optimistic where it can be. Per row, the changed
// cells in reading order, each costing its glyph's bytes, with the shortest
// move to it (CUP, or along the row CUF, CR and CHA or CUB, or the gap's
// glyphs drawn again when that is shorter) and its colour changes (ESC [ m
// around the parameters); a run of like cells may instead cost the glyph
// and REP, a run of blanks ECH; the row may first be erased from any column
// by EL in any blank's background. The screen may first be erased by ED in
// one of the two most common blank backgrounds. Which of those erases count
// is the terminal's (`line_costs`). The cursor's return and any change of
// its visibility count; each row starts from where the last one ended.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int minimum_rows = 25;
constexpr int minimum_columns = 80;

struct shown_cell {
    char32_t glyph;
    int foreground;  // palette index (bold-for-bright: 0-15); -1 the terminal's default
    int background;
    bool operator==(const shown_cell&) const = default;
};

struct shown_screen {
    shown_cell cells[minimum_rows][minimum_columns];
    int cursor_row, cursor_column;  // 0-based
    bool cursor_visible;
    int pen_foreground, pen_background;
};

// What the terminal takes and what its bytes cost.
struct line_costs {
    bool one_byte_glyphs = false;  // code page 437; otherwise UTF-8
    bool bold_bright = false;      // ANSI-BBS colours: SGR 0, 1, 30-37, 40-47
    bool column_moves = true;      // CR and CHA; otherwise CUB
    bool erase_display = true;     // ED
    bool erase_line = true;        // EL
    bool erase_characters = true;  // ECH
    bool repeat = true;            // REP
};

inline bool blank(char32_t glyph) { return glyph == 0 || glyph == U' ' || glyph == U'\u00A0'; }
inline bool erasable(char32_t glyph) { return glyph == 0 || glyph == U' '; }
inline bool full_block(char32_t glyph) { return glyph == U'\u2588'; }

inline bool look_alike(const shown_cell& a, const shown_cell& b) {
    const char32_t glyph_a = a.glyph == 0 ? U' ' : a.glyph;
    const char32_t glyph_b = b.glyph == 0 ? U' ' : b.glyph;
    if (glyph_a != glyph_b) return false;
    return (blank(glyph_a) || a.foreground == b.foreground) && (full_block(glyph_a) || a.background == b.background);
}

inline int utf8_length(char32_t glyph) {
    if (glyph < 0x80) return 1;
    if (glyph < 0x800) return 2;
    if (glyph < 0x10000) return 3;
    return 4;
}

inline int digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

inline int colour_index(const VTermColor& colour, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return 1000 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

// An 80 x 25 libvterm screen.
class emulator {
public:
    // A bold-for-bright reading takes bold as the bright foreground and the
    // terminal's own colours as light grey on black, as ANSI-BBS terminals show them.
    explicit emulator(bool bold_bright = false)
        : bold_bright_(bold_bright), terminal_(vterm_new(minimum_rows, minimum_columns)) {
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
        for (int row = 0; row < minimum_rows; ++row) {
            for (int column = 0; column < minimum_columns; ++column) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                into.cells[row][column] = {cell.chars[0], foreground(cell.fg, cell.attrs.bold != 0),
                                           background(cell.bg)};
            }
        }
        VTermState* state = vterm_obtain_state(terminal_);
        VTermPos cursor{};
        vterm_state_get_cursorpos(state, &cursor);
        into.cursor_row = cursor.row;
        into.cursor_column = cursor.col;
        into.cursor_visible = cursor_visible_;
        VTermValue value{};
        VTermValue bold{};
        vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
        into.pen_foreground = foreground(value.color, bold.boolean != 0);
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
        into.pen_background = background(value.color);
    }

private:
    int foreground(const VTermColor& colour, bool bold) const {
        const int index = colour_index(colour, false);
        if (!bold_bright_) return index;
        return (index < 0 ? 7 : index & 7) + (bold ? 8 : 0);
    }
    int background(const VTermColor& colour) const {
        const int index = colour_index(colour, true);
        return bold_bright_ && index < 0 ? 0 : index;
    }
    static int set_property(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_CURSORVISIBLE) static_cast<emulator*>(user)->cursor_visible_ = value->boolean != 0;
        return 1;
    }

    bool bold_bright_;
    VTerm* terminal_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
};

// The length of a colour's SGR parameter: "31", "97" or "44" for one of the
// 16 colours (and "39" or "49" for the terminal's own), "38;2;r;g;b" for
// one given as red, green and blue.
inline std::size_t colour_parameter_length(int colour) {
    if (colour < 1000) return 2;
    const int rgb = colour - 1000;
    return static_cast<std::size_t>(5 + digits(rgb >> 16 & 0xFF) + 1 + digits(rgb >> 8 & 0xFF) + 1 +
                                    digits(rgb & 0xFF));
}

class minimum_finder {
public:
    minimum_finder(const line_costs& costs, const shown_screen& before, const shown_screen& after)
        : costs_(costs), before_(before), after_(after) {}

    std::size_t bytes() const {
        const pen start{before_.cursor_row, before_.cursor_column, before_.pen_foreground, before_.pen_background};
        pen end = start;
        std::size_t best = screen_cost(end, before_.cells);
        if (costs_.erase_display) {
            for (int background : common_backgrounds()) {
                if (background == -2) continue;
                pen erased = start;
                std::size_t cost = 4 + colour_change(erased, -1, background);  // ESC [ 2 J
                erased.row = -1;
                static shown_screen blank_screen;
                for (auto& row : blank_screen.cells) {
                    for (shown_cell& cell : row) cell = {U' ', erased.foreground, background};
                }
                cost += screen_cost(erased, blank_screen.cells);
                if (cost < best) {
                    best = cost;
                    end = erased;
                }
            }
        }
        return best + cursor_cost(end);
    }

private:
    struct pen {
        int row, column;  // row -1: not known
        int foreground, background;
    };

    std::size_t glyph_bytes(char32_t glyph) const {
        return costs_.one_byte_glyphs ? 1 : static_cast<std::size_t>(utf8_length(glyph == 0 ? U' ' : glyph));
    }

    // The SGR that sets what the cell needs (-1: any), and the pen after it.
    std::size_t colour_change(pen& at, int foreground, int background) const {
        const bool change_foreground = foreground >= 0 && foreground != at.foreground;
        const bool change_background = background >= 0 && background != at.background;
        if (!change_foreground && !change_background) return 0;
        std::size_t characters = 0;
        int parameters = 0;
        auto add = [&](std::size_t length) {
            characters += length;
            ++parameters;
        };
        if (costs_.bold_bright) {
            // Bold on is 1; bold off only by 0, which also sets light grey on black.
            if (change_foreground && (foreground >= 8) != (at.foreground >= 8)) {
                add(1);
                if (foreground < 8) {
                    at.foreground = 7;
                    at.background = 0;
                } else {
                    at.foreground = (at.foreground & 7) + 8;
                }
            }
            if (foreground >= 0 && (foreground & 7) != (at.foreground & 7)) add(2);
            if (foreground >= 0) at.foreground = foreground;
            if (background >= 0 && background != at.background) add(2);
            if (background >= 0) at.background = background;
        } else {
            if (change_foreground) add(colour_parameter_length(foreground));
            if (change_background) add(colour_parameter_length(background));
            if (change_foreground) at.foreground = foreground;
            if (change_background) at.background = background;
        }
        if (parameters == 0) return 0;
        return 3 + characters + static_cast<std::size_t>(parameters - 1);  // ESC [ ... m and the semicolons
    }

    std::size_t move_cost(const pen& from, const shown_cell* row_cells, int row, int column) const {
        if (from.row == row && from.column == column) return 0;
        std::size_t best = static_cast<std::size_t>(3 + digits(row + 1) + (column > 0 ? 1 + digits(column + 1) : 0));
        if (from.row != row) return best;
        if (column > from.column) {
            const int distance = column - from.column;
            best = std::min(best, static_cast<std::size_t>(distance == 1 ? 3 : 3 + digits(distance)));
            if (distance <= 4) {
                std::size_t redraw = 0;
                for (int gap = from.column; gap < column; ++gap) redraw += glyph_bytes(row_cells[gap].glyph);
                best = std::min(best, redraw);
            }
        } else if (costs_.column_moves) {
            best = std::min(best, column == 0 ? std::size_t{1} : static_cast<std::size_t>(3 + digits(column + 1)));
        } else {
            const int distance = from.column - column;
            best = std::min(best, static_cast<std::size_t>(distance == 1 ? 3 : 3 + digits(distance)));
        }
        return best;
    }

    // The cells of one row from `first` on that differ from `shown`.
    std::size_t row_cells_cost(pen& at, const shown_cell* shown, int row, int first) const {
        std::size_t cost = 0;
        const shown_cell* wanted = after_.cells[row];
        for (int column = first; column < minimum_columns; ++column) {
            if (look_alike(shown[column], wanted[column])) continue;
            const shown_cell& cell = wanted[column];
            // The run of like cells from here, to its last changed one, as
            // one glyph repeated or erased where that is cheaper than its
            // changed cells one by one.
            const std::size_t glyph = glyph_bytes(cell.glyph);
            int length = 1;
            std::size_t run = glyph;  // the run's changed cells one by one, and the steps over the others
            for (int next = column + 1, last = column; next < minimum_columns && look_alike(wanted[next], cell);
                 ++next) {
                if (look_alike(shown[next], wanted[next])) continue;
                const int gap = next - last - 1;
                if (gap > 0)
                    run += std::min(glyph * static_cast<std::size_t>(gap),
                                    static_cast<std::size_t>(gap == 1 ? 3 : 3 + digits(gap)));
                run += glyph;
                length = next - column + 1;
                last = next;
            }
            cost += move_cost(at, wanted, row, column);
            cost += colour_change(at, blank(cell.glyph) ? -1 : cell.foreground,
                                  full_block(cell.glyph) ? -1 : cell.background);
            int end = column + length;  // where the cursor is after the run
            bool as_one = false;
            if (length >= 2 && costs_.repeat) {
                const std::size_t repeat = glyph + 3 + (length > 2 ? static_cast<std::size_t>(digits(length - 1)) : 0);
                if (repeat < run) {
                    run = repeat;
                    as_one = true;
                }
            }
            if (length >= 2 && costs_.erase_characters && erasable(cell.glyph)) {
                const std::size_t erase = static_cast<std::size_t>(3 + digits(length));
                if (erase < run) {
                    run = erase;
                    end = column;
                    as_one = true;
                }
            }
            if (!as_one) {
                length = 1;
                run = glyph;
                end = column + 1;
            }
            cost += run;
            column += length - 1;
            at.row = end < minimum_columns ? row : -1;
            at.column = end;
        }
        return cost;
    }

    std::size_t row_cost(pen& at, const shown_cell* shown, int row) const {
        int first_change = -1;
        for (int column = 0; column < minimum_columns && first_change < 0; ++column) {
            if (!look_alike(shown[column], after_.cells[row][column])) first_change = column;
        }
        if (first_change < 0) return 0;
        pen plain_pen = at;
        std::size_t best = row_cells_cost(plain_pen, shown, row, 0);
        pen best_pen = plain_pen;
        if (costs_.erase_line) {
            for (int column = first_change; column < minimum_columns; ++column) {
                const shown_cell& cell = after_.cells[row][column];
                if (!erasable(cell.glyph)) continue;
                pen tried = at;
                std::size_t cost = row_cells_cost_until(tried, shown, row, column);
                cost += move_cost(tried, after_.cells[row], row, column);
                tried.row = row;
                tried.column = column;
                cost += colour_change(tried, -1, cell.background) + 3;  // ESC [ K
                shown_cell erased[minimum_columns];
                std::copy(shown, shown + minimum_columns, erased);
                for (int tail = column; tail < minimum_columns; ++tail)
                    erased[tail] = {U' ', tried.foreground, cell.background};
                if (cost >= best) continue;
                cost += row_cells_cost(tried, erased, row, column);
                if (cost < best) {
                    best = cost;
                    best_pen = tried;
                }
            }
        }
        at = best_pen;
        return best;
    }

    // The changed cells before `end` only.
    std::size_t row_cells_cost_until(pen& at, const shown_cell* shown, int row, int end) const {
        shown_cell limited[minimum_columns];
        std::copy(shown, shown + minimum_columns, limited);
        for (int column = end; column < minimum_columns; ++column) limited[column] = after_.cells[row][column];
        return row_cells_cost(at, limited, row, 0);
    }

    std::size_t screen_cost(pen& at, const shown_cell (&shown)[minimum_rows][minimum_columns]) const {
        std::size_t cost = 0;
        for (int row = 0; row < minimum_rows; ++row) cost += row_cost(at, shown[row], row);
        return cost;
    }

    std::size_t cursor_cost(pen from) const {
        std::size_t cost = 0;
        if (after_.cursor_visible) {
            cost += move_cost(from, after_.cells[after_.cursor_row], after_.cursor_row, after_.cursor_column);
        }
        if (after_.cursor_visible != before_.cursor_visible) cost += 6;
        return cost;
    }

    std::vector<int> common_backgrounds() const {
        std::vector<std::pair<int, int>> counts;  // count, background
        for (const auto& row : after_.cells) {
            for (const shown_cell& cell : row) {
                if (!erasable(cell.glyph)) continue;
                auto found = std::find_if(counts.begin(), counts.end(),
                                          [&](const auto& entry) { return entry.second == cell.background; });
                if (found == counts.end()) {
                    counts.push_back({1, cell.background});
                } else {
                    ++found->first;
                }
            }
        }
        std::sort(counts.rbegin(), counts.rend());
        std::vector<int> backgrounds;
        for (std::size_t index = 0; index < counts.size() && index < 2; ++index) {
            backgrounds.push_back(counts[index].second < 0 ? -2 : counts[index].second);
        }
        return backgrounds;
    }

    line_costs costs_;
    const shown_screen& before_;
    const shown_screen& after_;
};

inline std::size_t minimum_bytes(const line_costs& costs, const shown_screen& before, const shown_screen& after) {
    return minimum_finder(costs, before, after).bytes();
}

}  // namespace bench
