/*
 * Bytes passed to feed() go through a libvterm terminal, which keeps the cells and calls back into
 * this object while it parses. The damage callback turns changed cells into a history of row
 * texts, so text that has since been overwritten can still be found. Columns and rows count from 1
 * for callers and from 0 inside libvterm.
 */
#include "utf8_caller_screen.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "terminal_session.h"

utf8_caller_screen::utf8_caller_screen(int columns, int rows, std::function<void(std::string_view)> reply)
    : columns_(columns), rows_(rows), reply_(std::move(reply)) {
    terminal = vterm_new(rows_, columns_);
    vterm_set_utf8(terminal, 1);
    // Bold text in one of the eight dark colours takes the bright one, so bold with colour 4 reads
    // as 12.
    vterm_state_set_bold_highbright(vterm_obtain_state(terminal), 1);
    screen = vterm_obtain_screen(terminal);
    // libvterm keeps the pointer to this table, not a copy, so the table must outlive the
    // constructor.
    static const VTermScreenCallbacks callbacks = {
        .damage = &utf8_caller_screen::on_damage,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &utf8_caller_screen::on_settermprop,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    // Must come before the reset below, whose erase can already reach on_damage, which indexes
    // this vector.
    latest_row_texts.resize(static_cast<size_t>(rows_));
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // Damage is reported cell by cell, so writing "bo" records the row with "b" and then with
    // "bo".
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_CELL);
    vterm_screen_reset(screen, 1);
    vterm_output_set_callback(terminal, &utf8_caller_screen::on_reply, this);
}

utf8_caller_screen::~utf8_caller_screen() { vterm_free(terminal); }

void utf8_caller_screen::feed(std::string_view bytes) {
    vterm_input_write(terminal, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
}

int utf8_caller_screen::on_damage(VTermRect rectangle, void* user) {
    auto* self = static_cast<utf8_caller_screen*>(user);
    // end_row is exclusive.
    for (int row = rectangle.start_row; row < rectangle.end_row && row < self->rows_; ++row) {
        std::string text = self->row_text(row + 1);
        std::string& latest = self->latest_row_texts[static_cast<size_t>(row)];
        // A change of colour alone leaves the text equal and adds nothing to the history.
        if (text == latest) continue;
        latest = text;
        self->shown_row_texts.push_back(std::move(text));
    }
    return 1;
}

int utf8_caller_screen::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<utf8_caller_screen*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
}

void utf8_caller_screen::on_reply(const char* bytes, size_t length, void* user) {
    // Runs inside feed(), while libvterm is still parsing; the view is good only for this call.
    static_cast<utf8_caller_screen*>(user)->reply_(std::string_view(bytes, length));
}

VTermScreenCell utf8_caller_screen::cell(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) {
        throw std::out_of_range("no cell at column " + std::to_string(column) + ", row " + std::to_string(row));
    }
    VTermScreenCell result{};
    // VTermPos takes the row first: column 11, row 20 becomes {19, 10}.
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &result);
    return result;
}

char32_t utf8_caller_screen::glyph(int column, int row) const { return cell_glyph(cell(column, row)); }

int utf8_caller_screen::foreground(int column, int row) const { return cell_foreground(cell(column, row)); }

int utf8_caller_screen::background(int column, int row) const { return cell_background(cell(column, row)); }

VTermPos utf8_caller_screen::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    return position;
}

std::string utf8_caller_screen::describe_cell(int column, int row) const {
    char code[16];
    // Even a full 32-bit value needs only 11 bytes with its terminating NUL.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(glyph(column, row)));
    std::ostringstream description;
    description << "column " << column << ", row " << row << ": " << code << " fg " << foreground(column, row)
                << ", bg " << background(column, row);
    return description.str();
}

std::string utf8_caller_screen::screen_dump() const {
    std::ostringstream dump;
    for (int row = 1; row <= rows_; ++row) dump << (row < 10 ? " " : "") << row << "|" << row_text(row) << "|\n";
    dump << "cursor at column " << cursor_column() << ", row " << cursor_row()
         << (cursor_visible_ ? ", visible" : ", hidden") << "\n";
    return dump.str();
}

bool utf8_caller_screen::was_shown(std::string_view text) const {
    for (const std::string& row : shown_row_texts) {
        // Each row is searched alone, so text that wraps onto the next row is not found.
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}
