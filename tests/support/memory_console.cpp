/*
 * Stands in for the screen, keyboard and clock so that tests run without waiting and can look at
 * each step. The constructor attaches all three to the console; from then on presented frames,
 * queued key codes and pauses pass through here. Helpers read a frame by 1-based positions.
 */
#include "support/memory_console.h"

#include "screen/text_console.h"

void memory_display::present(const screen_frame& frame) {
    latest = frame;
    ++presents;
    if (keep == history::kept) frames.push_back(frame);
}

std::uint8_t scripted_keys::next_key_code() {
    // An empty queue throws instead of waiting, so a test that reads too far ends.
    if (pending.empty()) throw keys_exhausted{};
    ++reads;
    const std::uint8_t code = pending.front();
    // Taken off before the callback runs, so on_read sees only the codes still to come.
    pending.pop_front();
    if (on_read) on_read(code);
    return code;
}

void scripted_keys::add(const std::string& codes) {
    for (char c : codes) pending.push_back(static_cast<std::uint8_t>(c));
}

void scripted_keys::add_extended(std::uint8_t scan_code) {
    // An extended key takes two reads: 0, then the scan code.
    pending.push_back(0);
    pending.push_back(scan_code);
}

void virtual_clock::pause(std::chrono::milliseconds duration) {
    paused += duration;
    if (keep == history::kept) pauses.push_back({duration, display.shown()});
}

memory_console::memory_console(history frames, history pauses) : display(frames), clock(display, pauses) { attach(); }

void memory_console::attach() { console_attach(display, keys, clock); }

screen_frame blank_frame(std::uint8_t attribute) {
    screen_frame frame{};
    for (auto& row : frame.cells) {
        for (screen_cell& cell : row) cell = {0x20, attribute};
    }
    frame.cursor_column = 1;
    frame.cursor_row = 1;
    frame.cursor_visible = false;
    return frame;
}

std::string row_text(const screen_frame& frame, int row, int column, int length) {
    std::string text;
    // Stops at the last screen column, so the text may be shorter than length.
    for (int c = column; c < column + length && c <= screen_columns; ++c)
        text.push_back(static_cast<char>(frame.cells[row - 1][c - 1].code));
    return text;
}

std::uint8_t attribute_at(const screen_frame& frame, int column, int row) {
    return frame.cells[row - 1][column - 1].attribute;
}

int foreground_at(const screen_frame& frame, int column, int row) { return attribute_at(frame, column, row) & 0x0F; }

std::uint8_t code_at(const screen_frame& frame, int column, int row) { return frame.cells[row - 1][column - 1].code; }
