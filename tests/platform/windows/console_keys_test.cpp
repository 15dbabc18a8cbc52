// The Windows console's key events as the PC's key codes: every key of the
// terminal edition's table, as the console reports it, gives the codes the
// PC's keyboard gives.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/console_keys.h"

namespace {
// Control-key states and virtual keys as the console reports them.
constexpr std::uint32_t shift = 0x10, left_ctrl = 0x08, right_ctrl = 0x04, left_alt = 0x02, right_alt = 0x01,
                        enhanced = 0x100, num_lock = 0x20;

// One key as the console reports it and the bytes expected for it: a single character code, a 0
// followed by a second code, or nothing. The name also serves as the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct key_row {
    const char* name;
    std::uint16_t virtual_key;
    char16_t character;
    std::uint32_t state;
    std::vector<std::uint8_t> codes;
};

void PrintTo(const key_row& row, std::ostream* out) { *out << row.name; }

// Fills the event by position: key down, one repeat, then the row's values, with the fourth member
// left at 0. Tests that need a release or another repeat count change the result afterwards.
console_key_event pressed(const key_row& row) { return {true, 1, row.virtual_key, 0, row.character, row.state}; }

std::vector<std::uint8_t> codes_of(const console_key_event& event) {
    const console_key_codes given = console_key_codes_of(event);
    // Pointers are no byte values, so the braces select the vector's range constructor; a count of
    // 0 gives an empty vector.
    return {given.codes, given.codes + given.count};
}

// Some rows differ in one thing only. The up key gives 0, 72 with or without the enhanced bit.
// Virtual key 0xDE with Alt gives 0, 40 for an apostrophe but nothing for a double quote, so the
// character matters as well as the key. The repeat test takes the first row by position and
// "letter" by name, so both must stay in place.
const key_row key_table[] = {
    {"up", 0x26, 0, enhanced, {0, 72}},
    {"down", 0x28, 0, enhanced, {0, 80}},
    {"left", 0x25, 0, enhanced, {0, 75}},
    {"right", 0x27, 0, enhanced, {0, 77}},
    {"home", 0x24, 0, enhanced, {0, 71}},
    {"end", 0x23, 0, enhanced, {0, 79}},
    {"page_up", 0x21, 0, enhanced, {0, 73}},
    {"page_down", 0x22, 0, enhanced, {0, 81}},
    {"insert", 0x2D, 0, enhanced, {0, 82}},
    {"delete", 0x2E, 0, enhanced, {0, 83}},
    {"keypad_up_num_lock_off", 0x26, 0, 0, {0, 72}},
    {"keypad_5_num_lock_off", 0x0C, 0, 0, {0, 76}},
    {"keypad_8_num_lock_on", 0x68, u'8', num_lock, {'8'}},
    {"f1", 0x70, 0, 0, {0, 59}},
    {"f10", 0x79, 0, 0, {0, 68}},
    {"f11", 0x7A, 0, 0, {0, 133}},
    {"f12", 0x7B, 0, 0, {0, 134}},
    {"shift_f5", 0x74, 0, shift, {0, 88}},
    {"ctrl_f1", 0x70, 0, left_ctrl, {0, 94}},
    {"alt_f4", 0x73, 0, left_alt, {0, 107}},
    {"ctrl_up", 0x26, 0, right_ctrl | enhanced, {0, 141}},
    {"alt_page_down", 0x22, 0, left_alt | enhanced, {0, 161}},
    {"shift_tab", 0x09, u'\t', shift, {0, 15}},
    {"ctrl_tab", 0x09, 0, left_ctrl, {0, 148}},
    {"alt_m", 'M', u'm', left_alt, {0, 50}},
    {"alt_shift_m", 'M', u'M', left_alt | shift, {0, 50}},
    {"alt_1", '1', u'1', left_alt, {0, 120}},
    {"alt_backspace", 0x08, 0x08, left_alt, {0, 14}},
    {"alt_enter", 0x0D, u'\r', left_alt, {0, 28}},
    {"ctrl_j", 'J', u'\n', left_ctrl, {0x0A}},
    {"ctrl_a", 'A', 0x01, left_ctrl, {0x01}},
    {"ctrl_c", 'C', 0x03, right_ctrl, {0x03}},
    {"ctrl_enter", 0x0D, u'\n', left_ctrl, {0x0A}},
    {"enter", 0x0D, u'\r', 0, {0x0D}},
    {"escape", 0x1B, 0x1B, 0, {0x1B}},
    {"backspace", 0x08, 0x08, 0, {0x08}},
    {"ctrl_backspace", 0x08, 0x7F, left_ctrl, {0x7F}},
    {"tab", 0x09, u'\t', 0, {0x09}},
    {"letter", 'Q', u'q', 0, {'q'}},
    {"capital", 'Q', u'Q', shift, {'Q'}},
    {"space", 0x20, u' ', 0, {' '}},
    // AltGr is Ctrl+Alt: the character it types, not an Alt code.
    {"alt_gr_at_sign", 'Q', u'@', left_ctrl | right_alt, {'@'}},
    {"e_acute", 0xDE, u'\u00E9', 0, {0x82}},
    {"pound_sign", '3', u'\u00A3', shift, {0x9C}},
    {"no_code_page_437_glyph", 'E', u'\u20AC', left_ctrl | right_alt, {}},
    {"shift_alone", 0x10, 0, shift, {}},
    {"ctrl_alone", 0x11, 0, left_ctrl, {}},
    {"alt_alone", 0x12, 0, left_alt, {}},
    {"alt_apostrophe", 0xDE, u'\'', left_alt, {0, 40}},
    {"alt_with_a_key_the_pc_gives_no_code", 0xDE, u'"', left_alt | shift, {}},
};

