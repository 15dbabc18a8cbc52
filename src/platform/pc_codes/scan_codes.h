// The PC's keys that have no character of their own, and the scan codes the
// PC gives them, alone and with a modifier.
#pragma once

#include <cstdint>

// The keys, as every edition's keyboard reports them.
// clang-format off
enum class pc_key : std::uint8_t {
    up, down, left, right, home, end, page_up, page_down, insert, del, begin,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    shift_tab,
};
// clang-format on

// Modifier bits, numbered as in xterm's modifier parameter (parameter - 1).
constexpr unsigned key_shift = 1;
constexpr unsigned key_alt = 2;
constexpr unsigned key_ctrl = 4;
constexpr unsigned key_meta = 8;

// The scan code the PC gives the key with these modifiers (Ctrl before Alt
// before Shift when several are held); 0 when the PC has no code for it.
std::uint8_t key_scan_code(pc_key key, unsigned modifiers);

// The scan code of Alt with an ordinary key (as typed after ESC), or 0.
std::uint8_t alt_key_scan_code(std::uint8_t character);
