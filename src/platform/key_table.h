// What the terminal sends for the keys that have no character of their own,
// and the PC scan codes those keys have.
#pragma once

#include <cstdint>
#include <string_view>

// Keys that terminals send as escape sequences.
enum class terminal_key : std::uint8_t {
    up, down, left, right, home, end, page_up, page_down, insert, del, begin,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    shift_tab,
};

// Modifier bits, numbered as in xterm's modifier parameter (parameter - 1).
constexpr unsigned key_shift = 1;
constexpr unsigned key_alt = 2;
constexpr unsigned key_ctrl = 4;
constexpr unsigned key_meta = 8;

// One escape sequence, written without its leading ESC.
struct key_sequence_row {
    std::string_view bytes;
    terminal_key key;
    unsigned modifiers;  // modifiers the sequence itself stands for
};

// The row whose bytes (after ESC) are exactly these, or null.
const key_sequence_row* find_key_sequence(std::string_view bytes);

// The scan code the PC gives the key with these modifiers (Ctrl before Alt
// before Shift when several are held); 0 when the PC has no code for it.
std::uint8_t key_scan_code(terminal_key key, unsigned modifiers);

// The scan code of Alt with an ordinary key (as typed after ESC), or 0.
std::uint8_t alt_key_scan_code(std::uint8_t character);
