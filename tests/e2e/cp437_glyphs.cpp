/*
 * Converts between code page 437, Unicode and UTF-8 for comparing screen text. Printable ASCII
 * maps to itself without a lookup, and one table, indexed by code minus 0x7F, serves both
 * directions for the rest. Converting a string goes code by code through the table to a Unicode
 * character and from there to its UTF-8 bytes. There is no state, so the functions can be called
 * in any order.
 */
#include "cp437_glyphs.h"

#include <cstdint>
#include <iterator>

namespace {
// The glyphs of the codes 0x7F..0xFF, as the Unicode characters a UTF-8
// terminal (or a CP437 terminal's font) shows for them.
// clang-format off
constexpr char32_t upper_half[129] = {
    U'\u2302',  // 0x7F house
    // 0x80: accented letters
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0: shades and box drawing
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0: box drawing, blocks and half blocks
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0: Greek letters and mathematics
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0; 0xFA is the middle dot of a field's free position
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on
constexpr int first_upper_code = 0x7F;
}  // namespace

// Searches the table from its start and turns the index back into a code: U+2588 is found at index
// 92, and 0x7F + 92 is 0xDB.
int cp437_from_unicode(char32_t character) {
    if (character >= 0x20 && character <= 0x7E) return static_cast<int>(character);
    for (int index = 0; index < static_cast<int>(std::size(upper_half)); ++index) {
        if (upper_half[index] == character) return first_upper_code + index;
    }
    return -1;
}

char32_t unicode_from_cp437(int code) {
    if (code >= 0x20 && code <= 0x7E) return static_cast<char32_t>(code);
    // The bounds keep the index within 0 to 128, the table's 129 entries; negative codes and codes
    // above 0xFF fall through to U+FFFD.
    if (code >= first_upper_code && code <= 0xFF) return upper_half[code - first_upper_code];
    return U'\uFFFD';
}

// Writes one to four bytes by the size of the value: U+2588 takes three, 0xE2 0x96 0x88. The value
// is not checked, so the caller must pass a valid Unicode character, not a surrogate.
std::string utf8_from_unicode(char32_t character) {
    std::string bytes;
    const auto value = static_cast<std::uint32_t>(character);
    if (value < 0x80) {
        bytes += static_cast<char>(value);
    } else if (value < 0x800) {
        bytes += static_cast<char>(0xC0 | (value >> 6));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        bytes += static_cast<char>(0xE0 | (value >> 12));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (value >> 18));
        bytes += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (value & 0x3F));
    }
    return bytes;
}

std::string utf8_from_cp437(const std::string& codes) {
    std::string text;
    // The cast is needed where char is signed: 0xDB would otherwise arrive as -37 and come out as
    // U+FFFD.
    for (const char code : codes) text += utf8_from_unicode(unicode_from_cp437(static_cast<unsigned char>(code)));
    return text;
}
