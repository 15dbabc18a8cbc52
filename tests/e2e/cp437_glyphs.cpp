#include "cp437_glyphs.h"

#include <cstdint>

namespace {
struct glyph_entry {
    int code;
    char32_t character;
};

// The glyphs the program draws besides ASCII text.
constexpr glyph_entry glyph_table[] = {
    {0xB0, U'\u2591'},  // light shade
    {0xB1, U'\u2592'},  // medium shade
    {0xB2, U'\u2593'},  // dark shade
    {0xC4, U'\u2500'},  // single horizontal line
    {0xDB, U'\u2588'},  // full block
    {0xDC, U'\u2584'},  // lower half block
    {0xDF, U'\u2580'},  // upper half block
    {0xFA, U'\u00B7'},  // middle dot, the free position of a field
};
}  // namespace

int cp437_from_unicode(char32_t character) {
    if (character >= 0x20 && character <= 0x7E) return static_cast<int>(character);
    for (const glyph_entry& entry : glyph_table) {
        if (entry.character == character) return entry.code;
    }
    return -1;
}

char32_t unicode_from_cp437(int code) {
    if (code >= 0x20 && code <= 0x7E) return static_cast<char32_t>(code);
    for (const glyph_entry& entry : glyph_table) {
        if (entry.code == code) return entry.character;
    }
    return U'\uFFFD';
}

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
    for (const char code : codes) text += utf8_from_unicode(unicode_from_cp437(static_cast<unsigned char>(code)));
    return text;
}