class console_key : public testing::TestWithParam<key_row> {};

// Covers a single press; the repeat count is left to console_key_event_codes, tested below.
TEST_P(console_key, gives_the_pc_codes) { EXPECT_EQ(codes_of(pressed(GetParam())), GetParam().codes); }

// Without this generator the parameterised tests would be numbered rather than named after their
// rows.
std::string row_name(const testing::TestParamInfo<key_row>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(key_table, console_key, testing::ValuesIn(key_table), row_name);

// Turns each row's press into a release, so even keys that give codes when pressed must give none.
TEST(console_key_release, gives_nothing_as_on_the_pc) {
    for (const key_row& row : key_table) {
        console_key_event event = pressed(row);
        event.key_down = false;
        EXPECT_TRUE(codes_of(event).empty()) << row.name;
    }
}
TEST(console_key_repeat, gives_the_key_once_for_every_press_it_stands_for) {
    const key_row& up = key_table[0];
    // The result is dereferenced at once, so the table must hold a row of this name. The
    // std::string makes the comparison one of text, not of pointers.
    const key_row& letter = *std::find_if(std::begin(key_table), std::end(key_table),
                                          [](const key_row& row) { return std::string(row.name) == "letter"; });
    console_key_event held = pressed(up);
    held.repeat_count = 3;
    // The whole code is repeated: three presses of a two-byte key are three pairs, six bytes, with
    // each 0 still before its 72.
    EXPECT_EQ(console_key_event_codes(held), (std::vector<std::uint8_t>{0, 72, 0, 72, 0, 72}));
    // Replaces the whole event, so the count of 3 does not carry over and the key is down again.
    held = pressed(letter);
    held.repeat_count = 0;  // as one press
    EXPECT_EQ(console_key_event_codes(held), (std::vector<std::uint8_t>{'q'}));
    held.repeat_count = 2;
    held.key_down = false;  // a release gives nothing, however often
    EXPECT_TRUE(console_key_event_codes(held).empty());
}
}  // namespace
