// A test program for the Windows console's keys: it shows, on the console's
// top row, how many key codes it has read and the last of them, so that a
// test can type keys into the console from outside and read back the PC's
// codes they gave. Two "Z" in a row end it.
#include <cstdio>
#include <deque>
#include <string>

#include "platform/windows/windows_console.h"

namespace {
constexpr std::size_t codes_shown = 12;

screen_frame frame_of(long count, const std::deque<int>& codes) {
    screen_frame frame{};
    for (auto& row : frame.cells)
        for (screen_cell& cell : row) cell = {' ', 0x07};
    std::string line = "count " + std::to_string(count) + " codes";
    for (int code : codes) line += " " + std::to_string(code);
    line += " end";
    for (std::size_t i = 0; i < line.size() && i < screen_columns; ++i)
        frame.cells[0][i] = {static_cast<std::uint8_t>(line[i]), 0x07};
    frame.cursor_visible = false;
    frame.cursor_column = 1;
    frame.cursor_row = 1;
    return frame;
}
}  // namespace

int main() {
    std::string error;
    if (!windows_console_open(error)) {
        std::fprintf(stderr, "key_codes_program: %s\n", error.c_str());
        return 1;
    }
    long count = 0;
    std::deque<int> codes;
    windows_console_display().present(frame_of(count, codes));
    int previous = -1;
    for (;;) {
        const int code = windows_console_keys().next_key_code();
        if (code == 'Z' && previous == 'Z') break;
        previous = code;
        ++count;
        codes.push_back(code);
        if (codes.size() > codes_shown) codes.pop_front();
        windows_console_display().present(frame_of(count, codes));
    }
    windows_console_close();
    return 0;
}
