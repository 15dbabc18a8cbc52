// What the terminal at the other end of a byte line takes, as data: the
// renderer reads it and nothing else, so the terminal edition and the door
// differ only in the values they fill in (from terminfo and the environment,
// from the door's probe of the caller's terminal).
#pragma once

// How a cell's code-page-437 code goes on the line.
enum class glyph_encoding {
    utf8,   // the glyph's Unicode character (the controls' codes as their pictures)
    cp437,  // the code itself, or a printable stand-in for the codes a line takes as controls
};

enum class colour_mode {
    ansi16,       // the terminal's 16 colours: SGR 30-37, 90-97, 40-47
    truecolor,    // the exact VGA palette: SGR 38;2 and 48;2
    bold_bright,  // ANSI-BBS: SGR 0, 1, 30-37, 40-47, a bright foreground as bold
};

struct line_policy {
    glyph_encoding encoding = glyph_encoding::utf8;
    colour_mode colours = colour_mode::ansi16;
    // The terminal's bottom-right cell may be written: with autowrap off it
    // holds the cursor; otherwise writing it scrolls many terminals.
    bool last_cell = true;
    // The terminal takes DECAWM: autowrap is turned off with every full
    // drawing and back on when the terminal is handed back.
    bool autowrap_control = true;
    // The terminal takes DECSCUSR (ESC [ n SP q) for the cursor's shape.
    bool cursor_shape = true;
    // Moves along a row by CR and CHA besides CUF (xterm-likes); otherwise
    // by CUF and CUB only (ANSI.SYS and its kin).
    bool column_moves = true;
    // The erases paint the current background (back-colour erase): only then
    // may ED 2, EL, ECH leave a coloured blank.
    bool erase_in_colour = true;
    bool erase_characters = false;  // ECH (ESC [ n X)
    bool repeat = false;            // REP (ESC [ n b): the last glyph again, n times
    // SGR 0 leaves light grey on black (as on ANSI-BBS terminals), not the
    // terminal's own colours, which may be anything.
    bool reset_is_grey_on_black = false;
};

// An xterm-like terminal of the terminal edition before terminfo says more.
constexpr line_policy xterm_like_policy{};

// A board caller's ANSI-BBS terminal: code page 437, bold for bright, the
// bottom-right cell left alone, ED and EL only.
constexpr line_policy ansi_bbs_policy{
    .encoding = glyph_encoding::cp437,
    .colours = colour_mode::bold_bright,
    .last_cell = false,
    .autowrap_control = false,
    .cursor_shape = false,
    .column_moves = false,
    .erase_in_colour = true,
    .erase_characters = false,
    .repeat = false,
    .reset_is_grey_on_black = true,
};
