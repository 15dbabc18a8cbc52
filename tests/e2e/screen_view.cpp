/*
 * Builds text and code-page values from the single cells a concrete screen supplies through
 * glyph(), with columns and rows counted from 1.
 */
#include "screen_view.h"

#include "cp437_glyphs.h"

int screen_view::cp437_code(int column, int row) const { return cp437_from_unicode(glyph(column, row)); }

std::string screen_view::text(int column, int row, int length) const {
    std::string result;
    for (int offset = 0; offset < length; ++offset) {
        result += utf8_from_unicode(glyph(column + offset, row));
    }
    return result;
}

std::string screen_view::row_text(int row) const { return text(1, row, columns()); }
