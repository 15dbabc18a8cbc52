// The page's keys: what a browser's key event gives the program, natively,
// without a browser. The page must give what the terminal edition gives for
// the same key (its decoder is the reference here), refuse what it refuses,
// and give the PC's own codes.
#include "platform/web/web_key_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_codes/cp437_glyphs.h"
#include "platform/pc_codes/scan_codes.h"
#include "platform/line/key_decoder.h"

namespace {
using codes = std::vector<int>;

codes page(std::string_view key, std::string_view code = {}, unsigned modifiers = 0) {
    const key_press_codes press = key_codes_of({key, code, modifiers});
    return codes(press.codes, press.codes + press.count);
}

// Every code the terminal edition's decoder gives for the bytes, all of them
// having arrived long enough ago.
codes terminal(std::string_view bytes) {
    codes found;
    std::span<const std::uint8_t> pending(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    while (!pending.empty()) {
        const key_decode_result result = decode_key(pending, true);
        if (result.consumed == 0) break;
        found.insert(found.end(), result.codes, result.codes + result.code_count);
        pending = pending.subspan(result.consumed);
    }
    return found;
}

std::string xterm_modifier(unsigned modifiers) { return std::to_string(modifiers + 1); }

// The named keys and how xterm sends each: CSI 1 ; m and a final letter, or
// CSI n ; m ~ (without "1;" or ";m" when no modifier is held).
struct named_key {
    std::string_view name;
    std::string_view final_letter;  // empty for a "~" key
    int number;                     // of a "~" key
};

const named_key named_keys[] = {
    {"ArrowUp", "A", 0}, {"ArrowDown", "B", 0}, {"ArrowRight", "C", 0}, {"ArrowLeft", "D", 0}, {"Home", "H", 0},
    {"End", "F", 0},     {"Clear", "E", 0},     {"Insert", "", 2},      {"Delete", "", 3},     {"PageUp", "", 5},
    {"PageDown", "", 6}, {"F1", "P", 0},        {"F2", "Q", 0},         {"F3", "R", 0},        {"F4", "S", 0},
    {"F5", "", 15},      {"F6", "", 17},        {"F7", "", 18},         {"F8", "", 19},        {"F9", "", 20},
    {"F10", "", 21},     {"F11", "", 23},       {"F12", "", 24},
};

std::string xterm_sequence(const named_key& key, unsigned modifiers) {
    if (!key.final_letter.empty()) {
        if (modifiers == 0)
            return std::string(key.name.size() == 2 ? "\x1bO" : "\x1b[") + std::string(key.final_letter);
        return "\x1b[1;" + xterm_modifier(modifiers) + std::string(key.final_letter);
    }
    return "\x1b[" + std::to_string(key.number) + (modifiers == 0 ? "" : ";" + xterm_modifier(modifiers)) + "~";
}

TEST(web_key_map, a_named_key_with_any_modifiers_gives_what_the_terminal_gives_for_it) {
    for (const named_key& key : named_keys) {
        for (unsigned modifiers = 0; modifiers < 16; ++modifiers) {
            const std::string sequence = xterm_sequence(key, modifiers);
            EXPECT_EQ(page(key.name, {}, modifiers), terminal(sequence))
                << key.name << " with modifiers " << modifiers << ", sent as " << testing::PrintToString(sequence);
        }
    }
}

struct press {
    const char* what;
    std::string_view key;
    std::string_view code;
    unsigned modifiers;
    codes expected;
};

void PrintTo(const press& p, std::ostream* out) { *out << p.what; }

// The PC's own codes, so that the page and the terminal cannot be wrong
// together.
const press presses[] = {
    {"Up", "ArrowUp", "ArrowUp", 0, {0, 72}},
    {"Left", "ArrowLeft", "ArrowLeft", 0, {0, 75}},
    {"Ctrl+Left", "ArrowLeft", "ArrowLeft", key_ctrl, {0, 115}},
    {"Home", "Home", "Home", 0, {0, 71}},
    {"Delete", "Delete", "Delete", 0, {0, 83}},
    {"F1", "F1", "F1", 0, {0, 59}},
    {"F10", "F10", "F10", 0, {0, 68}},
    {"F12", "F12", "F12", 0, {0, 134}},
    {"Shift+F5", "F5", "F5", key_shift, {0, 88}},
    {"Alt+F4", "F4", "F4", key_alt, {0, 107}},
    {"Enter", "Enter", "Enter", 0, {13}},
    {"Ctrl+Enter", "Enter", "Enter", key_ctrl, {10}},
    {"Alt+Enter", "Enter", "Enter", key_alt, {0, 28}},
    {"Escape", "Escape", "Escape", 0, {27}},
    {"Alt+Escape", "Escape", "Escape", key_alt, {}},
    {"Backspace", "Backspace", "Backspace", 0, {8}},
    {"Ctrl+Backspace", "Backspace", "Backspace", key_ctrl, {127}},
    {"Alt+Backspace", "Backspace", "Backspace", key_alt, {0, 14}},
    {"Tab", "Tab", "Tab", 0, {9}},
    {"Shift+Tab", "Tab", "Tab", key_shift, {0, 15}},
    {"Ctrl+Tab", "Tab", "Tab", key_ctrl, {0, 148}},
    {"a", "a", "KeyA", 0, {'a'}},
    {"Shift+a", "A", "KeyA", key_shift, {'A'}},
    {"e acute", "\xC3\xA9", "Digit2", 0, {0x82}},
    {"n tilde", "\xC3\xB1", "Semicolon", 0, {0xA4}},
    {"euro sign, not in code page 437", "\xE2\x82\xAC", "KeyE", 0, {}},
    {"Ctrl+a", "a", "KeyA", key_ctrl, {1}},
    {"Ctrl+Shift+Z", "Z", "KeyZ", key_ctrl | key_shift, {26}},
    {"Ctrl+[", "[", "BracketLeft", key_ctrl, {27}},
    {"Ctrl+]", "]", "BracketRight", key_ctrl, {29}},
    {"Ctrl+1", "1", "Digit1", key_ctrl, {}},
    {"Alt+m", "m", "KeyM", key_alt, {0, 50}},
    {"Alt on the place of M of another layout", ",", "KeyM", key_alt, {0, 50}},
    {"Alt+1", "1", "Digit1", key_alt, {0, 120}},
    {"Alt+-", "-", "Minus", key_alt, {0, 130}},
    {"Alt on a place without a PC code", "<", "IntlBackslash", key_alt, {}},
    {"Meta+a", "a", "KeyA", key_meta, {}},
    {"AltGr (Ctrl+Alt) @", "@", "Digit2", key_ctrl | key_alt, {'@'}},
    {"a modifier alone", "Shift", "ShiftLeft", key_shift, {}},
    {"a dead key", "Dead", "BracketLeft", 0, {}},
    {"an unidentified key", "Unidentified", "", 0, {}},
    {"two characters", "ab", "KeyA", 0, {}},
    {"nothing", "", "", 0, {}},
};

class key_press : public testing::TestWithParam<press> {};

TEST_P(key_press, gives_the_pc_s_codes) {
    const press& p = GetParam();
    EXPECT_EQ(page(p.key, p.code, p.modifiers), p.expected);
}

INSTANTIATE_TEST_SUITE_P(web_key_map, key_press, testing::ValuesIn(presses));

// Every glyph of code page 437 typed as a character: the page gives what the
// terminal gives for its UTF-8 bytes. The pictures of the control codes (a
// typed or pasted bullet, a note) are no characters in either, or they would
// arrive as Enter, Backspace or Esc.
TEST(web_key_map, a_character_gives_what_the_terminal_gives_for_it) {
    for (int code = 1; code <= 0xFE; ++code) {
        const std::string_view glyph = cp437_utf8(static_cast<std::uint8_t>(code));
        EXPECT_EQ(page(glyph), terminal(glyph))
            << "code " << code << ", " << testing::PrintToString(std::string(glyph));
    }
    EXPECT_EQ(page(cp437_utf8(0x0D)), codes{}) << "the note of code 13 would be Enter";
    EXPECT_EQ(page(cp437_utf8(0x82)), codes{0x82});
}

// Bytes that are no character in UTF-8's shortest form are no key: the
// page refuses them as the terminal does, also where the character they
// would stand for has a glyph ('/', the full block, e acute).
TEST(web_key_map, a_key_text_that_is_no_shortest_utf8_character_is_refused_as_the_terminal_refuses_it) {
    const std::string_view refused[] = {
        "\xC0\xAF",          // '/' in two bytes
        "\xE0\x80\xAF",      // '/' in three
        "\xF0\x80\x80\xAF",  // '/' in four
        "\xC1\xA9",          // 'i' in two
        "\xE0\x83\xA9",      // e acute in three
        "\xF0\x82\x96\x88",  // the full block in four
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xC3",              // a character broken off
    };
    for (const std::string_view text : refused) {
        EXPECT_EQ(page(text), codes{}) << testing::PrintToString(std::string(text));
        EXPECT_EQ(terminal(text), codes{}) << testing::PrintToString(std::string(text));
    }
}
}  // namespace
