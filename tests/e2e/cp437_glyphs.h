// The code-page-437 glyphs as the Unicode characters a UTF-8 terminal
// shows for them.
#pragma once

#include <string>

// The code-page-437 code shown as this character: ASCII 0x20..0x7E and
// every glyph from 0x7F up; -1 for anything else.
int cp437_from_unicode(char32_t character);

// The character shown for a code: ASCII as itself, 0x7F..0xFF by the code
// page; U+FFFD for the control codes below 0x20.
char32_t unicode_from_cp437(int code);

// UTF-8 of a string of code-page-437 codes, for comparing with screen text.
std::string utf8_from_cp437(const std::string& codes);

std::string utf8_from_unicode(char32_t character);
