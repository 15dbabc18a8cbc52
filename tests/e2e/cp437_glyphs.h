// The code-page-437 glyphs the program draws beyond plain ASCII, as the
// Unicode characters a UTF-8 terminal shows for them.
#pragma once

#include <string>

// The code-page-437 code shown as this character, or -1 if it is none of
// ASCII 0x20..0x7E and the program's block and line glyphs.
int cp437_from_unicode(char32_t character);

// The character a terminal shows for a code: ASCII as itself, the program's
// glyphs by the table; U+FFFD for any other code.
char32_t unicode_from_cp437(int code);

// UTF-8 of a string of code-page-437 codes, for comparing with screen text.
std::string utf8_from_cp437(const std::string& codes);

std::string utf8_from_unicode(char32_t character);
