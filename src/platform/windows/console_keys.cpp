#include "platform/windows/console_keys.h"

#include "platform/pc_codes/ascii.h"
#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/scan_codes.h"

namespace {
// The system's virtual-key codes and control-key states (winuser.h,
// wincon.h), so that this table is built on every system.
constexpr std::uint16_t vk_back = 0x08, vk_tab = 0x09, vk_clear = 0x0C, vk_return = 0x0D, vk_shift = 0x10,
                        vk_control = 0x11, vk_menu = 0x12, vk_escape = 0x1B, vk_prior = 0x21, vk_next = 0x22,
                        vk_end = 0x23, vk_home = 0x24, vk_left = 0x25, vk_up = 0x26, vk_right = 0x27, vk_down = 0x28,
                        vk_insert = 0x2D, vk_delete = 0x2E, vk_numpad5 = 0x65, vk_f1 = 0x70, vk_f12 = 0x7B;
constexpr std::uint32_t right_alt_pressed = 0x01, left_alt_pressed = 0x02, right_ctrl_pressed = 0x04,
                        left_ctrl_pressed = 0x08, shift_pressed = 0x10, enhanced_key = 0x100;

struct virtual_key_row {
    std::uint16_t virtual_key;
    pc_key key;
};

// The keys without a character of their own. The keypad's keys with Num
// Lock off arrive as these too (without the enhanced-key flag); keypad 5
// then is VK_CLEAR.
constexpr virtual_key_row extended_keys[] = {
    {vk_up, pc_key::up},         {vk_down, pc_key::down},  {vk_left, pc_key::left},     {vk_right, pc_key::right},
    {vk_home, pc_key::home},     {vk_end, pc_key::end},    {vk_prior, pc_key::page_up}, {vk_next, pc_key::page_down},
    {vk_insert, pc_key::insert}, {vk_delete, pc_key::del}, {vk_clear, pc_key::begin},
};

unsigned modifiers_of(std::uint32_t state) {
    unsigned modifiers = 0;
    if (state & shift_pressed) modifiers |= key_shift;
    if (state & (left_ctrl_pressed | right_ctrl_pressed)) modifiers |= key_ctrl;
    if (state & (left_alt_pressed | right_alt_pressed)) modifiers |= key_alt;
    return modifiers;
}

console_key_codes one(std::uint8_t code) {
    console_key_codes codes;
    codes.count = 1;
    codes.codes[0] = code;
    return codes;
}

console_key_codes extended(std::uint8_t scan_code) {
    console_key_codes codes;
    if (scan_code == 0) return codes;
    codes.count = 2;
    codes.codes[1] = scan_code;
    return codes;
}

bool is_extended_key(std::uint16_t virtual_key, pc_key& key) {
    if (virtual_key >= vk_f1 && virtual_key <= vk_f12) {
        key = static_cast<pc_key>(static_cast<int>(pc_key::f1) + (virtual_key - vk_f1));
        return true;
    }
    for (const virtual_key_row& row : extended_keys) {
        if (row.virtual_key == virtual_key) {
            key = row.key;
            return true;
        }
    }
    return false;
}

// The character a key gives with Alt, in the US layout the PC's Alt codes
// belong to: letters and digits by the key, the rest by what it types.
std::uint8_t alt_character(const console_key_event& event) {
    const std::uint16_t key = event.virtual_key_code;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return static_cast<std::uint8_t>(ascii_lower(key));
    if (key == vk_back) return 0x08;
    if (key == vk_return) return 0x0D;
    if (key == vk_tab) return 0x09;
    return event.unicode_char < 0x80 ? static_cast<std::uint8_t>(event.unicode_char) : 0;
}
}  // namespace

console_key_codes console_key_codes_of(const console_key_event& event) {
    if (!event.key_down) return {};
    const std::uint16_t key = event.virtual_key_code;
    if (key == vk_shift || key == vk_control || key == vk_menu) return {};
    const unsigned modifiers = modifiers_of(event.control_key_state);
    pc_key extended_key{};
    // The keypad's 5 with Num Lock on types "5"; as VK_NUMPAD5 with Num Lock
    // off and Shift it is the keypad's middle key.
    if (key == vk_numpad5 && event.unicode_char == 0) return extended(key_scan_code(pc_key::begin, modifiers));
    if (is_extended_key(key, extended_key)) {
        // A keypad key typing a digit (Num Lock on, or Shift reversing it)
        // is that digit, as on the PC.
        const bool keypad_digit =
            (event.control_key_state & enhanced_key) == 0 && event.unicode_char >= '0' && event.unicode_char <= '9';
        if (!keypad_digit) return extended(key_scan_code(extended_key, modifiers));
    }
    if (key == vk_tab && (modifiers & key_shift) != 0 && (modifiers & (key_ctrl | key_alt)) == 0)
        return extended(key_scan_code(pc_key::shift_tab, 0));
    if (key == vk_tab && (modifiers & key_ctrl) != 0) return extended(key_scan_code(pc_key::shift_tab, key_ctrl));
    // Alt without Ctrl (Ctrl+Alt is AltGr, which types characters).
    const bool alt_alone = (modifiers & key_alt) != 0 && (modifiers & key_ctrl) == 0;
    if (alt_alone) return extended(alt_key_scan_code(alt_character(event)));
    if (key == vk_escape) return one(0x1B);
    // Ctrl+Enter is a line feed and Ctrl+Backspace a DEL on the PC; the
    // console gives these characters too, but not on every version.
    if (key == vk_return) return one((modifiers & key_ctrl) != 0 ? 0x0A : 0x0D);
    if (key == vk_back) return one((modifiers & key_ctrl) != 0 ? 0x7F : 0x08);
    const char32_t character = event.unicode_char;
    if (character == 0) return {};
    if (character < 0x80) return one(static_cast<std::uint8_t>(character));
    if (const std::optional<std::uint8_t> code = unicode_to_cp437(character)) return one(*code);
    return {};
}

std::vector<std::uint8_t> console_key_event_codes(const console_key_event& event) {
    const console_key_codes one_press = console_key_codes_of(event);
    std::vector<std::uint8_t> codes;
    const int presses = event.repeat_count > 1 ? event.repeat_count : 1;
    for (int press = 0; press < presses; ++press)
        codes.insert(codes.end(), one_press.codes, one_press.codes + one_press.count);
    return codes;
}
