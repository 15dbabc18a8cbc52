#include "platform/key_table.h"

#include <iterator>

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
constexpr key_sequence_row sequences[] = {
    {"[A", terminal_key::up, 0},              // xterm and most: cursor keys
    {"[B", terminal_key::down, 0},
    {"[C", terminal_key::right, 0},
    {"[D", terminal_key::left, 0},
    {"[H", terminal_key::home, 0},            // xterm Home, End
    {"[F", terminal_key::end, 0},
    {"[E", terminal_key::begin, 0},           // xterm keypad 5
    {"[G", terminal_key::begin, 0},           // Linux console keypad 5
    {"OA", terminal_key::up, 0},              // cursor keys in application mode
    {"OB", terminal_key::down, 0},
    {"OC", terminal_key::right, 0},
    {"OD", terminal_key::left, 0},
    {"OH", terminal_key::home, 0},            // Home, End in application mode
    {"OF", terminal_key::end, 0},
    {"OE", terminal_key::begin, 0},           // keypad 5 in application mode
    {"OP", terminal_key::f1, 0},              // xterm F1-F4
    {"OQ", terminal_key::f2, 0},
    {"OR", terminal_key::f3, 0},
    {"OS", terminal_key::f4, 0},
    {"[P", terminal_key::f1, 0},              // xterm F1-F4 with a modifier: ESC[1;2P
    {"[Q", terminal_key::f2, 0},
    {"[R", terminal_key::f3, 0},
    {"[S", terminal_key::f4, 0},
    {"[1~", terminal_key::home, 0},           // tmux, screen, Linux console Home
    {"[4~", terminal_key::end, 0},            // tmux, screen, Linux console End
    {"[7~", terminal_key::home, 0},           // rxvt Home
    {"[8~", terminal_key::end, 0},            // rxvt End
    {"[2~", terminal_key::insert, 0},         // everyone: Insert
    {"[3~", terminal_key::del, 0},            // Delete
    {"[5~", terminal_key::page_up, 0},        // Page Up
    {"[6~", terminal_key::page_down, 0},      // Page Down
    {"[11~", terminal_key::f1, 0},            // rxvt and VT220-style F1-F5
    {"[12~", terminal_key::f2, 0},
    {"[13~", terminal_key::f3, 0},
    {"[14~", terminal_key::f4, 0},
    {"[15~", terminal_key::f5, 0},            // xterm F5
    {"[17~", terminal_key::f6, 0},            // F6-F10 everywhere
    {"[18~", terminal_key::f7, 0},
    {"[19~", terminal_key::f8, 0},
    {"[20~", terminal_key::f9, 0},
    {"[21~", terminal_key::f10, 0},
    {"[23~", terminal_key::f11, 0},           // F11, F12 everywhere
    {"[24~", terminal_key::f12, 0},
    {"[[A", terminal_key::f1, 0},             // Linux console F1-F5
    {"[[B", terminal_key::f2, 0},
    {"[[C", terminal_key::f3, 0},
    {"[[D", terminal_key::f4, 0},
    {"[[E", terminal_key::f5, 0},
    {"[25~", terminal_key::f1, key_shift},    // Linux console Shift+F1 (its F13)
    {"[26~", terminal_key::f2, key_shift},    // Linux console Shift+F2
    {"[28~", terminal_key::f3, key_shift},    // Linux console Shift+F3
    {"[29~", terminal_key::f4, key_shift},    // Linux console Shift+F4
    {"[31~", terminal_key::f5, key_shift},    // Linux console Shift+F5
    {"[32~", terminal_key::f6, key_shift},    // Linux console Shift+F6
    {"[33~", terminal_key::f7, key_shift},    // Linux console Shift+F7
    {"[34~", terminal_key::f8, key_shift},    // Linux console Shift+F8 (its F20)
    {"[a", terminal_key::up, key_shift},      // rxvt Shift+cursor keys
    {"[b", terminal_key::down, key_shift},
    {"[c", terminal_key::right, key_shift},
    {"[d", terminal_key::left, key_shift},
    {"Oa", terminal_key::up, key_ctrl},       // rxvt Ctrl+cursor keys
    {"Ob", terminal_key::down, key_ctrl},
    {"Oc", terminal_key::right, key_ctrl},
    {"Od", terminal_key::left, key_ctrl},
    {"[Z", terminal_key::shift_tab, 0},       // everyone: Shift+Tab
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

const key_sequence_row* find_key_sequence(std::string_view bytes) {
    for (const key_sequence_row& row : sequences) {
        if (row.bytes == bytes) return &row;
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
    if (character >= 'A' && character <= 'Z') character = static_cast<std::uint8_t>(character - 'A' + 'a');
    for (const alt_key_row& row : alt_keys) {
        if (row.character == character) return row.scan_code;
    }
    return 0;
}

static_assert(std::size(scan_codes) == static_cast<int>(terminal_key::shift_tab) + 1,
              "one row of scan codes per terminal key");
