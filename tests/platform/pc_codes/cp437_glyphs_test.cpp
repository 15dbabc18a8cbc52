#include "platform/pc_codes/cp437_glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Decodes one UTF-8 character (the tests' own decoder, independent of the program's).
char32_t decode_utf8(std::string_view bytes) {
    // Where char is signed, a lead byte such as 0xE2 would be negative and pass for ASCII in the
    // next test, hence the cast.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return lead;
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(length));
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For 0xC3 0xA9 that gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t character = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(next & 0xC0, 0x80);
        character = (character << 6) | (next & 0x3F);
    }
    return character;
}

TEST(cp437_glyphs, every_code_has_its_own_character_and_comes_back_from_it) {
    std::set<char32_t> seen;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const char32_t character = cp437_to_unicode(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(character).second) << "code " << code << " shares its character";
        const auto back = unicode_to_cp437(character);
        ASSERT_TRUE(back.has_value()) << "code " << code;
        EXPECT_EQ(*back, code);
    }
}

TEST(cp437_glyphs, output_is_never_a_control_byte) {
    for (int code = 0; code < 256; ++code) {
        const std::string_view bytes = cp437_utf8(static_cast<std::uint8_t>(code));
        ASSERT_FALSE(bytes.empty());
        const char32_t character = decode_utf8(bytes);
        EXPECT_GE(character, 0x20u) << "code " << code;
        EXPECT_FALSE(character >= 0x7F && character < 0xA0) << "code " << code;  // DEL and C1 controls
        // Code 0 is shown as a space, but a space maps back to 0x20, so the mapping gives code 0
        // another character and the two cannot be compared.
        if (code != 0) {
            EXPECT_EQ(character, cp437_to_unicode(static_cast<std::uint8_t>(code))) << "code " << code;
        }
    }
    EXPECT_EQ(cp437_utf8(0), " ");
}

struct glyph_case {
    std::uint8_t code;
    const char* utf8;
};

// The glyphs the program draws, and the pictures of the control codes.
const glyph_case known_glyphs[] = {
    {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x04, "♦"}, {0x05, "♣"}, {0x06, "♠"}, {0x07, "•"}, {0x08, "◘"}, {0x09, "○"},
    {0x0A, "◙"}, {0x0B, "♂"}, {0x0C, "♀"}, {0x0D, "♪"}, {0x0E, "♫"}, {0x0F, "☼"}, {0x10, "►"}, {0x11, "◄"}, {0x12, "↕"},
    {0x13, "‼"}, {0x14, "¶"}, {0x15, "§"}, {0x16, "▬"}, {0x17, "↨"}, {0x18, "↑"}, {0x19, "↓"}, {0x1A, "→"}, {0x1B, "←"},
    {0x1C, "∟"}, {0x1D, "↔"}, {0x1E, "▲"}, {0x1F, "▼"}, {0x7F, "⌂"}, {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xDB, "█"},
    {0xDC, "▄"}, {0xDF, "▀"}, {0xC4, "─"}, {0xFA, "·"}, {0x82, "é"}, {0x81, "ü"}, {0xA4, "ñ"}, {0xE1, "ß"}, {0xC9, "╔"},
    {0xFE, "■"}, {'A', "A"},  {' ', " "},  {'~', "~"},
};

TEST(cp437_glyphs, known_glyphs) {
    for (const glyph_case& entry : known_glyphs) {
        EXPECT_EQ(cp437_utf8(entry.code), entry.utf8) << "code " << int(entry.code);
        // The result is an optional compared with a plain code, so a character without a code
        // fails the check and nothing empty is dereferenced.
        EXPECT_EQ(unicode_to_cp437(decode_utf8(entry.utf8)), entry.code) << entry.utf8;
    }
}

TEST(cp437_glyphs, characters_outside_the_set_have_no_code) {
    // One character lies above U+FFFF, so a lookup that kept just 16 bits would search for the
    // wrong value.
    for (char32_t character : {U'€', U'Ł', U'中', U'\U0001F600', U'\u00AD'}) {
        EXPECT_FALSE(unicode_to_cp437(character).has_value()) << static_cast<unsigned>(character);
    }
}

}  // namespace
