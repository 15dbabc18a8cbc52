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

// Terminals that give some sequences a meaning of their own. ESC [25~ to
// ESC [34~ are Shift+F1 to Shift+F8 on the Linux console (and read so on
// every terminal but rxvt), Shift+F3 to Shift+F10 under rxvt.
enum class key_family : std::uint8_t { standard, rxvt };

// The terminals a row of the sequence table holds for.
enum class row_family : std::uint8_t { every, standard_only, rxvt_only };

// One escape sequence, written without its leading ESC.
struct key_sequence_row {
    std::string_view bytes;
    terminal_key key;
    unsigned modifiers;  // modifiers the sequence itself stands for
    row_family family = row_family::every;
};

// The row whose bytes (after ESC) are exactly these on a terminal of this
// family, or null.
const key_sequence_row* find_key_sequence(std::string_view bytes, key_family family);

// The scan code the PC gives the key with these modifiers (Ctrl before Alt
// before Shift when several are held); 0 when the PC has no code for it.
std::uint8_t key_scan_code(terminal_key key, unsigned modifiers);

// The scan code of Alt with an ordinary key (as typed after ESC), or 0.
std::uint8_t alt_key_scan_code(std::uint8_t character);
