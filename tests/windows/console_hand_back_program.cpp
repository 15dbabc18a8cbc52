// A test program for the Windows console's hand-back: it notes everything
// the program changes in the console (the modes, the cursor, the colours and
// their palette, the code pages, the window), lets a child take the console,
// draw a screen and end as the program does, and tells whether everything is
// as it was: "handed back" and status 0, or what differs and status 1. The
// child ends with status 5 when taking the console changed neither its
// input mode nor its cursor (then the hand-back would prove nothing).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/windows/windows_console.h"

namespace {
struct console_state {
    DWORD input_mode = 0, output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFOEX buffer{};
    UINT input_code_page = 0, output_code_page = 0;
};

console_state state_now() {
    console_state state;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &state.input_mode);
    GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &state.output_mode);
    GetConsoleCursorInfo(GetStdHandle(STD_OUTPUT_HANDLE), &state.cursor);
    state.buffer.cbSize = sizeof state.buffer;
    GetConsoleScreenBufferInfoEx(GetStdHandle(STD_OUTPUT_HANDLE), &state.buffer);
    state.input_code_page = GetConsoleCP();
    state.output_code_page = GetConsoleOutputCP();
    return state;
}

std::string differences(const console_state& before, const console_state& after) {
    std::string found;
    const auto differ = [&](bool same, const char* what) {
        if (!same) found += std::string(" ") + what;
    };
    differ(before.input_mode == after.input_mode, "input-mode");
    differ(before.output_mode == after.output_mode, "output-mode");
    differ(before.cursor.dwSize == after.cursor.dwSize && before.cursor.bVisible == after.cursor.bVisible, "cursor");
    differ(before.buffer.wAttributes == after.buffer.wAttributes, "colours");
    differ(std::memcmp(before.buffer.ColorTable, after.buffer.ColorTable, sizeof before.buffer.ColorTable) == 0,
           "palette");
    differ(before.buffer.srWindow.Left == after.buffer.srWindow.Left &&
               before.buffer.srWindow.Right == after.buffer.srWindow.Right &&
               before.buffer.srWindow.Bottom - before.buffer.srWindow.Top ==
                   after.buffer.srWindow.Bottom - after.buffer.srWindow.Top,
           "window");
    differ(before.buffer.dwSize.X == after.buffer.dwSize.X && before.buffer.dwSize.Y == after.buffer.dwSize.Y,
           "buffer-size");
    differ(before.input_code_page == after.input_code_page && before.output_code_page == after.output_code_page,
           "code-pages");
    return found;
}

// The child: takes the console, draws a screen in every colour with the
// cursor hidden, and ends.
int child() {
    const console_state before = state_now();
    std::string error;
    if (!windows_console_open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    screen_frame frame{};
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column)
            frame.cells[row][column] = {static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(column % 128)};
    frame.cursor_visible = false;
    frame.cursor_column = frame.cursor_row = 1;
    windows_console_display().present(frame);
    const std::string changed = differences(before, state_now());
    // wine's console keeps its palette whatever it is asked: there only the
    // modes and the cursor are seen to change, and so to come back.
    const bool changed_enough =
        changed.find("input-mode") != std::string::npos && changed.find("cursor") != std::string::npos;
    windows_console_close();
    if (!changed_enough) std::printf("taking the console changed only:%s\n", changed.c_str());
    return changed_enough ? 0 : 5;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "child") == 0) return child();
    const console_state before = state_now();
    char command[MAX_PATH + 32];
    std::snprintf(command, sizeof command, "\"%s\" child", argv[0]);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 2;
    WaitForSingleObject(process.hProcess, 20000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    const std::string found = differences(before, state_now());
    std::printf("child status %lu;%s\n", status, found.empty() ? " handed back" : found.c_str());
    return found.empty() && status == 0 ? 0 : 1;
}
