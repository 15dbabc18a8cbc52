#include "platform/web/web_key_map.h"

#include <optional>

#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/scan_codes.h"
#include "platform/pc_codes/utf8_scan.h"

namespace {
constexpr std::uint8_t extended_key_prefix = 0;

// The keys without a character of their own, by KeyboardEvent.key.
struct named_key_row {
    std::string_view name;
    pc_key key;
};

constexpr named_key_row named_keys[] = {
    {"ArrowUp", pc_key::up},          // grey and keypad Up
    {"ArrowDown", pc_key::down},      // grey and keypad Down
    {"ArrowLeft", pc_key::left},      // grey and keypad Left
    {"ArrowRight", pc_key::right},    // grey and keypad Right
    {"Home", pc_key::home},           // Home
    {"End", pc_key::end},             // End
    {"PageUp", pc_key::page_up},      // Page Up
    {"PageDown", pc_key::page_down},  // Page Down
    {"Insert", pc_key::insert},       // Insert
    {"Delete", pc_key::del},          // Delete
    {"Clear", pc_key::begin},         // keypad 5 with Num Lock off
    {"F1", pc_key::f1},               // F1
    {"F2", pc_key::f2},               // F2
    {"F3", pc_key::f3},               // F3
    {"F4", pc_key::f4},               // F4
    {"F5", pc_key::f5},               // F5; Shift+F5 quits the menu (scan code of X)
    {"F6", pc_key::f6},               // F6
    {"F7", pc_key::f7},               // F7
    {"F8", pc_key::f8},               // F8
    {"F9", pc_key::f9},               // F9
    {"F10", pc_key::f10},             // F10
    {"F11", pc_key::f11},             // F11
    {"F12", pc_key::f12},             // F12
};

// The keys that give a control code, plain and with Ctrl; with Alt they give
// the scan code the PC gives Alt with them.
struct control_key_row {
    std::string_view name;
    std::uint8_t plain;
    std::uint8_t ctrl;
    std::uint8_t alt_character;  // the key as typed, for its Alt scan code
};

constexpr control_key_row control_keys[] = {
    {"Enter", 13, 10, 0x0D},      // Enter; Ctrl+Enter is a line feed
    {"Escape", 27, 27, 0},        // Esc (Alt+Esc is the system's)
    {"Backspace", 8, 127, 0x08},  // Backspace; Ctrl+Backspace is DEL on the PC
    {"Tab", 9, 0, 0x09},          // Tab; Ctrl+Tab has a scan code of its own, below
};
constexpr std::uint8_t ctrl_tab_scan_code = 148;

// The character of the key at this place on a US layout, which is what the
// PC's Alt scan codes go by whatever the layout prints on the key.
std::optional<std::uint8_t> place_character(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<std::uint8_t>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return static_cast<std::uint8_t>(code[5]);
    struct place {
        std::string_view code;
        std::uint8_t character;
    };
    static constexpr place punctuation[] = {
        {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
        {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
        {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},
    };
    for (const place& row : punctuation)
        if (row.code == code) return row.character;
    return std::nullopt;
}

// The one character of a key name that is a single character, or nothing.
std::optional<char32_t> single_character(std::string_view text) {
    const utf8_scan scan = scan_utf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (scan.state != utf8_state::complete || scan.length != text.size()) return std::nullopt;
    return scan.character;
}

key_press_codes none() { return {0, {0, 0}}; }
key_press_codes one(std::uint8_t code) { return {1, {code, 0}}; }
key_press_codes extended(std::uint8_t scan_code) {
    return scan_code == 0 ? none() : key_press_codes{2, {extended_key_prefix, scan_code}};
}

key_press_codes control_key(const control_key_row& row, unsigned modifiers) {
    if (modifiers & key_ctrl) return row.name == "Tab" ? extended(ctrl_tab_scan_code) : one(row.ctrl);
    if (modifiers & (key_alt | key_meta))
        return row.alt_character == 0 ? none() : extended(alt_key_scan_code(row.alt_character));
    if (row.name == "Tab" && (modifiers & key_shift)) return extended(key_scan_code(pc_key::shift_tab, 0));
    return one(row.plain);
}

key_press_codes character_key(const web_key_event& event, char32_t character) {
    const unsigned modifiers = event.modifiers;
    if (modifiers & key_meta) return none();  // the system's and the browser's own shortcuts
    const bool ctrl = (modifiers & key_ctrl) != 0;
    const bool alt = (modifiers & key_alt) != 0;
    if (alt && !ctrl) {
        const std::optional<std::uint8_t> place = place_character(event.code);
        return place ? extended(alt_key_scan_code(*place)) : none();
    }
    if (ctrl && !alt) {
        // Ctrl with a letter gives 1..26, with [ \ ] the codes 27..29.
        if (character >= 'a' && character <= 'z') return one(static_cast<std::uint8_t>(character - 'a' + 1));
        if (character >= 'A' && character <= 'Z') return one(static_cast<std::uint8_t>(character - 'A' + 1));
        if (character >= '[' && character <= ']') return one(static_cast<std::uint8_t>(character - '[' + 27));
        return none();
    }
    // Plain, shifted, or typed with AltGr (which some systems report as
    // Ctrl+Alt): the character itself, when code page 437 has it. The
    // pictures of the control codes (a bullet, a note, the section sign) are
    // not characters here, as on the terminal: they would arrive as Enter,
    // Backspace or Esc.
    if (character < 0x20 || character == 0x7F) return none();
    const std::optional<std::uint8_t> code = unicode_to_cp437(character);
    return code && *code >= 0x20 && *code != 0x7F ? one(*code) : none();
}
}  // namespace

key_press_codes key_codes_of(const web_key_event& event) {
    for (const named_key_row& row : named_keys)
        if (row.name == event.key) return extended(key_scan_code(row.key, event.modifiers));
    for (const control_key_row& row : control_keys)
        if (row.name == event.key) return control_key(row, event.modifiers);
    if (const std::optional<char32_t> character = single_character(event.key)) return character_key(event, *character);
    return none();
}
