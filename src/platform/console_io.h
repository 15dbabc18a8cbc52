// The three things the text console needs from whatever shows it: a display
// that is brought up to date with the cell model, a source of key codes, and
// a clock that pauses. The program attaches the terminal and the monotonic
// clock; tests attach an in-memory display and a virtual clock.
#pragma once

#include <chrono>
#include <cstdint>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

// The 16 colours of the PC text mode, by their numbers: foregrounds take all
// 16, backgrounds the first 8.
enum class pc_colour : std::uint8_t {
    black = 0,
    blue = 1,
    green = 2,
    cyan = 3,
    red = 4,
    magenta = 5,
    brown = 6,
    light_grey = 7,
    dark_grey = 8,
    light_blue = 9,
    light_green = 10,
    light_cyan = 11,
    light_red = 12,
    light_magenta = 13,
    yellow = 14,
    white = 15,
};

// How the VGA shows each PC colour: the default DAC values of the colour
// text modes, in PC colour order.
struct rgb_colour {
    std::uint8_t red, green, blue;
    bool operator==(const rgb_colour&) const = default;
};
constexpr int pc_colour_count = 16;
constexpr rgb_colour vga_palette[pc_colour_count] = {
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown: the dark yellow with its green halved
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
};

struct screen_cell {
    std::uint8_t code;       // code-page-437 character code
    std::uint8_t attribute;  // foreground bits 0-3, background bits 4-6, blink bit 7
    bool operator==(const screen_cell&) const = default;
};

// What the display shows: every cell, and the cursor.
struct screen_frame {
    screen_cell cells[screen_rows][screen_columns];
    int cursor_column;  // 1..80
    int cursor_row;     // 1..25
    bool cursor_visible;
};

class console_display {
public:
    virtual ~console_display() = default;
    // Make the display show the frame (only what changed needs to be sent).
    virtual void present(const screen_frame& frame) = 0;
    virtual void ring_bell() = 0;
};

class key_source {
public:
    virtual ~key_source() = default;
    // Blocks until a key code is available; an extended key arrives as two
    // codes, 0 and then its PC scan code, from two calls.
    virtual std::uint8_t next_key_code() = 0;
};

class pause_clock {
public:
    virtual ~pause_clock() = default;
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // The program has waited for a key: the next pause counts from now, not
    // from where the previous pause ended.
    virtual void restart_pacing() {}
};
