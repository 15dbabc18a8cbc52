// A screen of character cells as a caller sees it, whatever draws it: the
// terminal edition through libvterm, or the door's line through the
// ANSI-BBS screen. The checks of the program's screens (appgen_screens.h)
// read any of them.
#pragma once

#include <string>
#include <string_view>

class screen_view {
public:
    virtual ~screen_view() = default;

    virtual int columns() const = 0;
    virtual int rows() const = 0;
    // Cells: 1-based column and row as the program counts them.
    virtual char32_t glyph(int column, int row) const = 0;  // an empty cell reads as a blank
    virtual int foreground(int column, int row) const = 0;  // PC colour 0..15, or -1
    virtual int background(int column, int row) const = 0;  // PC colour 0..15, or -1
    virtual int cursor_column() const = 0;
    virtual int cursor_row() const = 0;
    virtual bool cursor_visible() const = 0;
    virtual std::string describe_cell(int column, int row) const = 0;
    virtual std::string screen_dump() const = 0;  // every row, for messages
    // Whether a row ever showed this text, even if it was drawn over soon
    // after: every row is looked at after every change to it.
    virtual bool was_shown(std::string_view text) const = 0;

    int cp437_code(int column, int row) const;                // -1 if no code-page-437 glyph
    std::string text(int column, int row, int length) const;  // UTF-8
    std::string row_text(int row) const;                      // the whole row, UTF-8
};
