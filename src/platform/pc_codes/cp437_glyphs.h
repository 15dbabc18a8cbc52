// The IBM PC character set (code page 437) as Unicode: every one of the 256
// codes has a glyph the terminal can show, and typed Unicode characters are
// turned back into their codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The Unicode character shown for a code. Code 0 is U+0000 here; it is drawn
// as a blank (see cp437_utf8).
char32_t cp437_to_unicode(std::uint8_t code);

// The code whose glyph is this character, or nothing when the character set
// has no such glyph.
std::optional<std::uint8_t> unicode_to_cp437(char32_t character);

// The UTF-8 bytes the terminal is sent for a code: never a control byte
// (code 0 is a space, 0x01-0x1F and 0x7F are their pictures).
std::string_view cp437_utf8(std::uint8_t code);
