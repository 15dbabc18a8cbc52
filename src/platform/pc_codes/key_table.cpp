#include "platform/pc_codes/key_table.h"

#include <iterator>

#include "platform/pc_codes/ascii.h"

namespace {

// PC scan codes of each key, plain and with one modifier; 0 where the PC
// keyboard gives no code. Shift with a grey cursor key gives the plain code.
struct key_scan_codes {
    std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by terminal_key.
constexpr key_scan_codes scan_codes[] = {
    {72, 72, 141, 152},   // up
    {80, 80, 145, 160},   // down
    {75, 75, 115, 155},   // left
    {77, 77, 116, 157},   // right
    {71, 71, 119, 151},   // home
    {79, 79, 117, 159},   // end
    {73, 73, 132, 153},   // page up
    {81, 81, 118, 161},   // page down
    {82, 82, 146, 162},   // insert
    {83, 83, 147, 163},   // delete
    {76, 76, 143, 0},     // keypad 5 with Num Lock off; Alt+5 there types a code
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},    // F2
    {61, 86, 96, 106},    // F3
    {62, 87, 97, 107},    // F4
    {63, 88, 98, 108},    // F5
    {64, 89, 99, 109},    // F6
    {65, 90, 100, 110},   // F7
    {66, 91, 101, 111},   // F8
    {67, 92, 102, 112},   // F9
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
    {15, 15, 148, 165},   // Shift+Tab (Ctrl and Alt give those of Tab)
};

// Every sequence, without the leading ESC. Sequences of the form
// "[1;<m>A", "O<m>P", "[<n>;<m>~" (xterm's modifier parameter) and
// "[<n>$", "[<n>^", "[<n>@" (rxvt's Shift, Ctrl, Ctrl+Shift endings) are
// looked up by their plain form below, "[A", "OP", "[<n>~", with the
// modifier added; ESC before a whole sequence adds Alt.
// ESC [25~ to ESC [34~ have two readings, chosen by the terminal's family.
constexpr key_sequence_row sequences[] = {
    {"[A", terminal_key::up, 0},                // ESC [A    xterm and nearly all: Up
    {"[B", terminal_key::down, 0},              // ESC [B    xterm and nearly all: Down
    {"[C", terminal_key::right, 0},             // ESC [C    xterm and nearly all: Right
    {"[D", terminal_key::left, 0},              // ESC [D    xterm and nearly all: Left
    {"[H", terminal_key::home, 0},              // ESC [H    xterm: Home
    {"[F", terminal_key::end, 0},               // ESC [F    xterm: End
    {"[E", terminal_key::begin, 0},             // ESC [E    xterm: keypad 5
    {"[G", terminal_key::begin, 0},             // ESC [G    Linux console: keypad 5
    {"OA", terminal_key::up, 0},                // ESC OA    application cursor mode: Up
    {"OB", terminal_key::down, 0},              // ESC OB    application cursor mode: Down
    {"OC", terminal_key::right, 0},             // ESC OC    application cursor mode: Right
    {"OD", terminal_key::left, 0},              // ESC OD    application cursor mode: Left
    {"OH", terminal_key::home, 0},              // ESC OH    application cursor mode: Home
    {"OF", terminal_key::end, 0},               // ESC OF    application cursor mode: End
    {"OE", terminal_key::begin, 0},             // ESC OE    application cursor mode: keypad 5
    {"OP", terminal_key::f1, 0},                // ESC OP    xterm: F1
    {"OQ", terminal_key::f2, 0},                // ESC OQ    xterm: F2
    {"OR", terminal_key::f3, 0},                // ESC OR    xterm: F3
    {"OS", terminal_key::f4, 0},                // ESC OS    xterm: F4
    {"[P", terminal_key::f1, 0},                // ESC [P    xterm: F1, seen only modified (ESC [1;2P Shift+F1)
    {"[Q", terminal_key::f2, 0},                // ESC [Q    xterm: F2, seen only modified (ESC [1;2Q Shift+F2)
    {"[R", terminal_key::f3, 0},                // ESC [R    xterm: F3, seen only modified (ESC [1;5R Ctrl+F3)
    {"[S", terminal_key::f4, 0},                // ESC [S    xterm: F4, seen only modified (ESC [1;3S Alt+F4)
    {"[1~", terminal_key::home, 0},             // ESC [1~   tmux, screen, Linux console: Home
    {"[4~", terminal_key::end, 0},              // ESC [4~   tmux, screen, Linux console: End
    {"[7~", terminal_key::home, 0},             // ESC [7~   rxvt: Home
    {"[8~", terminal_key::end, 0},              // ESC [8~   rxvt: End
    {"[2~", terminal_key::insert, 0},           // ESC [2~   all: Insert (rxvt Shift+Insert ESC [2$)
    {"[3~", terminal_key::del, 0},              // ESC [3~   all: Delete
    {"[5~", terminal_key::page_up, 0},          // ESC [5~   all: Page Up
    {"[6~", terminal_key::page_down, 0},        // ESC [6~   all: Page Down
    {"[11~", terminal_key::f1, 0},              // ESC [11~  rxvt, VT220 style: F1 (rxvt Ctrl+F1 ESC [11^)
    {"[12~", terminal_key::f2, 0},              // ESC [12~  rxvt, VT220 style: F2
    {"[13~", terminal_key::f3, 0},              // ESC [13~  rxvt, VT220 style: F3
    {"[14~", terminal_key::f4, 0},              // ESC [14~  rxvt, VT220 style: F4
    {"[15~", terminal_key::f5, 0},              // ESC [15~  xterm, rxvt: F5 (xterm Ctrl+F5 ESC [15;5~)
    {"[17~", terminal_key::f6, 0},              // ESC [17~  all: F6
    {"[18~", terminal_key::f7, 0},              // ESC [18~  all: F7
    {"[19~", terminal_key::f8, 0},              // ESC [19~  all: F8
    {"[20~", terminal_key::f9, 0},              // ESC [20~  all: F9
    {"[21~", terminal_key::f10, 0},             // ESC [21~  all: F10
    {"[23~", terminal_key::f11, 0},             // ESC [23~  all: F11 (rxvt Shift+F11 ESC [23$)
    {"[24~", terminal_key::f12, 0},             // ESC [24~  all: F12 (rxvt Shift+F12 ESC [24$)
    {"[[A", terminal_key::f1, 0},               // ESC [[A   Linux console: F1
    {"[[B", terminal_key::f2, 0},               // ESC [[B   Linux console: F2
    {"[[C", terminal_key::f3, 0},               // ESC [[C   Linux console: F3
    {"[[D", terminal_key::f4, 0},               // ESC [[D   Linux console: F4
    {"[[E", terminal_key::f5, 0},               // ESC [[E   Linux console: F5
    {"[25~", terminal_key::f1, key_shift, row_family::standard_only},  // ESC [25~  Linux console: Shift+F1 (its F13)
    {"[26~", terminal_key::f2, key_shift, row_family::standard_only},  // ESC [26~  Linux console: Shift+F2 (its F14)
    {"[28~", terminal_key::f3, key_shift, row_family::standard_only},  // ESC [28~  Linux console: Shift+F3 (its F15)
    {"[29~", terminal_key::f4, key_shift, row_family::standard_only},  // ESC [29~  Linux console: Shift+F4 (its F16)
    {"[31~", terminal_key::f5, key_shift, row_family::standard_only},  // ESC [31~  Linux console: Shift+F5 (its F17)
    {"[32~", terminal_key::f6, key_shift, row_family::standard_only},  // ESC [32~  Linux console: Shift+F6 (its F18)
    {"[33~", terminal_key::f7, key_shift, row_family::standard_only},  // ESC [33~  Linux console: Shift+F7 (its F19)
    {"[34~", terminal_key::f8, key_shift, row_family::standard_only},  // ESC [34~  Linux console: Shift+F8 (its F20)
    {"[25~", terminal_key::f3, key_shift, row_family::rxvt_only},  // ESC [25~  rxvt: Shift+F3
    {"[26~", terminal_key::f4, key_shift, row_family::rxvt_only},  // ESC [26~  rxvt: Shift+F4
    {"[28~", terminal_key::f5, key_shift, row_family::rxvt_only},  // ESC [28~  rxvt: Shift+F5
    {"[29~", terminal_key::f6, key_shift, row_family::rxvt_only},  // ESC [29~  rxvt: Shift+F6
    {"[31~", terminal_key::f7, key_shift, row_family::rxvt_only},  // ESC [31~  rxvt: Shift+F7
    {"[32~", terminal_key::f8, key_shift, row_family::rxvt_only},  // ESC [32~  rxvt: Shift+F8
    {"[33~", terminal_key::f9, key_shift, row_family::rxvt_only},  // ESC [33~  rxvt: Shift+F9
    {"[34~", terminal_key::f10, key_shift, row_family::rxvt_only},  // ESC [34~  rxvt: Shift+F10
    {"[a", terminal_key::up, key_shift},        // ESC [a    rxvt: Shift+Up
    {"[b", terminal_key::down, key_shift},      // ESC [b    rxvt: Shift+Down
    {"[c", terminal_key::right, key_shift},     // ESC [c    rxvt: Shift+Right
    {"[d", terminal_key::left, key_shift},      // ESC [d    rxvt: Shift+Left
    {"Oa", terminal_key::up, key_ctrl},         // ESC Oa    rxvt: Ctrl+Up
    {"Ob", terminal_key::down, key_ctrl},       // ESC Ob    rxvt: Ctrl+Down
    {"Oc", terminal_key::right, key_ctrl},      // ESC Oc    rxvt: Ctrl+Right
    {"Od", terminal_key::left, key_ctrl},       // ESC Od    rxvt: Ctrl+Left
    {"[Z", terminal_key::shift_tab, 0},         // ESC [Z    all: Shift+Tab
};

// Alt with an ordinary key: the character typed after ESC and the PC scan
// code. Letters are looked up in lower case.
struct alt_key_row {
    std::uint8_t character;
    std::uint8_t scan_code;
};

constexpr alt_key_row alt_keys[] = {
    {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19}, {'t', 20},  // top letter row
    {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24}, {'p', 25},
    {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34},  // middle letter row
    {'h', 35}, {'j', 36}, {'k', 37}, {'l', 38},
    {'z', 44}, {'x', 45}, {'c', 46}, {'v', 47}, {'b', 48},  // bottom letter row
    {'n', 49}, {'m', 50},
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},  // digit row
    {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129},
    {'-', 130}, {'=', 131},                                  // after the digits
    {'[', 26}, {']', 27},                                    // beside P
    {';', 39}, {'\'', 40}, {'`', 41}, {'\\', 43},            // beside L, and the corners
    {',', 51}, {'.', 52}, {'/', 53},                         // beside M
    {0x7F, 14}, {0x08, 14},                                  // Alt+Backspace (DEL or ^H)
    {0x0D, 28},                                              // Alt+Enter
    {0x09, 165},                                             // Alt+Tab
};

}  // namespace

namespace {
bool holds_for(row_family rows, key_family family) {
    switch (rows) {
    case row_family::every: return true;
    case row_family::standard_only: return family == key_family::standard;
    case row_family::rxvt_only: return family == key_family::rxvt;
    }
    return false;
}
}  // namespace

const key_sequence_row* find_key_sequence(std::string_view bytes, key_family family) {
    for (const key_sequence_row& row : sequences) {
        if (row.bytes == bytes && holds_for(row.family, family)) return &row;
    }
    return nullptr;
}

std::uint8_t key_scan_code(terminal_key key, unsigned modifiers) {
    const key_scan_codes& codes = scan_codes[static_cast<int>(key)];
    if (modifiers & key_ctrl) return codes.ctrl;
    if (modifiers & (key_alt | key_meta)) return codes.alt;
    if (modifiers & key_shift) return codes.shift;
    return codes.plain;
}

std::uint8_t alt_key_scan_code(std::uint8_t character) {
    character = ascii_lower(character);
    for (const alt_key_row& row : alt_keys) {
        if (row.character == character) return row.scan_code;
    }
    return 0;
}

static_assert(std::size(scan_codes) == static_cast<int>(terminal_key::shift_tab) + 1,
              "one row of scan codes per terminal key");
