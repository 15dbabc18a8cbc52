#include "platform/pc_codes/scan_codes.h"

#include <iterator>

#include "platform/pc_codes/ascii.h"

namespace {

// PC scan codes of each key, plain and with one modifier; 0 where the PC
// keyboard gives no code. Shift with a grey cursor key gives the plain code.
struct key_scan_codes {
    std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by pc_key.
constexpr key_scan_codes scan_codes[] = {
    {72, 72, 141, 152},    // up
    {80, 80, 145, 160},    // down
    {75, 75, 115, 155},    // left
    {77, 77, 116, 157},    // right
    {71, 71, 119, 151},    // home
    {79, 79, 117, 159},    // end
    {73, 73, 132, 153},    // page up
    {81, 81, 118, 161},    // page down
    {82, 82, 146, 162},    // insert
    {83, 83, 147, 163},    // delete
    {76, 76, 143, 0},      // keypad 5 with Num Lock off; Alt+5 there types a code
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 15, 148, 165},    // Shift+Tab (Ctrl and Alt give those of Tab)
};

// Alt with an ordinary key: the character typed after ESC and the PC scan
// code. Letters are looked up in lower case.
struct alt_key_row {
    std::uint8_t character;
    std::uint8_t scan_code;
};

constexpr alt_key_row alt_keys[] = {
    {'q', 16},   {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  // top letter row
    {'y', 21},   {'u', 22},  {'i', 23},  {'o', 24},  {'p', 25},  {'a', 30},  {'s', 31},
    {'d', 32},   {'f', 33},  {'g', 34},  // middle letter row
    {'h', 35},   {'j', 36},  {'k', 37},  {'l', 38},  {'z', 44},  {'x', 45},  {'c', 46},
    {'v', 47},   {'b', 48},                                                               // bottom letter row
    {'n', 49},   {'m', 50},  {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124},  // digit row
    {'6', 125},  {'7', 126}, {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131},  // after the digits
    {'[', 26},   {']', 27},                                                               // beside P
    {';', 39},   {'\'', 40}, {'`', 41},  {'\\', 43},                                      // beside L, and the corners
    {',', 51},   {'.', 52},  {'/', 53},                                                   // beside M
    {0x7F, 14},  {0x08, 14},                                                              // Alt+Backspace (DEL or ^H)
    {0x0D, 28},                                                                           // Alt+Enter
    {0x09, 165},                                                                          // Alt+Tab
};

}  // namespace

std::uint8_t key_scan_code(pc_key key, unsigned modifiers) {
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

static_assert(std::size(scan_codes) == static_cast<int>(pc_key::shift_tab) + 1, "one row of scan codes per key");
