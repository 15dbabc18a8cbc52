#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/system/monotonic_clock.h"
#include "platform/system/word_wrap.h"
#include "platform/line/line_render.h"
#include "platform/line/line_view.h"
#include "platform/windows/console_cells.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/windows_text.h"

namespace {
constexpr std::uint8_t ctrl_c = 0x03;
constexpr int status_after_ctrl_c = 130;  // as the terminal edition ends
// What a process ended by Ctrl+C or Ctrl+Break reports on Windows.
constexpr UINT status_after_console_ending = 0xC000013A;
// The PC's underline cursor: the lowest two of a cell's 16 lines.
constexpr DWORD underline_cursor_size = 13;
// How long an ending waits for a frame being written to be done.
constexpr DWORD ending_wait_ms = 2000;

// What the console was before the program took it.
struct console_original {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFOEX buffer{};
    bool buffer_known = false;
    UINT input_code_page = 0;
    UINT output_code_page = 0;
};

struct console_state {
    bool open = false;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    console_original original;
    bool palette_set = false;
    console_picture picture;
    console_view view = whole_console;
    SMALL_RECT window{};   // the console's window in its buffer, as last read
    screen_frame frame{};  // the latest frame the console presented
    bool have_frame = false;
    bool notice_shown = false;
    int notice_row = 0;
    int cursor_column = 0;  // where the console's cursor was put (1-based in the window); 0 unknown
    int cursor_row = 0;
    int cursor_visible = -1;
    std::deque<std::uint8_t> keys;
};

console_state session;
// Held while the console is drawn on or handed back, so that an ending on
// the handler's thread never meets a frame half written.
std::recursive_timed_mutex drawing;

int window_width() { return session.window.Right - session.window.Left + 1; }
int window_height() { return session.window.Bottom - session.window.Top + 1; }

bool too_small() { return window_width() < smallest_columns || window_height() < smallest_rows; }

// Reads the window's place and size; true when they changed.
bool read_window() {
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (GetConsoleScreenBufferInfo(session.output, &information) == 0) return false;
    const SMALL_RECT window = information.srWindow;
    const bool changed = window.Left != session.window.Left || window.Top != session.window.Top ||
                         window.Right != session.window.Right || window.Bottom != session.window.Bottom;
    session.window = window;
    return changed;
}

void forget_picture() {
    session.picture.known = false;
    session.cursor_column = session.cursor_row = 0;
    session.cursor_visible = -1;
}

void show_cursor(bool visible) {
    if (session.cursor_visible == (visible ? 1 : 0)) return;
    const CONSOLE_CURSOR_INFO cursor{underline_cursor_size, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(session.output, &cursor);
    session.cursor_visible = visible ? 1 : 0;
}

void place_cursor(int column, int row) {
    if (column == session.cursor_column && row == session.cursor_row) return;
    const COORD at{static_cast<SHORT>(session.window.Left + column - 1),
                   static_cast<SHORT>(session.window.Top + row - 1)};
    SetConsoleCursorPosition(session.output, at);
    session.cursor_column = column;
    session.cursor_row = row;
}

void write_span(const console_span& span) {
    CHAR_INFO cells[screen_columns];
    const int count = span.last - span.first + 1;
    for (int i = 0; i < count; ++i) {
        const console_cell& cell = session.picture.cells[span.row][span.first + i];
        cells[i].Char.UnicodeChar = static_cast<WCHAR>(cell.character);
        cells[i].Attributes = cell.attributes;
    }
    const auto left = static_cast<SHORT>(session.window.Left + span.first);
    const auto top = static_cast<SHORT>(session.window.Top + span.row);
    SMALL_RECT region{left, top, static_cast<SHORT>(left + count - 1), top};
    WriteConsoleOutputW(session.output, cells, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &region);
}

// The size notice in the middle of the window, its words wrapped to the
// width, in the console's own colours.
void draw_size_notice() {
    const int width = std::max(1, window_width());
    const int rows = std::max(1, window_height());
    show_cursor(false);
    const WORD colours = session.original.buffer_known ? session.original.buffer.wAttributes : 0x07;
    for (int row = 0; row < rows; ++row) {
        const COORD at{session.window.Left, static_cast<SHORT>(session.window.Top + row)};
        DWORD done = 0;
        FillConsoleOutputCharacterW(session.output, L' ', static_cast<DWORD>(width), at, &done);
        FillConsoleOutputAttribute(session.output, colours, static_cast<DWORD>(width), at, &done);
    }
    std::vector<std::string> lines =
        wrap_words(size_notice_text(window_width(), window_height()), static_cast<std::size_t>(width));
    if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
    const int count = static_cast<int>(lines.size());
    const int first = (rows - count) / 2;
    for (int i = 0; i < count; ++i) {
        const std::wstring line = windows_wide(lines[static_cast<std::size_t>(i)].c_str());
        const int column = std::max(0, (width - static_cast<int>(line.size())) / 2);
        const COORD at{static_cast<SHORT>(session.window.Left + column),
                       static_cast<SHORT>(session.window.Top + first + i)};
        DWORD done = 0;
        WriteConsoleOutputCharacterW(session.output, line.c_str(), static_cast<DWORD>(line.size()), at, &done);
    }
    session.notice_row = first + count;
    session.notice_shown = true;
    forget_picture();
}

// Brings the console up to date with the latest frame, or shows the size
// notice while the window is too small.
void draw() {
    const std::lock_guard<std::recursive_timed_mutex> held(drawing);
    if (!session.open) return;
    if (read_window()) {
        forget_picture();
        session.notice_shown = false;
    }
    if (too_small()) {
        if (!session.notice_shown) draw_size_notice();
        return;
    }
    if (!session.have_frame) return;
    session.notice_shown = false;
    const console_view view = choose_view(session.frame, window_height());
    if (view != session.view) {
        session.view = view;
        forget_picture();
    }
    // The cursor is hidden while cells change under it, then put in place.
    const std::vector<console_span> spans =
        console_changes(session.picture, session.frame, view.first_row, view.row_count);
    const screen_frame& frame = session.frame;
    const bool cursor_in_view =
        frame.cursor_row >= view.first_row && frame.cursor_row < view.first_row + view.row_count;
    const bool visible = frame.cursor_visible && cursor_in_view;
    if (!spans.empty() || !visible) show_cursor(false);
    for (const console_span& span : spans) write_span(span);
    if (visible) {
        place_cursor(frame.cursor_column, frame.cursor_row - view.first_row + 1);
        show_cursor(true);
    }
}

// Where the shell goes on after an ending: below the cursor's row at the
// program's own, below the lowest row that shows something at any other
// (or below the notice).
int ending_row(bool own_ending) {
    if (session.notice_shown) return session.notice_row;
    if (!session.have_frame) return 0;
    return view_ending_row(session.frame, session.view, own_ending);
}

void set_palette(const COLORREF (&colours)[16]) {
    CONSOLE_SCREEN_BUFFER_INFOEX information{};
    information.cbSize = sizeof information;
    if (GetConsoleScreenBufferInfoEx(session.output, &information) == 0) return;
    std::copy(std::begin(colours), std::end(colours), information.ColorTable);
    // The call takes the window's right and bottom as one past them, unlike
    // the one that reads it: without this the window would shrink by a cell.
    ++information.srWindow.Right;
    ++information.srWindow.Bottom;
    SetConsoleScreenBufferInfoEx(session.output, &information);
}

// Everything as it was, the last screen left standing and the cursor on the
// line below `row` of the window (a new line when that is the bottom one).
void hand_back(bool own_ending) {
    const console_original& original = session.original;
    const int row = ending_row(own_ending);
    if (session.palette_set) set_palette(original.buffer.ColorTable);
    if (original.buffer_known) {
        SetConsoleTextAttribute(session.output, original.buffer.wAttributes);
        SMALL_RECT window = original.buffer.srWindow;
        SetConsoleWindowInfo(session.output, TRUE, &window);
    }
    SetConsoleCursorInfo(session.output, &original.cursor);
    if (row > 0) {
        read_window();
        const COORD at{session.window.Left, static_cast<SHORT>(session.window.Top + row - 1)};
        SetConsoleCursorPosition(session.output, at);
        DWORD written = 0;
        WriteConsoleW(session.output, L"\r\n", 2, &written, nullptr);
    }
    SetConsoleMode(session.input, original.input_mode);
    SetConsoleMode(session.output, original.output_mode);
    if (original.input_code_page != 0 && GetConsoleCP() != original.input_code_page)
        SetConsoleCP(original.input_code_page);
    if (original.output_code_page != 0 && GetConsoleOutputCP() != original.output_code_page)
        SetConsoleOutputCP(original.output_code_page);
    session.open = false;
}

// Ctrl+C is a key, as on the terminal, even where the console makes an
// event of it though its input is not processed (wine's does): the handler's
// thread counts it, and the program's takes it in its turn.
std::atomic<int> ctrl_c_events{0};
HANDLE ctrl_c_wake = nullptr;

// The console's endings: handed back on this thread (the system's), then
// the process ends as the system would have ended it. The frame being
// drawn, if any, is finished first.
BOOL WINAPI on_console_ending(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        ++ctrl_c_events;
        if (ctrl_c_wake != nullptr) SetEvent(ctrl_c_wake);
        return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    const bool held = drawing.try_lock_for(std::chrono::milliseconds(ending_wait_ms));
    if (session.open) hand_back(false);
    if (held) drawing.unlock();
    ExitProcess(status_after_console_ending);
}

[[noreturn]] void quit_while_frozen() {
    windows_console_close();
    std::exit(status_after_ctrl_c);
}

// Takes the console's waiting input events: key presses as codes (dropped,
// but for Ctrl+C, while the window is too small), a new size of the buffer
// as a reason to look at the window again. True when something is to be
// drawn anew.
bool take_input(bool frozen) {
    DWORD waiting = 0;
    bool redraw = false;
    for (int events = ctrl_c_events.exchange(0); events > 0; --events) {
        if (frozen) quit_while_frozen();
        session.keys.push_back(ctrl_c);
    }
    while (GetNumberOfConsoleInputEvents(session.input, &waiting) != 0 && waiting > 0) {
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (ReadConsoleInputW(session.input, records, 64, &count) == 0) break;
        for (DWORD i = 0; i < count; ++i) {
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
                redraw = true;
                continue;
            }
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            const std::vector<std::uint8_t> codes =
                console_key_event_codes({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
                                         static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
            if (frozen) {
                if (!codes.empty() && codes.front() == ctrl_c) quit_while_frozen();
                continue;
            }
            session.keys.insert(session.keys.end(), codes.begin(), codes.end());
        }
    }
    return redraw;
}

// Waits for input or the time (in milliseconds; INFINITE for none). The
// window's size is looked at every so often too, since not every console
// reports a new size of the window as an event.
constexpr DWORD window_look_ms = 100;

void wait_for_input(DWORD milliseconds) {
    const HANDLE watched[2] = {session.input, ctrl_c_wake};
    WaitForMultipleObjects(ctrl_c_wake != nullptr ? 2 : 1, watched, FALSE, std::min(milliseconds, window_look_ms));
}

// While the window is too small the program stands still: no pause runs
// out and no key is taken. Returns how long it stood still.
std::chrono::nanoseconds freeze_while_too_small() {
    draw();
    if (!too_small()) return std::chrono::nanoseconds::zero();
    const auto began = std::chrono::steady_clock::now();
    while (too_small()) {
        take_input(true);
        wait_for_input(INFINITE);
        draw();
    }
    return std::chrono::steady_clock::now() - began;
}

std::uint8_t wait_for_key_code() {
    for (;;) {
        if (!session.open) return ctrl_c;
        freeze_while_too_small();
        if (take_input(false)) draw();
        if (!session.keys.empty()) {
            const std::uint8_t code = session.keys.front();
            session.keys.pop_front();
            return code;
        }
        wait_for_input(INFINITE);
        draw();  // a window that changed its size
    }
}

class console_screen : public console_display {
public:
    void present(const screen_frame& frame) override {
        if (!session.open) return;
        session.frame = frame;
        session.have_frame = true;
        draw();
    }
    void ring_bell() override {
        if (session.open) MessageBeep(MB_OK);
    }
};

class console_keyboard : public key_source {
public:
    std::uint8_t next_key_code() override { return wait_for_key_code(); }
};

// Waits until the deadline, taking keys meanwhile (typed ahead, they are
// kept in their order); time spent frozen does not count.
void pause_on_console(pause_time& deadline) {
    for (;;) {
        deadline += freeze_while_too_small();
        if (take_input(false)) draw();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        wait_for_input(static_cast<DWORD>(left.count()));
    }
}

class console_pause_clock : public pause_clock {
public:
    void pause(std::chrono::milliseconds duration) override {
        if (!session.open) {
            fallback_.pause(duration);
            return;
        }
        deadline_ = next_pause_deadline(deadline_, std::chrono::steady_clock::now(), duration);
        pause_on_console(deadline_);
    }
    void restart_pacing() override { deadline_ = {}; }

private:
    pause_time deadline_{};
    monotonic_pause_clock fallback_;
};

console_screen screen;
console_keyboard keyboard;
console_pause_clock pause_pacing;

COLORREF colour_ref(rgb_colour colour) { return RGB(colour.red, colour.green, colour.blue); }

// The VGA's colours for the 16 attributes (the console's own brown, say, is
// another yellow).
void set_vga_palette() {
    COLORREF colours[16];
    for (int i = 0; i < pc_colour_count; ++i) colours[i] = colour_ref(vga_palette[i]);
    set_palette(colours);
    session.palette_set = true;
}
}  // namespace

bool windows_console_open(std::string& error) {
    if (session.open) return true;
    session = console_state{};
    session.input = GetStdHandle(STD_INPUT_HANDLE);
    session.output = GetStdHandle(STD_OUTPUT_HANDLE);
    console_original& original = session.original;
    if (GetConsoleMode(session.input, &original.input_mode) == 0) {
        error = "standard input is not a console";
        return false;
    }
    if (GetConsoleMode(session.output, &original.output_mode) == 0) {
        error = "standard output is not a console";
        return false;
    }
    GetConsoleCursorInfo(session.output, &original.cursor);
    original.buffer.cbSize = sizeof original.buffer;
    original.buffer_known = GetConsoleScreenBufferInfoEx(session.output, &original.buffer) != 0;
    original.input_code_page = GetConsoleCP();
    if (ctrl_c_wake == nullptr) ctrl_c_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ctrl_c_events = 0;
    original.output_code_page = GetConsoleOutputCP();
    if (SetConsoleCtrlHandler(on_console_ending, TRUE) == 0) {
        error = "cannot watch the console's endings: " + std::string(windows_errno_text(windows_errno(GetLastError())));
        return false;
    }
    // Key events as they come: no line editing, no echo, Ctrl+C a key as on
    // the terminal, no selecting with the mouse (which would stop the
    // program while the selection lasts); sizes of the buffer reported.
    if (SetConsoleMode(session.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) == 0) {
        error = "cannot set the console's modes: " + std::string(windows_errno_text(windows_errno(GetLastError())));
        SetConsoleCtrlHandler(on_console_ending, FALSE);
        return false;
    }
    session.open = true;
    read_window();
    if (original.buffer_known) set_vga_palette();
    static bool close_at_exit = false;
    if (!close_at_exit) close_at_exit = std::atexit(windows_console_close) == 0;
    return true;
}

console_display& windows_console_display() { return screen; }

key_source& windows_console_keys() { return keyboard; }

pause_clock& windows_console_clock() { return pause_pacing; }

void windows_console_close() {
    const std::lock_guard<std::recursive_timed_mutex> held(drawing);
    if (!session.open) return;
    hand_back(true);
    SetConsoleCtrlHandler(on_console_ending, FALSE);
}
